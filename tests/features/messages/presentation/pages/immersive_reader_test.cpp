// The immersive reader: its text steps, the buttons at the ends and the header texts.
#include "features/messages/presentation/immersive/immersive_reader_page.h"
#include "features/messages/presentation/reading/message_body_view.h"
#include "kit/safe_html/safe_text_browser.h"
#include "l10n/l10n.h"
#include "support/hang_guard.h"
#include "support/test_group.h"

#include <QLabel>
#include <QTextDocument>
#include <QToolButton>
#include <QtTest>

namespace {

// Opens the immersive reader over a host window and works it through its buttons, checking the
// scale label, fonts, header texts and title. Before each test init() makes a new 1000 by 700 host
// with an English L10n as its child, since the expected texts are English; the test then opens a
// page on it with a message built here. The page's widgets are reached by object name. Deleting
// the host in cleanup() ends each test's setup, so no zoom step or ambient scale is carried on to
// the next.
MessageDetail message(const QString &subject = QStringLiteral("Rapport"), std::optional<QString> name = {})
{
    MessageDetail m;
    m.id = QStringLiteral("m1");
    m.subject = kit::OutsideText(subject);
    m.fromAddress = kit::OutsideText(QStringLiteral("anne@example.test"));
    m.fromName = kit::outsideText(name);
    m.bodyType = QStringLiteral("text/html");
    m.bodyHtml = QStringLiteral("<p>Bonjour</p>");
    return m;
}

// QFont reports a pixel size of -1 when its size was set in points, so the point size is used
// then. The result is in whichever unit the font has: compare only fonts sized in the same unit.
double fontSize(const QFont &f)
{
    return f.pixelSize() > 0 ? f.pixelSize() : f.pointSizeF();
}

} // namespace

class ImmersiveReaderTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> host_;

    QString scaleText(ImmersiveReaderPage *page)
    {
        return page->findChild<QLabel *>(QStringLiteral("immersiveReaderScale"))->text();
    }
    QToolButton *button(ImmersiveReaderPage *page, const char *key)
    {
        return page->findChild<QToolButton *>(QString::fromLatin1(key));
    }

private Q_SLOTS:
    void init()
    {
        host_ = std::make_unique<QWidget>();
        // Owned by the host and deleted with it. It is set to English before a test opens its
        // page.
        auto *l10n = new L10n(host_.get());
        l10n->setDisplayLanguage(QStringLiteral("en"));
        host_->resize(1000, 700);
        host_->show();
    }
    void cleanup() { host_.reset(); }

    // The scale has five steps, 100, 125, 150, 175 and 200 %, with indexes 0 to 4. The page opens
    // at 125 %, index 1, so three clicks reach the upper end and four clicks back reach the lower
    // one.
    void stepsBetweenTheEnds()
    {
        ImmersiveReaderPage *page = ImmersiveReaderPage::open(host_.get(), message());
        QCOMPARE(page->geometry(), host_->rect());
        QCOMPARE(scaleText(page), QStringLiteral("125 %"));
        QToolButton *smaller = button(page, "immersiveReaderSmaller");
        QToolButton *larger = button(page, "immersiveReaderLarger");
        QVERIFY(smaller->isEnabled());
        QVERIFY(larger->isEnabled());
        QCOMPARE(larger->toolTip(), QStringLiteral("Increase text size"));

        const QStringList seen{QStringLiteral("150 %"), QStringLiteral("175 %"), QStringLiteral("200 %")};
        for (const QString &expected : seen) {
            larger->click();
            QCOMPARE(scaleText(page), expected);
        }
        QVERIFY(!larger->isEnabled());
        // The button is disabled at this point, so the click must leave the index at 4 instead of
        // running past the last step.
        larger->click();
        QCOMPARE(page->zoomIndex(), 4);

        for (int i = 0; i < 4; ++i)
            smaller->click();
        QCOMPARE(scaleText(page), QStringLiteral("100 %"));
        QVERIFY(!smaller->isEnabled());
        QVERIFY(larger->isEnabled());
    }

    void fromTheStartOneStepDownReachesTheEnd()
    {
        ImmersiveReaderPage *page = ImmersiveReaderPage::open(host_.get(), message());
        button(page, "immersiveReaderSmaller")->click();
        QCOMPARE(scaleText(page), QStringLiteral("100 %"));
        QVERIFY(!button(page, "immersiveReaderSmaller")->isEnabled());
    }

    // Only the body grows, by the system's scale times the step.
    void bodyScalesWithTheAmbientFactor()
    {
        ImmersiveReaderPage *page = ImmersiveReaderPage::open(host_.get(), message());
        // Fixed at 1.0 so that the base size measured below does not depend on the scale of the
        // system running the test.
        page->setAmbientScale(1.0);
        // One click is enough from 125 %; the others land on a disabled button. Four would reach
        // 100 % from any of the steps.
        for (int i = 0; i < 4; ++i)
            button(page, "immersiveReaderSmaller")->click();
        const double base = fontSize(page->body()->browser()->document()->defaultFont());
        const double subject = fontSize(
            page->findChild<QLabel *>(QStringLiteral("immersiveReaderSubject"))->font());
        // With the ambient scale at 1.5 and four clicks from 100 % up to 200 %, the body scale is
        // 1.5 * 2.0 = 3.0.
        page->setAmbientScale(1.5);
        for (int i = 0; i < 4; ++i)
            button(page, "immersiveReaderLarger")->click();
        QCOMPARE(page->bodyTextScale(), 3.0);
        // The font may differ from three times the base by up to one unit, while the factor itself
        // is compared as 3.0 above.
        QVERIFY(qAbs(fontSize(page->body()->browser()->document()->defaultFont()) - 3 * base) <= 1.0);
        // Looked up again after both changes: the subject's font must still have the size it had
        // at the start.
        QCOMPARE(fontSize(page->findChild<QLabel *>(QStringLiteral("immersiveReaderSubject"))->font()),
                 subject);
    }

    void headerTexts_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("name");
        // Tells a missing name from a blank one, which the string column alone cannot do; false
        // passes nullopt.
        QTest::addColumn<bool>("hasName");
        QTest::addColumn<QString>("shownSubject");
        QTest::addColumn<QString>("sender");
        QTest::newRow("named") << "Rapport"
                               << "Anne Diop" << true << "Rapport"
                               << "Anne Diop <anne@example.test>";
        QTest::newRow("no name") << "Rapport"
                                 << "" << false << "Rapport"
                                 << "anne@example.test";
        // A name of spaces counts as no name, so the address stands alone, without the angle
        // brackets.
        QTest::newRow("blank name") << "Rapport"
                                    << "   " << true << "Rapport"
                                    << "anne@example.test";
        // A subject of spaces is replaced by the placeholder text, while the sender line is not
        // affected.
        QTest::newRow("blank subject") << "  "
                                       << "Anne" << true << "(no subject)"
                                       << "Anne <anne@example.test>";
    }
    void headerTexts()
    {
        QFETCH(QString, subject);
        QFETCH(QString, name);
        QFETCH(bool, hasName);
        QFETCH(QString, shownSubject);
        QFETCH(QString, sender);
        ImmersiveReaderPage *page = ImmersiveReaderPage::open(host_.get(),
                                                              message(subject, hasName ? std::optional(name)
                                                                                       : std::nullopt));
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("immersiveReaderSubject"))->text(), shownSubject);
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("immersiveReaderSender"))->text(), sender);
    }

    // The title gives up its end to the bar's room: whole when it fits, else cut with an
    // ellipsis, and never under the size controls.
    void titleAtWidths_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("shown"); // "whole", "elided", or "either" (as the room allows)
        QTest::newRow("1000 px") << 1000 << QStringLiteral("whole");
        // Whether the title fits at this width depends on the font of the machine, so only the
        // rules common to both outcomes are checked.
        QTest::newRow("420 px") << 420 << QStringLiteral("either");
        QTest::newRow("300 px") << 300 << QStringLiteral("elided");
    }
    void titleAtWidths()
    {
        QFETCH(int, width);
        QFETCH(QString, shown);
        ImmersiveReaderPage *page = ImmersiveReaderPage::open(host_.get(), message());
        auto *title = page->findChild<QLabel *>(QStringLiteral("immersiveReaderTitle"));
        QVERIFY(title);
        auto *bar = page->findChild<QWidget *>(QStringLiteral("immersiveReaderBar"));
        bar->setFixedWidth(width);
        // The new width reaches the bar and its children through the layout, which may need the
        // event loop, hence the retrying checks.
        QTRY_COMPARE(bar->width(), width);
        const QString full = QStringLiteral("Immersive reader");
        const QFontMetrics metrics(title->font());
        // Waits until the shown text fits its label. Only after that does the label's width tell
        // whether the full title would have fitted.
        QTRY_VERIFY(metrics.horizontalAdvance(title->text()) <= title->contentsRect().width());
        const bool fits = metrics.horizontalAdvance(full) <= title->contentsRect().width();
        if (shown != u"either")
            QCOMPARE(fits, shown == u"whole");
        if (fits) {
            QCOMPARE(title->text(), full);
        } else {
            QVERIFY2(title->text().endsWith(QChar(0x2026)), qPrintable(title->text()));
            // The ellipsis alone is one character, so some of the title has to remain in front of
            // it.
            QVERIFY(title->text().size() > 1);
        }
        // The title has to end before the smaller button, and the larger button has to end inside
        // the bar, so a long title neither covers the controls nor pushes them out.
        QVERIFY(title->geometry().right() < button(page, "immersiveReaderSmaller")->geometry().left());
        QVERIFY(button(page, "immersiveReaderLarger")->geometry().right() < bar->width());
    }

    void closeLeavesTheWindow()
    {
        // QPointer turns null when the page is destroyed, which is how the test sees that closing
        // deletes the page. The check below retries because the deletion may wait for the event
        // loop.
        QPointer<ImmersiveReaderPage> page = ImmersiveReaderPage::open(host_.get(), message());
        QCOMPARE(button(page, "immersiveReaderClose")->toolTip(), QStringLiteral("Exit immersive reader"));
        button(page, "immersiveReaderClose")->click();
        QTRY_VERIFY(!page);
    }
};

RZ_TEST_CLASS(ImmersiveReaderTest)
#include "immersive_reader_test.moc"
