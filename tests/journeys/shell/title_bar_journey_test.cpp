// A person's paths through the title bar: the search in a narrow window, the settings dialog
// opened from the gear and closed again, after which the mail list still answers, and the rail's
// modules opened without the search field taking the keyboard.
#include "shell_journey_support.h"
#include "support/test_group.h"

#include "features/messages/presentation/list/message_list_model.h"
#include "features/messages/presentation/list/message_rows_view.h"

#include <QLabel>
#include <QLineEdit>
#include <QtTest>

namespace {

MessageRowsView *titleBarJourneyRows()
{
    return JourneyHarness::find<MessageRowsView>(QStringLiteral("messageRows"));
}

QStringList titleBarJourneyIds()
{
    QStringList ids;
    if (MessageRowsView *view = titleBarJourneyRows())
        for (int row = 0; row < view->listModel()->rowCount(); ++row)
            if (const MessageSummary *m = view->listModel()->messageAt(row))
                ids << m->id;
    return ids;
}

QWidget *searchFieldShown()
{
    auto *field = JourneyHarness::find<QLineEdit>(QStringLiteral("mailSearchField"));
    return field && field->isVisible() ? field : nullptr;
}

bool searchPanelShown()
{
    QWidget *panel = JourneyHarness::find(QStringLiteral("searchSuggestionsPanel"));
    return panel && panel->isVisible();
}

QString settingsPanelTitle()
{
    auto *title = JourneyHarness::find<QLabel>(QStringLiteral("settingsDialogPanelTitle"));
    return title ? title->text() : QString();
}

} // namespace

class TitleBarJourneyTest : public QObject {
    Q_OBJECT

    std::unique_ptr<JourneyHarness> journey;

    // Types the query into the shown field and waits for its results.
    bool searchFor(const QString &query)
    {
        JourneyHarness::type(query);
        JourneyHarness::press(Qt::Key_Return);
        return JourneyHarness::waitFor([&] {
            return journey->location().contains(QStringLiteral("?q="))
                   && JourneyHarness::find(QStringLiteral("searchResults"))
                   && !titleBarJourneyIds().isEmpty();
        });
    }

private Q_SLOTS:
    void init() {}
    void cleanup()
    {
        JourneyHarness::saveScreenshotIfFailed();
        journey.reset();
    }

    void searchInANarrowWindow_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }
    // At 800 px the strip has no room for the field beside its buttons: its search button
    // brings the field, by mouse and by keyboard, and the results come.
    void searchInANarrowWindow()
    {
        QFETCH(QString, theme);
        JourneyHarness::Options options;
        options.size = QSize(800, 700);
        options.theme = theme;
        journey = std::make_unique<JourneyHarness>(options);
        QVERIFY(journey->signIn());
        const QStringList inbox = titleBarJourneyIds();
        QVERIFY(!inbox.isEmpty());
        MessageListModel *model = titleBarJourneyRows()->listModel();
        const MessageSummary *first = model->messageAt(model->rowOfMessage(inbox.first()));
        QVERIFY(first);
        const QString query = first->fromAddress.rawForWire().section(u'@', 0, 0);
        QVERIFY(!searchFieldShown());

        QVERIFY(JourneyHarness::click(QStringLiteral("headerSearchButton")));
        QVERIFY(JourneyHarness::waitFor([] { return searchFieldShown() && searchFieldShown()->hasFocus(); }));
        QVERIFY(searchFor(query));
        JourneyHarness::saveScreenshot(QStringLiteral("title-bar-search-800-") + theme);
        QWidget *bar = JourneyHarness::find(QStringLiteral("mailTitleBar"));
        QVERIFY(bar);
        const QStringList cuts = JourneyHarness::cutTexts(bar);
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(u'\n')));

        // Escape leaves the search; the field goes and the focus waits on its button.
        JourneyHarness::press(Qt::Key_Escape);
        QVERIFY(JourneyHarness::waitFor([&] { return !journey->location().contains(QStringLiteral("?q=")); }));
        QVERIFY(JourneyHarness::waitFor([] { return !searchFieldShown(); }));
        QWidget *button = JourneyHarness::find(QStringLiteral("headerSearchButton"));
        QVERIFY(button);
        QCOMPARE(JourneyHarness::focusWidget(), button);
        // By keyboard from there.
        JourneyHarness::press(Qt::Key_Space);
        QVERIFY(JourneyHarness::waitFor([] { return searchFieldShown() && searchFieldShown()->hasFocus(); }));
        QVERIFY(searchFor(query));
    }

    void aRowOpensAfterTheSettingsClose_data()
    {
        QTest::addColumn<bool>("byEscape"); // else the dialog's close button
        QTest::newRow("Escape") << true;
        QTest::newRow("close button") << false;
    }
    // The settings dialog shown on its accounts entry, then closed: the very next click on a
    // row of the list opens that message, each of several times.
    void aRowOpensAfterTheSettingsClose()
    {
        QFETCH(bool, byEscape);
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(journey->signIn());
        const QStringList ids = titleBarJourneyIds();
        QVERIFY(ids.size() >= 4);
        for (int round = 0; round < 3; ++round) {
            QVERIFY(JourneyHarness::click(QStringLiteral("headerSettingsButton")));
            QVERIFY(JourneyHarness::waitFor(
                [] { return JourneyHarness::find(QStringLiteral("settingsDialog")); }));
            QVERIFY(JourneyHarness::waitFor(
                [] { return settingsPanelTitle() == QLatin1String("Your accounts"); }));
            // The accounts have come in before it is closed, as a person reads them.
            QVERIFY(JourneyHarness::waitFor(
                [] { return JourneyHarness::find(QStringLiteral("settingsDialogAddAccount")); }));
            QTest::qWait(300); // a person's pause: nothing below waits on it

            if (byEscape)
                JourneyHarness::press(Qt::Key_Escape);
            else
                QVERIFY(JourneyHarness::click(QStringLiteral("settingsDialogClose")));
            QVERIFY(JourneyHarness::waitFor(
                [] { return !JourneyHarness::find(QStringLiteral("settingsDialog")); }));
            const QString wanted = ids.at(round + 1);
            MessageRowsView *view = titleBarJourneyRows();
            QVERIFY(view);
            const int row = view->listModel()->rowOfMessage(wanted);
            QVERIFY(row >= 0);
            const QRect r = view->rowRect(row);
            QVERIFY(JourneyHarness::click(view->viewport(), {}, QPoint(r.left() + 120, r.bottom() - 8)));
            QVERIFY2(JourneyHarness::waitFor([&] { return journey->location().contains(wanted); }),
                     qPrintable(QStringLiteral("round %1: %2").arg(round).arg(journey->location())));
        }
    }

    void railModulesLeaveTheSearchClosed_data()
    {
        QTest::addColumn<QString>("rail");
        QTest::addColumn<QString>("location");
        QTest::newRow("calendar") << "railCalendar"
                                  << "/calendar";
        QTest::newRow("contacts") << "railContacts"
                                  << "/contacts";
        QTest::newRow("files") << "railFiles"
                               << "/files";
        QTest::newRow("organisation") << "railOrganisation"
                                      << "/organisation";
    }
    // With the focus in the mail list, a module opened from the rail and the way back to mail:
    // the page shows with the search field's suggestions closed over it, and the keyboard is not
    // in the field (the field's first place in the new page's focus chain took it).
    void railModulesLeaveTheSearchClosed()
    {
        QFETCH(QString, rail);
        QFETCH(QString, location);
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(journey->signIn());
        MessageRowsView *view = titleBarJourneyRows();
        QVERIFY(view && view->listModel()->rowCount() > 0);
        const QRect r = view->rowRect(0);
        QVERIFY(JourneyHarness::click(view->viewport(), {}, QPoint(r.left() + 120, r.bottom() - 8)));
        QVERIFY(JourneyHarness::waitFor([] { return titleBarJourneyRows()->hasFocus(); }));

        const auto searchStaysClosed = [this](const char *where) {
            // The page's loads answered and read: what they start has run.
            QVERIFY2(journey->settleWithServer(), where);
            QVERIFY2(!searchPanelShown(), where);
            QWidget *focus = JourneyHarness::focusWidget();
            QVERIFY2(!focus || focus->objectName() != QLatin1String("mailSearchField"), where);
        };
        QVERIFY(JourneyHarness::click(rail));
        QVERIFY(JourneyHarness::waitFor([&] { return journey->location().startsWith(location); }));
        searchStaysClosed("module opened");
        if (QTest::currentTestFailed())
            return;
        QVERIFY(JourneyHarness::click(QStringLiteral("railMail")));
        QVERIFY(
            JourneyHarness::waitFor([&] { return journey->location().startsWith(QStringLiteral("/mail")); }));
        QVERIFY(JourneyHarness::waitFor(
            [] { return titleBarJourneyRows() && titleBarJourneyRows()->isVisible(); }));
        searchStaysClosed("back to mail");
    }
};

RZ_TEST_CLASS(TitleBarJourneyTest)
#include "title_bar_journey_test.moc"
