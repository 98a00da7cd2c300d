// Saves pictures of the search results, the advanced search dialog, the immersive reader, the
// welcome screen and the add-account page, for a person to look at (not a test):
//   message_pages_shots <output folder>
// Light and dark, a wide (1400 px) and a narrow (800 px) window.
#include "support/local_suite_fixture.h"

#include "app/theme/mail_theme.h"
#include "core/api/mail_api_client.h"
#include "features/account/application/account_selection_store.h"
#include "features/account/application/folder_list_cubit.h"
#include "features/account/data/account_repository.h"
#include "features/account/presentation/add_account_screen.h"
#include "features/account/presentation/welcome_screen.h"
#include "features/messages/application/search_cubit.h"
#include "features/messages/data/message_repository.h"
#include "features/messages/presentation/immersive/immersive_reader_page.h"
#include "features/messages/presentation/search/advanced_search_dialog.h"
#include "features/messages/presentation/search_results_view.h"
#include "kit/dialogs/motion.h"
#include "kit/http/http_client.h"
#include "kit/http/static_header_interceptor.h"
#include "kit/icons.h"
#include "l10n/l10n.h"
#include "localsuite/mailbox_store.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Renders five mail screens into PNG files, with a local server supplying the data. main() fills
// one mailbox, builds one HTTP client with the repositories on top of it, and uses them for every
// picture. For each of two themes and two widths it opens a new Window per screen, lets the event
// loop run, and grabs the widget, which makes 20 pictures in a full run. The theme is applied
// before the windows of its round are built, and each window is destroyed at the end of its block,
// before the next one opens.
void settle()
{
    // Ten rounds of 20 ms, about 200 ms in all, give layouts, repaints and queued events several
    // turns of the event loop before a picture is taken.
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(20);
    }
}

// A host for one picture, with no margins so that a page added to the layout reaches the edges.
// Meant to live on the stack: leaving the block deletes the widget and the children it owns.
struct Window {
    QWidget widget;
    explicit Window(int width)
    {
        // Constructing the layout with the widget installs it there, and the widget then owns it,
        // so no pointer is kept.
        new QVBoxLayout(&widget);
        widget.layout()->setContentsMargins(0, 0, 0, 0);
        auto *l10n = new L10n(&widget);
        l10n->setDisplayLanguage(QStringLiteral("en"));
        widget.setAutoFillBackground(true);
        widget.resize(width, 820);
    }
};

MessageDetail sampleMessage()
{
    MessageDetail m;
    m.id = QStringLiteral("m-shot");
    m.subject = kit::OutsideText(QStringLiteral("Quarterly planning — agenda and room"));
    m.fromName = kit::OutsideText(QStringLiteral("Aminata Diallo"));
    m.fromAddress = kit::OutsideText(QStringLiteral("aminata@example.test"));
    m.bodyType = QStringLiteral("text/html");
    m.bodyHtml = QStringLiteral(
        "<p>Hello team,</p><p>Here is the agenda for Thursday. We start at nine in the large room; "
        "coffee is served from half past eight.</p><ul><li>Results of the quarter</li>"
        "<li>Hiring plan</li><li>Questions</li></ul><p>See you there,<br>Aminata</p>");
    return m;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Without an argument the pictures go to the current folder.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    kit::Icons::ensureLoaded();
    // Switched off before any window opens, so that a grab does not catch a transition halfway.
    kit::Motion::setAnimationsEnabled(false);
    MailTheme::provideThemeRoles();

    // Lives until the end of main(), as the client built below sends its requests to this server.
    LocalSuiteFixture suite;
    {
        // The store serves only to fill the mailbox; its block ends before the client is created.
        localsuite::MailboxStore store(suite.server());
        for (int i = 0; i < 55; ++i) {
            localsuite::NewMessage m;
            m.accountId = QStringLiteral("acc-1");
            m.folderId = store.folderOf(QStringLiteral("acc-1"), QStringLiteral("INBOX"));
            // Each subject contains "Budget", the word the results view searches for below.
            m.subject = QStringLiteral("Budget review %1 — figures for the board").arg(i + 1);
            m.fromName = i % 2 ? QStringLiteral("Aminata Diallo") : QStringLiteral("Moussa Sarr");
            m.fromAddress = i % 2 ? QStringLiteral("aminata@example.test")
                                  : QStringLiteral("moussa@example.test");
            // Every third message, starting with the first, is unread: 19 of the 55. Only the
            // second one is flagged, so the list shows both states.
            m.isRead = i % 3 != 0;
            m.isFlagged = i == 1;
            // Messages lie seven hours apart: the first is 7 hours old and the last 55 * 7 = 385
            // hours, about 16 days. The times count back from now, so the dates shown change from
            // run to run.
            m.receivedAt = QDateTime::currentDateTimeUtc().addSecs(-3600 * (i + 1) * 7);
            m.bodyText = QStringLiteral(
                "The budget figures are attached; please check the totals before Friday.");
            store.insert(m);
        }
        // Called after the loop, once all the messages have been inserted.
        store.refreshCounts(QStringLiteral("acc-1"));
    }
    auto http = std::make_shared<kit::HttpClient>(suite.origin());
    http->addInterceptor(kit::StaticHeaderInterceptor::bearer(suite.accessTokenFor()));
    auto api = std::make_shared<MailApiClient>(http);
    auto messages = std::make_shared<MessageRepository>(api);
    auto accounts = std::make_shared<AccountRepository>(api);

    for (const QString &mode : {QStringLiteral("light"), QStringLiteral("dark")}) {
        MailTheme::apply(mode == QLatin1String("dark") ? MailTheme::dark() : MailTheme::light());
        for (const int width : {1400, 800}) {
            // Gives for example "-dark-800.png", so that the search picture is saved as
            // search-results-dark-800.png and no two rounds write the same file.
            const QString suffix = QStringLiteral("-%1-%2.png").arg(mode).arg(width);
            {
                Window w(width);
                auto *folders = new FolderListCubit(accounts, std::make_shared<AccountSelectionStore>(),
                                                    nullptr);
                // The window takes ownership of the cubit, which is created without a parent.
                folders->setParent(&w.widget);
                // Runs the event loop until the folders are loaded, so the view is built only
                // after that.
                QCoro::waitFor(folders->load());
                auto *view = new SearchResultsView(QStringLiteral("budget"), QStringLiteral("acc-1"),
                                                   std::nullopt, messages, QStringLiteral("INBOX"),
                                                   std::nullopt);
                w.widget.layout()->addWidget(view);
                w.widget.show();
                (void)QTest::qWaitFor(
                    [view] { return std::holds_alternative<SearchLoaded>(view->cubit()->state()); }, 5000);
                // The wait above gives up after 5 seconds and its result is dropped, so the
                // picture then shows whatever state the search has reached.
                settle();
                w.widget.grab().save(out + QStringLiteral("/search-results") + suffix);
            }
            {
                Window w(width);
                w.widget.show();
                settle();
                // Returns while the dialog is still open, which lets the code below fill it in and
                // take the picture before it is closed.
                auto result = showAdvancedSearchDialog(&w.widget, QStringLiteral("\"board meeting\""));
                settle();
                // The dialog is found as a child of the window, since the call above does not hand
                // it out directly. If there is none, the picture is taken without it.
                if (auto *dialog = w.widget.findChild<AdvancedSearchDialog *>()) {
                    dialog->findChild<QLineEdit *>(QStringLiteral("advSearchFrom"))
                        ->setText(QStringLiteral("Aminata Diallo"));
                    dialog->findChild<QCheckBox *>(QStringLiteral("advSearchAttachment"))->setChecked(true);
                    dialog->setReceivedAfter(QDate(2025, 3, 5));
                }
                settle();
                w.widget.grab().save(out + QStringLiteral("/advanced-search") + suffix);
                // Cancels the dialog as its own button would, and the settling that follows lets
                // the closing run while the window still exists.
                if (auto *dialog = w.widget.findChild<AdvancedSearchDialog *>())
                    Q_EMIT dialog->cancelled();
                settle();
            }
            {
                Window w(width);
                w.widget.show();
                // Not added to the layout: the page places itself over the window, so the window
                // is shown at its size first.
                ImmersiveReaderPage::open(&w.widget, sampleMessage());
                settle();
                w.widget.grab().save(out + QStringLiteral("/immersive-reader") + suffix);
            }
            {
                Window w(width);
                w.widget.layout()->addWidget(new WelcomeScreen({}, {}));
                w.widget.show();
                settle();
                w.widget.grab().save(out + QStringLiteral("/welcome") + suffix);
            }
            {
                Window w(width);
                // Kept in a variable so that the provider can be handed to it after the screen is
                // shown.
                auto cubit = std::make_shared<AddAccountCubit>(accounts);
                w.widget.layout()->addWidget(new AddAccountScreen(nullptr, std::nullopt, cubit));
                w.widget.show();
                DiscoveredProvider p;
                p.emailAddress = QStringLiteral("jo@corp.test");
                p.imapHost = QStringLiteral("imap.corp.test");
                p.imapPort = 993;
                p.pop3Host = QStringLiteral("pop.corp.test");
                // Supplies ready-made server details in place of a lookup, and settle() then gives
                // the screen time to follow the new state.
                cubit->useProvider(p);
                settle();
                w.widget.grab().save(out + QStringLiteral("/add-account-server") + suffix);
            }
        }
    }
    return 0;
}
