// A one-line label that gives up its end (ElidedLabel) under a style sheet that pads it, frames
// it or sets its font, in both themes: given the width it asks for it shows its whole text,
// given less it shows an ellipsis, and what it shows always fits the room inside its padding.
#include "app/theme/mail_theme.h"
#include "core/widgets/elided_label.h"
#include "support/drawn_text.h"
#include "support/hang_guard.h"
#include "support/test_group.h"

#include <QHBoxLayout>
#include <QScopeGuard>
#include <QtTest>

class ElidedLabelStylesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void wholeWhenItFitsCutWhenNot_data();
    void wholeWhenItFitsCutWhenNot();
};

void ElidedLabelStylesTest::wholeWhenItFitsCutWhenNot_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("role");       // a role the theme's style sheet styles
    QTest::addColumn<QString>("styleSheet"); // the label's own
    QTest::addColumn<QString>("text");
    const QStringList texts{QStringLiteral("Travail"), QStringLiteral("Walk"),
                            QStringLiteral("Suivi client prioritaire")};
    const QList<std::pair<const char *, QString>> own{
        {"no style", QString()},
        {"padding", QStringLiteral("QLabel { padding: 2px 8px; }")},
        {"uneven padding", QStringLiteral("QLabel { padding: 0px 3px 0px 14px; }")},
        {"border", QStringLiteral("QLabel { border: 3px solid red; }")},
        {"border and padding", QStringLiteral("QLabel { border: 2px solid red; padding: 4px 10px; }")},
        {"small font", QStringLiteral("QLabel { font-size: 9px; padding: 1px 6px; }")},
        {"large bold font",
         QStringLiteral("QLabel { font-size: 20px; font-weight: 700; padding: 0px 5px; }")},
    };
    for (const QString &theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        for (const QString &text : texts) {
            QTest::addRow("%s, category chip, %s", qPrintable(theme), qPrintable(text))
                << theme << QStringLiteral("categoryChip") << QString() << text;
            for (const auto &[name, sheet] : own)
                QTest::addRow("%s, %s, %s", qPrintable(theme), name, qPrintable(text))
                    << theme << QString() << sheet << text;
        }
    }
}

void ElidedLabelStylesTest::wholeWhenItFitsCutWhenNot()
{
    QFETCH(QString, theme);
    QFETCH(QString, role);
    QFETCH(QString, styleSheet);
    QFETCH(QString, text);
    MailTheme::apply(theme == u"dark" ? MailTheme::dark() : MailTheme::light());
    const auto restore = qScopeGuard([] { MailTheme::apply(MailTheme::light()); });

    // As a row of chips holds it: the width it asks for, the rest to a stretch.
    QWidget row;
    auto *layout = new QHBoxLayout(&row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new ElidedLabel(text, &row);
    if (!role.isEmpty())
        label->setProperty("role", role);
    if (!styleSheet.isEmpty())
        label->setStyleSheet(styleSheet);
    layout->addWidget(label);
    layout->addStretch(1);
    row.resize(600, 60);
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));

    const auto drawn = [label] { return QFontMetrics(label->font()).horizontalAdvance(label->text()); };
    QTRY_COMPARE(label->width(), label->sizeHint().width());
    QCOMPARE(label->text(), text);
    QVERIFY2(drawn() <= label->contentsRect().width(),
             qPrintable(QStringLiteral("%1 px in %2").arg(drawn()).arg(label->contentsRect().width())));
    // Every letter drawn: as much ink as the text leaves drawn whole, inside the padding.
    const InkSpan ink = inkSpan(label->grab(label->contentsRect()).toImage());
    const int whole = wholeInkWidth(text, label->font());
    QVERIFY2(ink.width() >= whole - 1,
             qPrintable(QStringLiteral("%1 px of ink, %2 whole").arg(ink.width()).arg(whole)));
    // The style's padding and border stay around the text.
    const QMargins around = label->contentsMargins();
    QCOMPARE(label->sizeHint().width() - around.left() - around.right(), label->contentsRect().width());

    // Less room than the whole text needs: an ellipsis, and still inside the padding.
    label->setFixedWidth(label->sizeHint().width() - QFontMetrics(label->font()).averageCharWidth() * 2);
    QTRY_VERIFY(label->text() != text);
    QVERIFY2(label->text().endsWith(QChar(0x2026)), qPrintable(label->text()));
    QVERIFY2(drawn() <= label->contentsRect().width(),
             qPrintable(QStringLiteral("%1 px in %2").arg(drawn()).arg(label->contentsRect().width())));

    // Room again: the whole text comes back.
    label->setMinimumWidth(0);
    label->setMaximumWidth(QWIDGETSIZE_MAX);
    QTRY_COMPARE(label->text(), text);
}

RZ_TEST_CLASS(ElidedLabelStylesTest)
#include "elided_label_styles_test.moc"
