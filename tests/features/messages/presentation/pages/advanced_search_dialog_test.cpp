// The advanced search form: the live preview of the composed query, the submit button's
// state and the date buttons.
#include "features/messages/presentation/search/advanced_search_dialog.h"
#include "l10n/l10n.h"
#include "support/hang_guard.h"
#include "support/test_group.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {

// Fills in the advanced search dialog through its own widgets and reads the composed query back
// from the preview label. A table row pairs a Form with the expected query and whether it may be
// submitted; previewFollowsTheForm() builds a dialog from the row, types, ticks and sets dates,
// then checks that submitting sends the same text as the preview. The other tests cover the button
// texts and the date buttons, with the date picker replaced by a coroutine that answers at once.
// Each test or row has its own dialog, and the English texts in l10n_ are shared.
struct Form {
    QString initial = {};
    // A hash has no fixed order, so the fields are typed in an arbitrary sequence and the order of
    // the query has to come from the dialog.
    QHash<QString, QString> fields = {}; // object name -> typed text
    QStringList checked = {};            // object names of ticked boxes
    // A default QDate is invalid, which the test reads as "not set" and skips the setter.
    QDate after = {};
    QDate before = {};
};

} // namespace

// Registers Form with Qt's meta-type system, through which the table column and QFETCH carry it.
// The macro has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Form)

class AdvancedSearchDialogTest : public QObject {
    Q_OBJECT

    AppL10n l10n_ = [] {
        // The L10n object lives only inside this lambda; the texts returned by current() are what
        // the member keeps. English is fixed so that the expected strings do not depend on the
        // machine.
        L10n l10n;
        l10n.setDisplayLanguage(QStringLiteral("en"));
        return l10n.current();
    }();

    static QString preview(const AdvancedSearchDialog &dialog)
    {
        return dialog.findChild<QLabel *>(QStringLiteral("advSearchPreview"))->text();
    }

private Q_SLOTS:
    void previewFollowsTheForm_data()
    {
        QTest::addColumn<Form>("form");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("canSubmit");
        QTest::newRow("nothing") << Form{} << "no criteria" << false;
        QTest::newRow("a single space")
            << Form{{}, {{"advSearchText", " "}, {"advSearchFrom", " "}}} << "no criteria" << false;
        // The outer spaces are trimmed first; the space left inside "Anne Marie" is what calls for
        // quotes.
        QTest::newRow("two-word sender")
            << Form{{}, {{"advSearchFrom", "  Anne Marie "}}} << "from:\"Anne Marie\"" << true;
        // Once the typed quotes are dropped nothing is left, so the field counts as empty and
        // submit stays disabled.
        QTest::newRow("only quotes") << Form{{}, {{"advSearchSubject", "\"\""}}} << "no criteria" << false;
        // The typed quotes go first, turning the text into ref 42, and the space in it then puts
        // one pair around the whole value.
        QTest::newRow("quotes dropped")
            << Form{{}, {{"advSearchBody", "ref \"42\""}}} << "body:\"ref 42\"" << true;
        QTest::newRow("every text field in order")
            << Form{{},
                    {{"advSearchFilename", "invoice.pdf"},
                     {"advSearchBody", "REF-9"},
                     {"advSearchSubject", "report"},
                     {"advSearchCc", "carl"},
                     {"advSearchTo", "bob"},
                     {"advSearchFrom", "anne"}}}
            << "from:anne to:bob cc:carl subject:report body:REF-9 filename:invoice.pdf" << true;
        // Ticked as attachment, unread, flagged but composed as read, flagged, hasattachment: the
        // order of ticking has no effect.
        QTest::newRow("flags") << Form{{}, {}, {"advSearchAttachment", "advSearchUnread", "advSearchFlagged"}}
                               << "read:no flagged:yes hasattachment:yes" << true;
        QTest::newRow("dates in order") << Form{{}, {}, {}, QDate(2025, 3, 5), QDate(2025, 4, 1)}
                                        << "received:2025-03-05..2025-04-01" << true;
        // The later date is given as the start; the two are swapped so that the range still runs
        // from early to late.
        QTest::newRow("dates reversed") << Form{{}, {}, {}, QDate(2025, 4, 1), QDate(2025, 3, 5)}
                                        << "received:2025-03-05..2025-04-01" << true;
        // With one end open there is no range, so the query uses a comparison: >= for the start,
        // <= for the end.
        QTest::newRow("since only") << Form{{}, {}, {}, QDate(2024, 12, 31), {}} << "received:>=2024-12-31"
                                    << true;
        QTest::newRow("until only") << Form{{}, {}, {}, {}, QDate(2025, 1, 2)} << "received:<=2025-01-02"
                                    << true;
        // The text given at construction keeps its own quotes, unlike the typed fields, and
        // follows the criteria composed from the form.
        QTest::newRow("initial text last, unchanged")
            << Form{"from:zoe \"exact words\"", {{"advSearchTo", "bob"}}, {"advSearchUnread"}}
            << "to:bob read:no from:zoe \"exact words\"" << true;
    }
    void previewFollowsTheForm()
    {
        QFETCH(Form, form);
        QFETCH(QString, expected);
        QFETCH(bool, canSubmit);
        AdvancedSearchDialog dialog(form.initial, l10n_);
        for (auto it = form.fields.cbegin(); it != form.fields.cend(); ++it) {
            auto *edit = dialog.findChild<QLineEdit *>(it.key());
            QVERIFY2(edit, qPrintable(it.key()));
            // Sends key by key, so the dialog goes through its live update after each character,
            // as with a person typing.
            QTest::keyClicks(edit, it.value());
        }
        for (const QString &key : form.checked)
            dialog.findChild<QCheckBox *>(key)->setChecked(true);
        if (form.after.isValid())
            dialog.setReceivedAfter(form.after);
        if (form.before.isValid())
            dialog.setReceivedBefore(form.before);
        QCOMPARE(preview(dialog), expected);
        auto *submit = dialog.findChild<QPushButton *>(QStringLiteral("advSearchSubmit"));
        QCOMPARE(submit->isEnabled(), canSubmit);
        QSignalSpy submitted(&dialog, &AdvancedSearchDialog::submitted);
        // Clicking a disabled QPushButton does nothing, so a form without criteria must produce no
        // signal at all.
        submit->click();
        QCOMPARE(submitted.size(), canSubmit ? 1 : 0);
        // The argument can be read only when a signal was recorded; it must be the very text the
        // preview showed.
        if (canSubmit)
            QCOMPARE(submitted.first().first().toString(), expected);
    }

    void labelsAndDateButtons()
    {
        AdvancedSearchDialog dialog(QString(), l10n_);
        auto *after = dialog.findChild<QPushButton *>(QStringLiteral("advSearchAfter"));
        auto *before = dialog.findChild<QPushButton *>(QStringLiteral("advSearchBefore"));
        QCOMPARE(after->text(), QStringLiteral("Since…"));
        QCOMPARE(before->text(), QStringLiteral("Until…"));
        QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("advSearchSubmit"))->text(),
                 QStringLiteral("Search"));
        QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("advSearchFrom"))->placeholderText(),
                 QStringLiteral("sender name or address"));
        dialog.setReceivedAfter(QDate(2025, 3, 5));
        QCOMPARE(after->text(), QStringLiteral("05/03/2025"));
        // Day and month are padded to two digits, but a year below 1000 keeps its three.
        QCOMPARE(AdvancedSearchDialog::dateLabel(QDate(987, 11, 20)), QStringLiteral("20/11/987"));
    }

    // A press opens the picker with the held date; a long press clears a held date without
    // opening it, and changes nothing on an empty button.
    void datePressAndLongPress()
    {
        AdvancedSearchDialog dialog(QString(), l10n_);
        dialog.show();
        QList<std::optional<QDate>> asked;
        std::optional<QDate> answer = QDate(2025, 6, 7);
        // Records the date the dialog passes in and replies with the current value of answer,
        // captured by reference so that later steps can change the reply. It never suspends, so
        // the result can be checked right after click().
        dialog.pickDate = [&](QWidget *, std::optional<QDate> initial) -> QCoro::Task<std::optional<QDate>> {
            asked.append(initial);
            co_return answer;
        };
        auto *after = dialog.findChild<QPushButton *>(QStringLiteral("advSearchAfter"));
        after->click();
        QCOMPARE(dialog.receivedAfter(), std::optional<QDate>(QDate(2025, 6, 7)));
        QCOMPARE(asked, (QList<std::optional<QDate>>{std::nullopt}));

        answer = std::nullopt; // dismissed: the date stays
        after->click();
        QCOMPARE(dialog.receivedAfter(), std::optional<QDate>(QDate(2025, 6, 7)));
        // The second press hands the picker the date held since the first one, where the first
        // press had passed none.
        QCOMPARE(asked.last(), std::optional<QDate>(QDate(2025, 6, 7)));

        // Held until the long press's own timer has run out, however slow the machine.
        const auto longPress = [](QPushButton *button) {
            // The button's only direct child timer is taken as the long-press timer. With none or
            // several the helper gives up, as it could not tell which to watch.
            const QList<QTimer *> timers = button->findChildren<QTimer *>(Qt::FindDirectChildrenOnly);
            if (timers.size() != 1)
                return false;
            QTest::mousePress(button, Qt::LeftButton);
            // Without this check, a timer that never started would look like one that had run out,
            // and the wait below would pass at once.
            if (!timers.first()->isActive())
                return false;
            if (!QTest::qWaitFor([&] { return !timers.first()->isActive(); }, hang_guard::kLimitMs))
                return false;
            QTest::mouseRelease(button, Qt::LeftButton);
            return true;
        };
        // Forgets the two earlier presses, so that the list shows whether the long press or its
        // release opened the picker.
        asked.clear();
        QVERIFY(longPress(after));
        QVERIFY(!dialog.receivedAfter());
        QVERIFY(asked.isEmpty());
        QCOMPARE(after->text(), QStringLiteral("Since…"));

        auto *before = dialog.findChild<QPushButton *>(QStringLiteral("advSearchBefore"));
        answer = std::nullopt;
        QVERIFY(longPress(before));
        QVERIFY(!dialog.receivedBefore());
        QCOMPARE(before->text(), QStringLiteral("Until…"));
    }
};

RZ_TEST_CLASS(AdvancedSearchDialogTest)
#include "advanced_search_dialog_test.moc"
