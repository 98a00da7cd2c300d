// Saves pictures of the message list over the demo mailbox, for a person to look at:
//   list_view_shots <output folder>
// Light and dark, a list column (430 px), a narrow window's full width (800 px) and a wide
// one's (1400 px), the pinned section, date groups, a hovered row with its buttons, the row's
// context menu in the inbox and in the trash, the selection bar and the offline banner.
#include "support/local_suite_fixture.h"

#include "app/theme/mail_theme.h"
#include "core/api/mail_api_client.h"
#include "core/storage/local_database.h"
#include "core/storage/mail_cache_store.h"
#include "core/widgets/theme_roles.h"
#include "features/account/application/account_selection_store.h"
#include "features/account/application/folder_list_cubit.h"
#include "features/account/data/account_repository.h"
#include "features/messages/application/message_list_cubit.h"
#include "features/messages/data/message_repository.h"
#include "features/messages/presentation/list/message_list_model.h"
#include "features/messages/presentation/list/message_rows_view.h"
#include "features/messages/presentation/message_list_view.h"
#include "features/settings/application/user_settings_cubit.h"
#include "kit/http/http_client.h"
#include "kit/http/static_header_interceptor.h"
#include "kit/icons.h"
#include "l10n/l10n.h"
#include "localsuite/mailbox_store.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCoroTask>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Runs a coroutine to its end in a local event loop, so that main can stay a plain sequence of
// steps. Needs the QApplication to exist.
template<class T>
T wait(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// Ten rounds of events and 20 ms pauses, at least 200 ms in all, for repaints, timers and queued
// updates to happen before a picture is taken. It waits for no particular condition.
void settle()
{
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(20);
    }
}

// The view with the context menu of `row` open over it, in one picture (the menu is a
// window of its own).
QPixmap withContextMenu(MessageListView *view, int row)
{
    QWidget *viewport = view->rows()->viewport();
    // A quarter of the view's width left of the row's centre: 200 px in an 800 px view.
    const QPoint at = view->rows()->rowRect(row).center() - QPoint(view->width() / 4, 0);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    // Delivered synchronously, which is why the event can live on the stack. It carries the point
    // twice, in viewport and in screen coordinates.
    QCoreApplication::sendEvent(viewport, &event);
    settle();
    auto *menu = view->findChild<QMenu *>(QStringLiteral("messageRowContextMenu"));
    const QPixmap list = view->grab();
    // Without a menu the picture of the list alone is returned, so the caller still has something
    // to save.
    if (!menu)
        return list;
    const QPixmap popup = menu->grab();
    // A menu's position is in screen coordinates; taking away the view's own screen origin gives
    // its place in the picture.
    const QPoint offset = menu->pos() - view->mapToGlobal(QPoint(0, 0));
    // Large enough for both: a 430 x 900 list with a 200 x 150 menu at (300, 500) needs 500 x 900.
    // The part outside the list stays grey.
    QPixmap canvas(QSize(std::max(list.width(), offset.x() + popup.width()),
                         std::max(list.height(), offset.y() + popup.height())));
    canvas.fill(Qt::gray);
    QPainter p(&canvas);
    p.drawPixmap(0, 0, list);
    p.drawPixmap(offset, popup);
    // The painter must let go of the pixmap before it is returned; the menu is closed so that it
    // does not stay open over the next picture.
    p.end();
    menu->close();
    settle();
    return canvas;
}

} // namespace

// Nothing is asserted here: the saved files are the result. The order matters: theme source and
// icons first, then the server and its mail, then the client, and the offline picture last because
// it stops the server for good.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    // Creates missing parent folders too; saving a pixmap would not create them.
    QDir().mkpath(out);
    kit::Icons::ensureLoaded();
    // The colours are read from the current theme inside the function, not copied once, so a call
    // made after MailTheme::apply gives the new theme's colours.
    ThemeRoles::setSource([] {
        const MailColorScheme &c = MailTheme::current().colors();
        ThemeRoles roles;
        roles.warning = ThemeRoles::kWarning;
        roles.error = c.error;
        roles.primaryContainer = c.primaryContainer;
        roles.onPrimaryContainer = c.onPrimaryContainer;
        roles.secondaryContainer = c.secondaryContainer;
        roles.onSecondaryContainer = c.onSecondaryContainer;
        roles.tertiary = c.tertiary;
        roles.outlineVariant = c.outlineVariant;
        roles.surfaceContainerLow = c.surfaceContainerLow;
        roles.surfaceContainer = c.surfaceContainer;
        roles.surfaceContainerHighest = c.surfaceContainerHighest;
        return roles;
    });

    LocalSuiteFixture suite;
    {
        // A pinned pair and a few marks on top of the demo inbox.
        localsuite::MailboxStore store(suite.server());
        // The two messages differ in their marks: the first is flagged and plain, the second has
        // two categories and high importance.
        for (int i = 0; i < 2; ++i) {
            localsuite::NewMessage m;
            m.accountId = QStringLiteral("acc-1");
            m.folderId = store.folderOf(QStringLiteral("acc-1"), QStringLiteral("INBOX"));
            m.subject = i ? QStringLiteral("Quarterly planning — agenda")
                          : QStringLiteral("Badge renewal form");
            m.fromName = i ? QStringLiteral("Aminata Diallo") : QStringLiteral("Facilities");
            m.fromAddress = i ? QStringLiteral("aminata@example.test")
                              : QStringLiteral("facilities@example.test");
            m.isPinned = true;
            m.isFlagged = i == 0;
            m.categories = i ? QStringList{QStringLiteral("Work"), QStringLiteral("Urgent")} : QStringList{};
            m.importance = i ? QStringLiteral("HIGH") : QStringLiteral("NORMAL");
            // One day and four days before the real current time, so the date groups they fall
            // under depend on the day of the run.
            m.receivedAt = QDateTime::currentDateTimeUtc().addDays(-1 - 3 * i);
            m.bodyText = QStringLiteral("Please have a look before Thursday; the room is booked from nine.");
            store.insert(m);
        }
        // A message in the trash that is snoozed and scheduled: its menu keeps those two entries.
        localsuite::NewMessage trashed;
        trashed.accountId = QStringLiteral("acc-1");
        trashed.folderId = store.folderOf(QStringLiteral("acc-1"), QStringLiteral("TRASH"));
        trashed.subject = QStringLiteral("Invitation: supplier review");
        trashed.fromName = QStringLiteral("Moussa Ba");
        trashed.fromAddress = QStringLiteral("moussa@example.test");
        trashed.receivedAt = QDateTime::currentDateTimeUtc().addDays(-2);
        // Both moments lie in the future. The trash pass below finds this message again by its
        // snooze date.
        trashed.snoozedUntil = QDateTime::currentDateTimeUtc().addDays(3);
        trashed.scheduledAt = QDateTime::currentDateTimeUtc().addDays(1);
        store.insert(trashed);
        // Run once, after the last insert and before any client loads the folder list.
        store.refreshCounts(QStringLiteral("acc-1"));
    }
    auto http = std::make_shared<kit::HttpClient>(suite.origin());
    http->addInterceptor(kit::StaticHeaderInterceptor::bearer(suite.accessTokenFor()));
    auto api = std::make_shared<MailApiClient>(http);
    auto messages = std::make_shared<MessageRepository>(api);
    auto accounts = std::make_shared<AccountRepository>(api);
    QTemporaryDir dir;
    // The temporary folder is deleted with `dir`, which is therefore declared before the database
    // and the cache store and outlives them.
    const QString folder = dir.path();
    auto db = LocalDatabase::open([folder] { return folder; });
    auto cache = std::make_shared<MailCacheStore>(db);

    // Two themes times three widths, six pictures each: 36 files, plus the offline one at the end.
    for (const QString mode : {QStringLiteral("light"), QStringLiteral("dark")}) {
        // Applied before the widgets are built, so that they start out in the right colours.
        MailTheme::apply(mode == QLatin1String("dark") ? MailTheme::dark() : MailTheme::light());
        for (const int width : {430, 800, 1400}) {
            QWidget host;
            new QVBoxLayout(&host);
            host.layout()->setContentsMargins(0, 0, 0, 0);
            auto *l10n = new L10n(&host);
            // Fixed to English so that the pictures do not vary with the machine's language.
            l10n->setDisplayLanguage(QStringLiteral("en"));
            auto *folders = new FolderListCubit(accounts, std::make_shared<AccountSelectionStore>(), nullptr);
            folders->setParent(&host);
            // Must finish before the inbox id is read from the loaded folders just below.
            wait(folders->load());
            auto *settings = new UserSettingsCubit(accounts);
            settings->setParent(&host);
            MessageListOptions options;
            options.cacheStore = cache;
            const QString inbox = folders->loaded()
                                      ? folders->loaded()->folderByType(QStringLiteral("INBOX"))->id
                                      : QStringLiteral("acc-1-inbox");
            // The view is not handed this cubit; what links the two here is `host`, the parent of
            // both. The cubit is therefore created under it before the view is added.
            auto *cubit = new MessageListCubit(messages, QStringLiteral("acc-1"), inbox, options, &host);
            auto *view = new MessageListView(QStringLiteral("INBOX"), std::nullopt);
            host.layout()->addWidget(view);
            host.resize(width, 900);
            host.show();
            wait(cubit->load());
            settle();
            const QString base = out + QStringLiteral("/list-%1-%2").arg(mode).arg(width);
            view->grab().save(base + QStringLiteral(".png"));

            // The pointer over the fourth row; then scrolled into the older groups.
            view->model()->setHoveredRow(3);
            // The hover is set on the model, so the picture does not depend on where the real
            // pointer is.
            view->grab().save(base + QStringLiteral("-hover.png"));
            withContextMenu(view, 3).save(base + QStringLiteral("-menu-inbox.png"));
            view->model()->setHoveredRow(-1);

            const auto &loaded = std::get<MessageListLoaded>(cubit->state());
            // Selects at most four messages, indexes 2 to 5, fewer in a short list. These are
            // positions in the loaded messages, not rows of the view.
            for (int i = 2; i < 6 && i < loaded.messages.size(); ++i)
                cubit->toggleSelectionAnchored(loaded.messages.at(i).id);
            settle();
            view->grab().save(base + QStringLiteral("-selection.png"));
            // Cleared so that the selection bar is not in the next picture.
            cubit->clearSelection();

            view->rows()->verticalScrollBar()->setValue(view->rows()->verticalScrollBar()->maximum() / 2);
            settle();
            view->grab().save(base + QStringLiteral("-groups.png"));
            host.hide();

            // The trash: no hover buttons, a menu of open, cancel schedule and cancel snooze.
            QWidget trashHost;
            new QVBoxLayout(&trashHost);
            trashHost.layout()->setContentsMargins(0, 0, 0, 0);
            auto *trashL10n = new L10n(&trashHost);
            trashL10n->setDisplayLanguage(QStringLiteral("en"));
            // The folder cubit moves to the trash window, which now owns and deletes it. The
            // settings cubit stays with `host`.
            folders->setParent(&trashHost);
            MessageListOptions trashOptions;
            // No cache store is set here, so the offline picture relies on the inbox loads alone.
            trashOptions.isTrash = true;
            auto *trash = new MessageListCubit(messages, QStringLiteral("acc-1"),
                                               QStringLiteral("acc-1-trash"), trashOptions, &trashHost);
            auto *trashView = new MessageListView(QStringLiteral("TRASH"), std::nullopt);
            trashHost.layout()->addWidget(trashView);
            trashHost.resize(width, 900);
            trashHost.show();
            wait(trash->load());
            settle();
            const auto &trashed = std::get<MessageListLoaded>(trash->state());
            int row = 0;
            // Converts the message's index to a view row with rowOfMessage. Row 0 remains if no
            // message is snoozed.
            for (int i = 0; i < trashed.messages.size(); ++i)
                if (trashed.messages.at(i).snoozedUntil)
                    row = trashView->model()->rowOfMessage(trashed.messages.at(i).id);
            trashView->model()->setHoveredRow(row);
            withContextMenu(trashView, row).save(base + QStringLiteral("-menu-trash.png"));
            trashHost.hide();
        }
    }
    // The offline banner: the first page was cached by the loads above; the server goes away.
    MailTheme::apply(MailTheme::light());
    {
        QWidget host;
        new QVBoxLayout(&host);
        host.layout()->setContentsMargins(0, 0, 0, 0);
        auto *l10n = new L10n(&host);
        l10n->setDisplayLanguage(QStringLiteral("en"));
        MessageListOptions options;
        options.cacheStore = cache;
        // A new cubit holds no messages of its own, so what it shows with the server gone has to
        // come from the shared cache store, under the same account and folder ids.
        auto *cubit = new MessageListCubit(messages, QStringLiteral("acc-1"), QStringLiteral("acc-1-inbox"),
                                           options, &host);
        auto *view = new MessageListView(QStringLiteral("INBOX"), std::nullopt);
        host.layout()->addWidget(view);
        host.resize(430, 700);
        host.show();
        // Stopped after the window is shown but before the load, so that this load is the one that
        // fails to reach the server.
        suite.stop();
        wait(cubit->load());
        settle();
        view->grab().save(out + QStringLiteral("/list-light-430-offline.png"));
    }
    return 0;
}
