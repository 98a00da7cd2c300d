// The automation handles of the controls that stand for one of the server's things: each one's
// key holds that thing's id (or address, or text), so two accounts' Test buttons, two folders'
// menus or two events' chips never share one. Each screen is reached by a person's input in the
// running window against the local server, then every key is looked up by its whole name.
#include "core/widgets/row_list_view.h"
#include "features/account/presentation/contacts_list_view.h"
#include "features/messages/application/compose_cubit.h"
#include "features/messages/presentation/reading/reading_category_chips.h"
#include "journeys/calendar/calendar_journey.h"
#include "journeys/compose/compose_journey.h"
#include "journeys/contacts/contacts_journey.h"
#include "journeys/dialogs/stored_editors_journey.h"
#include "journeys/shell/shell_journey_support.h"
#include "localsuite/database.h"
#include "localsuite/dates.h"
#include "support/journey_harness.h"
#include "support/test_group.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QMenu>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

using J = JourneyHarness;
using namespace compose_journey;

// Waits on the server or the window: generous, only a guard against a hang.
constexpr int kPatience = 30000;

// The object named `key` in a shown window (a widget, then shown; an action, a menu or a state
// holder), a painted category chip of that key, or a row or row action of that key in a shown
// painted list, in sight there.
bool keyShown(const QString &key)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        if (top->objectName() == key)
            return true;
        for (QObject *object : top->findChildren<QObject *>(key)) {
            auto *widget = qobject_cast<QWidget *>(object);
            if (!widget || widget->isVisible())
                return true;
        }
        // The reading pane paints its category chips: a chip's key is reached through its row.
        for (ReadingCategoryChips *chips : top->findChildren<ReadingCategoryChips *>())
            if (chips->isVisible() && !chips->chipRect(key).isNull())
                return true;
        for (RowListView *list : top->findChildren<RowListView *>()) {
            if (!list->isVisible())
                continue;
            for (int row = 0; row < list->rowModel()->rowCount(); ++row) {
                const RowEntry &entry = list->rowModel()->entry(row);
                if (entry.key == key && !list->rowRect(key).isEmpty())
                    return true;
                for (const RowAction &action : entry.actions)
                    if (action.key == key && !list->actionRect(entry.key, key).isEmpty())
                        return true;
            }
        }
    }
    return false;
}

// Opens the menu of `button`, which runs its own loop from the press, and looks for every key
// while it shows; then closes it with Escape. The keys not found.
QStringList missingInButtonMenu(const QString &button, const QStringList &keys)
{
    auto missing = std::make_shared<QStringList>(keys);
    auto finished = std::make_shared<bool>(false);
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    auto *watch = new QTimer;
    watch->setInterval(50);
    QObject::connect(watch, &QTimer::timeout, watch, [watch, waited, missing, finished] {
        QWidget *popup = QApplication::activePopupWidget();
        if (popup && popup->isVisible())
            missing->removeIf([](const QString &key) { return keyShown(key); });
        if (!missing->isEmpty() && waited->elapsed() < kPatience)
            return;
        watch->stop();
        watch->deleteLater();
        if (popup && popup->windowHandle())
            QTest::keyClick(popup->windowHandle(), Qt::Key_Escape);
        *finished = true;
    });
    watch->start();
    if (!J::click(button)) {
        watch->stop();
        watch->deleteLater();
        return keys;
    }
    J::waitFor([finished] { return *finished; }, 2 * kPatience);
    return *missing;
}

} // namespace

class ControlKeysJourneyTest : public QObject, private Steps {
    Q_OBJECT

    // What each way needs on the server before the person signs in.
    void prepare(const QString &way)
    {
        if (way == u"folder menu")
            journey->server().server().db().exec(
                QStringLiteral("INSERT INTO folders (id, account_id, type, name, position, is_system) "
                               "VALUES ('f-keys', 'acc-1', 'CUSTOM', 'Keys', 60, 0)"));
    }

    // The calendar's own event, put on the server once the person is signed in: a whole-day
    // event today, first in its month cell and in the week's all-day strip.
    void addCalendarEvent()
    {
        localsuite::Database &db = journey->server().server().db();
        const QString calendar = db
                                     .scalar(QStringLiteral(
                                         "SELECT c.id FROM calendars c JOIN users u ON u.id = c.user_id "
                                         "WHERE u.email = 'demo@example.test' ORDER BY c.is_default DESC, "
                                         "c.position LIMIT 1"))
                                     .toString();
        const QDateTime start(QDate::currentDate(), QTime(0, 0));
        db.exec(QStringLiteral("INSERT INTO calendar_events (id, calendar_id, title, start_at, end_at, "
                               "all_day, description, location, status) VALUES ('ev-keys', ?, 'Keys', ?, ?, "
                               "1, '', '', 'CONFIRMED')"),
                {calendar, localsuite::instantText(start), localsuite::instantText(start.addDays(1))});
    }

    // A search typed in the title bar's field, the mail list showing its results.
    bool searchFor(const QString &query)
    {
        if (!J::click(QStringLiteral("mailSearchField")))
            return false;
        J::type(query);
        J::press(Qt::Key_Return);
        return J::waitFor([this] { return journey->location().contains(QStringLiteral("?q=")); }, kPatience);
    }

    // The person's way to the screen showing the keys, by mouse and keyboard.
    bool reach(const QString &way)
    {
        if (way == u"settings accounts")
            return J::click(QStringLiteral("headerSettingsButton"))
                   && J::waitFor([] { return J::find(QStringLiteral("connectedAccountsSection")); },
                                 kPatience);
        if (way == u"folder menu")
            return J::waitFor([] { return stored_editors::openFolderMenu(QStringLiteral("f-keys")); },
                              kPatience)
                   && J::waitFor([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); });
        if (way.startsWith(u"calendar"))
            addCalendarEvent();
        const auto openCalendar = [this] {
            return J::click(QStringLiteral("railCalendar"))
                   && J::waitFor(
                       [this] {
                           return journey->location() == u"/calendar" && calendar_journey::calendarLoaded();
                       },
                       kPatience);
        };
        if (way == u"calendar month")
            return openCalendar();
        if (way == u"calendar week")
            return openCalendar() && J::click(QStringLiteral("calendarViewWeek")) && J::waitFor([] {
                       const CalendarLoaded *loaded = calendar_journey::calendarLoaded();
                       return loaded && loaded->view == CalendarView::week;
                   });
        if (way == u"message") {
            if (!J::waitFor([] { return shelljourney::folders() != nullptr; }, kPatience))
                return false;
            const QString id = shelljourney::putInArchiveAndShowIt(*journey, [](localsuite::NewMessage &m) {
                m.subject = QStringLiteral("Keys");
                m.threadId = QStringLiteral("th-keys");
                m.categories = {QStringLiteral("Keys")};
            });
            return !id.isEmpty() && shelljourney::openMessageByClick(id);
        }
        if (way == u"recipient suggestion")
            return openNewMessage() && typeInto(QStringLiteral("composeToField"), QStringLiteral("cam"));
        if (way == u"recipient chip")
            return openNewMessage()
                   && typeInto(QStringLiteral("composeToField"), kCamille + QLatin1Char(','));
        if (way == u"compose attachment")
            return !homeFile(QStringLiteral("keys.txt"), 2048).isEmpty() && openNewMessage()
                   && attachByDialog(QStringLiteral("keys.txt"))
                   && J::waitFor(
                       [] { return composeWindow() && !composeWindow()->cubit()->attachments().isEmpty(); },
                       kPatience);
        if (way == u"compose apps")
            return J::click(QStringLiteral("ribbonComposeButton"))
                   && J::waitFor([] { return J::find(QStringLiteral("composeBody")); }, kPatience)
                   && J::click(QStringLiteral("composeBody")) && J::clickText(QStringLiteral("Insert"));
        if (way == u"search suggestions") {
            // A search for the newest sender, then typed again: the panel offers it back beside
            // that sender.
            const auto newest = [] {
                auto *rows = J::find<MessageRowsView>(QStringLiteral("messageRows"));
                for (int row = 0; rows && row < rows->listModel()->rowCount(); ++row)
                    if (const MessageSummary *m = rows->listModel()->messageAt(row))
                        return m->fromAddress.oneLine().trimmed();
                return QString();
            };
            if (!J::waitFor([&newest] { return !newest().isEmpty(); }, kPatience))
                return false;
            sender_ = newest();
            query_ = sender_.section(u'@', 0, 0);
            if (!searchFor(query_))
                return false;
            J::press(Qt::Key_Backspace);
            J::type(query_.right(1));
            return J::waitFor([] { return J::find(QStringLiteral("searchSuggestionsPanel")); }, kPatience);
        }
        if (way == u"search scope")
            return J::waitFor([] { return shelljourney::folders() != nullptr; }, kPatience)
                   && searchFor(QStringLiteral("leo"))
                   && J::waitFor([] { return J::find(QStringLiteral("searchScopeSelector")); })
                   && J::click(QStringLiteral("searchScopeSelector"))
                   && J::waitFor([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); });
        if (way == u"contacts") {
            const QString leo = QStringLiteral("leo.martin@example.test");
            if (!J::click(QStringLiteral("railContacts"))
                || !J::waitFor([&leo] { return contacts_journey::rowOfAddress(leo) >= 0; }, kPatience))
                return false;
            // The pointer on the row: its actions become buttons.
            ContactsListView *list = contacts_journey::contactsList();
            const QRect row = list->rowRect(contacts_journey::rowOfAddress(leo));
            return J::hover(list->viewport(), row.center() - QPoint(150, 0));
        }
        if (way == u"notifications") {
            deposited_ = journey->deposit({{QStringLiteral("accountId"), QStringLiteral("acc-1")},
                                           {QStringLiteral("subject"), QStringLiteral("Keys")},
                                           {QStringLiteral("bodyText"), QStringLiteral("Keys")}});
            return !deposited_.isEmpty() && J::click(QStringLiteral("headerNotificationsButton"));
        }
        // The switcher's menu runs its own loop: it is opened while looking.
        return way == u"account switcher"
               && J::waitFor([] { return J::find(QStringLiteral("accountSwitcher")); }, kPatience);
    }

    // The ids a key holds that only the server knows, read from what the screen shows.
    QString resolved(QString key) const
    {
        if (key.contains(u"{inbox}")) {
            const FolderListLoaded *loaded = shelljourney::folders();
            const std::optional<Folder> inbox = loaded ? loaded->folderByType(QStringLiteral("INBOX"))
                                                       : std::nullopt;
            key.replace(QStringLiteral("{inbox}"), inbox ? inbox->id : QString());
        }
        if (key.contains(u"{contact}")) {
            const int row = contacts_journey::rowOfAddress(QStringLiteral("leo.martin@example.test"));
            key.replace(QStringLiteral("{contact}"),
                        row < 0 ? QString()
                                : contacts_journey::contactsList()->contactsModel()->contacts().at(row).id);
        }
        if (key.contains(u"{attachment}")) {
            ComposeWindow *w = composeWindow();
            key.replace(QStringLiteral("{attachment}"), w && !w->cubit()->attachments().isEmpty()
                                                            ? w->cubit()->attachments().last().id
                                                            : QString());
        }
        key.replace(QStringLiteral("{deposited}"), deposited_);
        key.replace(QStringLiteral("{query}"), query_);
        key.replace(QStringLiteral("{sender}"), sender_);
        return key;
    }

    QString deposited_;
    QString query_;
    QString sender_;

private Q_SLOTS:
    void cleanup()
    {
        J::saveScreenshotIfFailed();
        journey.reset();
        deposited_.clear();
        query_.clear();
        sender_.clear();
    }

    void eachKeyHoldsItsThing_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QStringList>("keys");
        // acc-1 the default account, acc-2 a mailbox to sign in again with its shared mailbox
        // acc-4, acc-3 on a server that changed; history imports: none on acc-3, failed on acc-5,
        // running on acc-6, cancelled on acc-7.
        QTest::newRow("accounts and their history imports")
            << QStringLiteral("settings accounts")
            << QStringList{"settingsAccountTile-acc-1",      "settingsAccountRefresh-acc-1",
                           "settingsAccountTest-acc-3",      "settingsAccountAddShared-acc-2",
                           "settingsAccountReconnect-acc-2", "settingsAccountDisconnect-acc-4",
                           "settingsAccountDrift-acc-3",     "settingsAccountAdopt-acc-3",
                           "settingsHistoryImport-acc-3",    "historyImportStart-acc-3",
                           "historyImportStart-acc-7",       "historyImportProgress-acc-6",
                           "historyImportCancel-acc-6",      "historyImportRetry-acc-5"};
        QTest::newRow("a folder's menu") << QStringLiteral("folder menu") << QStringList{"folderMenu_f-keys"};
        QTest::newRow("month chip") << QStringLiteral("calendar month")
                                    << QStringList{"calendarEvent-ev-keys"};
        QTest::newRow("week block") << QStringLiteral("calendar week")
                                    << QStringList{"timeGridEvent-ev-keys"};
        QTest::newRow("open message")
            << QStringLiteral("message") << QStringList{"readingCategoryChip_Keys", "thread-th-keys"};
        QTest::newRow("recipient suggestion")
            << QStringLiteral("recipient suggestion")
            << QStringList{QStringLiteral("recipientSuggestion_") + kCamille};
        QTest::newRow("recipient chip")
            << QStringLiteral("recipient chip") << QStringList{QStringLiteral("recipientChip_") + kCamille};
        QTest::newRow("compose attachment")
            << QStringLiteral("compose attachment")
            << QStringList{"composeAttachment-{attachment}", "composeRemoveAttachment-{attachment}"};
        QTest::newRow("compose apps")
            << QStringLiteral("compose apps") << QStringList{"insertApp-files-insert"};
        QTest::newRow("search history and contacts")
            << QStringLiteral("search suggestions")
            << QStringList{"searchHistory-{query}", "searchHistoryRemove-{query}", "searchContact-{sender}"};
        QTest::newRow("search scope")
            << QStringLiteral("search scope") << QStringList{"searchScope-ALL", "searchScope-{inbox}"};
        QTest::newRow("contact row") << QStringLiteral("contacts")
                                     << QStringList{"composeContact_{contact}", "searchContact_{contact}",
                                                    "deleteContact_{contact}"};
        QTest::newRow("notification")
            << QStringLiteral("notifications") << QStringList{"notification-{deposited}"};
        QTest::newRow("account removal")
            << QStringLiteral("account switcher") << QStringList{"accountEntry-acc-2", "accountRemove-acc-2"};
    }
    void eachKeyHoldsItsThing()
    {
        QFETCH(QString, way);
        QFETCH(QStringList, keys);
        journey = std::make_unique<JourneyHarness>();
        prepare(way);
        QVERIFY(journey->signIn());
        QVERIFY2(reach(way), qPrintable(way));
        if (way == u"account switcher") {
            const QStringList missing = missingInButtonMenu(QStringLiteral("accountSwitcher"), keys);
            QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u", ")));
            return;
        }
        for (const QString &key : std::as_const(keys)) {
            const QString name = resolved(key);
            QVERIFY2(J::waitFor([&name] { return keyShown(name); }, kPatience), qPrintable(name));
        }
        const QStringList cuts = J::cutTexts();
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(u'\n')));
    }
};

RZ_TEST_CLASS(ControlKeysJourneyTest)
#include "control_keys_journey_test.moc"
