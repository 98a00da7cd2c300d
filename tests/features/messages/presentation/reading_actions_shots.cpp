// Pictures of the reading pane's actions for a person to look at (not a test): the action
// row and attachments strip, the more, snooze and move menus, the follow-up dialog, the
// cheat sheet, the sweep and source dialogs; light and dark, 1400 and 800 px wide.
//   QT_QPA_PLATFORM=offscreen reading_actions_shots <output folder>
#include "app/theme/mail_theme.h"
#include "features/account/application/account_selection_store.h"
#include "features/account/application/folder_list_cubit.h"
#include "features/account/data/account_repository.h"
#include "features/messages/application/mailbox_fixture.h"
#include "features/messages/presentation/reading/message_detail_view.h"
#include "features/messages/presentation/reading/message_source_dialog.h"
#include "features/messages/presentation/reading/reading_shortcuts.h"
#include "features/messages/presentation/reading/sweep_dialog.h"
#include "features/messages/presentation/reading_pane.h"
#include "kit/dialogs/app_dialog_route.h"
#include "kit/icons.h"
#include "l10n/l10n.h"

#include <QAction>
#include <QApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QPainter>
#include <QTextStream>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Keeps events running for the whole time even when none are pending, so that timers, animations
// and replies can finish before a picture. It checks no condition, so the durations in main() are
// plain settling times.
void pump(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Stops as soon as the condition holds, or after the limit. The condition is tested once more at
// the end, so the result is its latest value and not merely whether time ran out.
bool waitFor(const std::function<bool()> &condition, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return condition();
}

// The window with `menu` drawn where it would open under its button.
QImage withMenu(QWidget *window, QToolButton *button)
{
    // The menu is drawn rather than opened: a popup is a window of its own, and window->grab()
    // would leave it out of the picture.
    QMenu *menu = button->menu();
    // A menu not yet shown may have neither its final style nor its size, and grab() would paint
    // it that way.
    menu->ensurePolished();
    menu->adjustSize();
    QImage shot = window->grab().toImage();
    const QPixmap list = menu->grab();
    QPoint at = button->mapTo(window, QPoint(0, button->height()));
    // Keeps the menu 4 pixels inside the right edge. In an 800 pixel window a menu 220 wide starts
    // at 576 at the latest, even if its button stands further right.
    at.setX(qMin(at.x(), window->width() - list.width() - 4));
    QPainter painter(&shot);
    painter.drawPixmap(at, list);
    painter.setPen(window->palette().color(QPalette::Mid));
    // drawRect with a one pixel pen covers one pixel more than the rectangle's size, so a 220 by
    // 100 menu is outlined as 219 by 99 and the frame stays on its outer pixels.
    painter.drawRect(QRect(at, list.size()).adjusted(0, 0, -1, -1));
    return shot;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    kit::Icons::ensureLoaded();
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("shots");
    QDir().mkpath(out);
    // Lives outside the loops: the same mailbox and message serve all four windows, and it
    // outlasts each of them.
    MailboxFixture mailbox;

    localsuite::NewMessage message;
    message.subject = QStringLiteral("Re: Offre n°12 / 2025");
    message.fromAddress = QStringLiteral("bob@fournisseur.example");
    message.fromName = QStringLiteral("Bob Durand");
    message.bodyText = QStringLiteral("Bonjour,\n\nVoici l'offre révisée et le bon de commande.\n\nBob");
    message.categories = {QStringLiteral("Achats")};
    localsuite::NewRecipient to;
    to.address = QStringLiteral("demo@example.test");
    localsuite::NewRecipient cc;
    cc.type = QStringLiteral("CC");
    cc.address = QStringLiteral("compta@example.test");
    cc.displayName = QStringLiteral("Comptabilité");
    message.recipients = {to, cc};
    // The contents are filler bytes; what the strip needs is a name, a type and a size, here
    // 48000, 12000 and 230000 bytes.
    message.attachments = {{QStringLiteral("offre-12-2025.pdf"), QStringLiteral("application/pdf"),
                            QByteArray(48000, 'x'), -1},
                           {QStringLiteral("bon de commande.xlsx"),
                            QStringLiteral("application/vnd.ms-excel"), QByteArray(12000, 'x'), -1},
                           {QStringLiteral("plan.png"), QStringLiteral("image/png"), QByteArray(230000, 'x'),
                            -1}};
    const QString id = mailbox.insert(message);

    QTextStream log(stdout);
    // The name carries theme and width, as in shots/actions-row-light-1400.png, so no picture
    // overwrites another. The path is also printed for whoever runs the program.
    const auto save = [&](const QImage &image, const QString &name) {
        const QString file = out + u'/' + name + QStringLiteral(".png");
        image.save(file);
        log << file << "\n";
    };
    for (const char *themeName : {"light", "dark"}) {
        const QString theme = QString::fromLatin1(themeName);
        // Applied before the window is built, so its widgets are created under the theme they are
        // pictured in.
        MailTheme::apply(theme == u"dark" ? MailTheme::dark() : MailTheme::light());
        for (int width : {1400, 800}) {
            const QString tag = theme + u'-' + QString::number(width);
            // Made anew for each theme and width and destroyed at the end of the pass, together
            // with its children: translations, folder cubit and pane.
            QWidget window;
            new L10n([] { return QStringList{QStringLiteral("en")}; }, &window);
            window.resize(width, 860);
            auto accounts = std::make_shared<AccountRepository>(apiClientFor(*mailbox.suite));
            auto *folders = new FolderListCubit(accounts, std::make_shared<AccountSelectionStore>(), nullptr);
            folders->setParent(&window);
            // The folder list is loaded before the pane exists, so the move menu does not depend
            // on a reply still on its way.
            QCoro::waitFor(folders->load());
            auto *layout = new QVBoxLayout(&window);
            layout->setContentsMargins(0, 0, 0, 0);
            auto *pane = new ReadingPane(kAccount, id, mailbox.repository, kInbox, QStringLiteral("INBOX"),
                                         &window);
            layout->addWidget(pane);
            window.show();
            // The detail view appears before its strip, so both are tested, in this order, to
            // avoid a null pointer. The strip tells that the message and its attachments have
            // arrived.
            waitFor([&] { return pane->detailView() && pane->detailView()->attachmentsStrip(); });
            pump(800);
            MessageDetailView *view = pane->detailView();
            save(window.grab().toImage(), QStringLiteral("actions-row-") + tag);
            for (const char *button : {"readingMoreMenu", "readingSnoozeButton", "readingMoveButton"}) {
                auto *tool = view->findChild<QToolButton *>(QString::fromLatin1(button));
                // A button that is missing or has no menu gives no picture, and the run goes on.
                if (tool && tool->menu())
                    save(withMenu(&window, tool),
                         QStringLiteral("menu-%1-%2").arg(QString::fromLatin1(button), tag));
            }
            view->findChild<QAction *>(QStringLiteral("followup"))->trigger();
            pump(500);
            save(window.grab().toImage(), QStringLiteral("follow-up-") + tag);
            // The dialog is found among the window's children, which is also why it shows in the
            // window's own picture. It must be gone before the next one opens, or the two would
            // overlap.
            if (auto *route = window.findChild<kit::AppDialogRoute *>())
                route->close();
            // The follow-up was started by an action that returns no task, so a pause stands in
            // for the wait used with the dialogs below.
            pump(400);

            // The task ends when the dialog closes, so it is kept while the picture is taken.
            // Waiting for it before close() would block, as nobody is there to dismiss the dialog.
            auto cheat = showReadingCheatSheet(&window, QStringLiteral("outlook"));
            pump(500);
            save(window.grab().toImage(), QStringLiteral("cheat-sheet-") + tag);
            if (auto *route = window.findChild<kit::AppDialogRoute *>())
                route->close();
            QCoro::waitFor(std::move(cheat));

            SweepRequest sweep;
            sweep.accountId = kAccount;
            sweep.folderId = kInbox;
            sweep.folderName = QStringLiteral("Inbox");
            // The sender of the message inserted above, so the dialog speaks of an address that
            // exists in the mailbox. It is closed without being confirmed, which leaves the
            // mailbox as it was for the next window.
            sweep.senderAddress = kit::OutsideText(message.fromAddress);
            sweep.repository = mailbox.repository;
            auto sweeping = showSweepDialog(&window, sweep);
            pump(500);
            save(window.grab().toImage(), QStringLiteral("sweep-") + tag);
            if (auto *route = window.findChild<kit::AppDialogRoute *>())
                route->close();
            QCoro::waitFor(std::move(sweeping));

            auto source = showMessageSource(&window, kAccount, id, mailbox.repository, message.subject);
            // Longer than for the other dialogs, since the source has to be fetched through the
            // repository before there is text to show.
            pump(900);
            save(window.grab().toImage(), QStringLiteral("source-") + tag);
            if (auto *route = window.findChild<kit::AppDialogRoute *>())
                route->close();
            // Lets the task finish while its parent window still exists; the window is destroyed
            // right after this line.
            QCoro::waitFor(std::move(source));
        }
    }
    return 0;
}
