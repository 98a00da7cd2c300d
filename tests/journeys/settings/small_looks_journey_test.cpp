// Small looks checked in the running window, in both themes and languages, in a tall and a
// short window: both keyboard shortcut lists (the Help tab's and the reading pane's "?") close
// with a button at its full size, and the signature preview shows the whole full name a person
// typed.
#include "core/widgets/wrap_anywhere_label.h"
#include "features/messages/presentation/list/message_rows_view.h"
#include "support/hang_guard.h"
#include "support/journey_harness.h"
#include "support/test_group.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

using J = JourneyHarness;

void addLookRows()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QSize>("size");
    QTest::newRow("light en 1400x900") << QStringLiteral("light") << QStringLiteral("en") << QSize(1400, 900);
    QTest::newRow("dark fr 1366x640") << QStringLiteral("dark") << QStringLiteral("fr") << QSize(1366, 640);
}

} // namespace

class SmallLooksJourneyTest : public QObject {
    Q_OBJECT

    std::unique_ptr<JourneyHarness> journey;

    bool signInWith(const QString &theme, const QString &language, QSize size)
    {
        JourneyHarness::Options options;
        options.theme = theme;
        options.language = language;
        options.size = size;
        journey = std::make_unique<JourneyHarness>(options);
        return journey->signIn();
    }

private Q_SLOTS:
    void cleanup()
    {
        J::saveScreenshotIfFailed();
        journey.reset();
    }

    void shortcutListClosesWithAWholeButton_data() { addLookRows(); }
    // Help, Keyboard shortcuts: the list's Close button keeps its natural size, its word whole.
    void shortcutListClosesWithAWholeButton()
    {
        QFETCH(QString, theme);
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(signInWith(theme, language, size));
        QVERIFY(J::openRibbonTabHolding(QStringLiteral("helpShortcutsButton")));
        QVERIFY(J::click(QStringLiteral("helpShortcutsButton")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("shortcutsDialog")) != nullptr; }));
        QWidget *dialog = J::find(QStringLiteral("shortcutsDialog"));
        auto *close = dialog->findChild<QPushButton *>(QStringLiteral("dialogClose"));
        QVERIFY(close);
        QTRY_VERIFY(close->isVisible() && close->width() >= close->sizeHint().width()
                    && close->height() >= close->sizeHint().height());
        QVERIFY2(close->width() >= close->fontMetrics().horizontalAdvance(close->text()) + 24,
                 qPrintable(QStringLiteral("%1 px for \"%2\"").arg(close->width()).arg(close->text())));
        const QStringList cut = J::cutTexts(dialog);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
        QVERIFY(J::click(close));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("shortcutsDialog")) == nullptr; }));
    }

    void readingShortcutSheetClosesWithAWholeButton_data() { addLookRows(); }
    // A message open in the reading pane, then "?": the shortcut list's Close button keeps its
    // natural width, its word whole.
    void readingShortcutSheetClosesWithAWholeButton()
    {
        QFETCH(QString, theme);
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(signInWith(theme, language, size));
        auto *rows = J::find<MessageRowsView>(QStringLiteral("messageRows"));
        QVERIFY(rows);
        int message = -1;
        QTRY_VERIFY([&] {
            for (int row = 0; row < rows->listModel()->rowCount() && message < 0; ++row)
                if (rows->listModel()->messageAt(row))
                    message = row;
            return message >= 0;
        }());
        const QRect first = rows->rowRect(message);
        QVERIFY(J::click(rows->viewport(), {}, QPoint(first.left() + 120, first.bottom() - 8)));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("messageDetailView")) != nullptr; }));
        QVERIFY(J::click(J::find(QStringLiteral("messageDetailView")), {}, QPoint(4, 4)));
        J::press(Qt::Key_Question, Qt::ShiftModifier);
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("keyboardCheatSheet")) != nullptr; }));
        QWidget *sheet = J::find(QStringLiteral("keyboardCheatSheet"));
        auto *close = sheet->findChild<QPushButton *>(QStringLiteral("keyboardCheatSheetClose"));
        QVERIFY(close);
        QTRY_VERIFY(close->isVisible() && close->width() >= close->sizeHint().width()
                    && close->height() >= close->sizeHint().height());
        QVERIFY2(close->width() >= close->fontMetrics().horizontalAdvance(close->text()) + 24,
                 qPrintable(QStringLiteral("%1 px for \"%2\"").arg(close->width()).arg(close->text())));
        const QStringList cut = J::cutTexts(sheet);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
        QVERIFY(J::click(close));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("keyboardCheatSheet")) == nullptr; }));
    }

    void signaturePreviewShowsTheWholeName_data() { addLookRows(); }
    // Settings, Signatures: "Demo Walker" typed as the full name shows whole in the preview, on
    // one line where the preview has the room, with every line of every text in sight.
    void signaturePreviewShowsTheWholeName()
    {
        QFETCH(QString, theme);
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(signInWith(theme, language, size));
        QVERIFY(J::click(QStringLiteral("headerSettingsButton")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("settingsDialogCategory-1")) != nullptr; }));
        QVERIFY(J::click(QStringLiteral("settingsDialogCategory-1")));
        QVERIFY(J::waitFor([] { return J::find<QLineEdit>(QStringLiteral("signatureName")) != nullptr; }));
        QVERIFY(J::click(QStringLiteral("signatureName")));
        J::press(Qt::Key_A, Qt::ControlModifier);
        J::type(QStringLiteral("Demo Walker"));
        QVERIFY(J::click(QStringLiteral("signatureJob")));
        J::press(Qt::Key_A, Qt::ControlModifier);
        J::type(QStringLiteral("Sales"));
        QWidget *preview = nullptr;
        QVERIFY(J::waitFor([&preview] {
            preview = J::find(QStringLiteral("signaturePreview"));
            return preview != nullptr;
        }));
        WrapAnywhereLabel *name = nullptr;
        QTRY_VERIFY((name = [preview] {
            for (auto *label : preview->findChildren<WrapAnywhereLabel *>())
                if (label->isVisible() && label->text() == QLatin1String("Demo Walker"))
                    return label;
            return static_cast<WrapAnywhereLabel *>(nullptr);
        }()));
        QTRY_VERIFY(name->width() > 0);
        QVERIFY2(name->width() >= name->fontMetrics().horizontalAdvance(name->text()),
                 qPrintable(QStringLiteral("%1 px for %2 px of text")
                                .arg(name->width())
                                .arg(name->fontMetrics().horizontalAdvance(name->text()))));
        for (auto *label : preview->findChildren<WrapAnywhereLabel *>())
            if (label->isVisible())
                QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                         qPrintable(label->text()
                                    + QStringLiteral(": %1 px high for %2")
                                          .arg(label->height())
                                          .arg(label->heightForWidth(label->width()))));
    }
};

RZ_TEST_CLASS(SmallLooksJourneyTest)
#include "small_looks_journey_test.moc"
