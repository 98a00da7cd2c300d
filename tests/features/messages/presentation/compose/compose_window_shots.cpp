// Pictures of the compose window, for a person to look at (not a test): as a compose tab
// under the ribbon's Message tab, and as a dialog over a window, in light and dark, at the
// width of a wide (1400 px) and a narrow (800 px) window. Usage: compose_window_shots OUT_DIR
#include "app/shell/ribbon/compose_ribbon_tabs.h"
#include "app/theme/mail_theme.h"
#include "features/messages/application/compose_session_controller.h"
#include "features/messages/presentation/compose/compose_panel_stack.h"
#include "features/messages/presentation/compose/compose_window.h"
#include "kit/dialogs/show_app_dialog.h"
#include "kit/start_detached.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QTest>
#include <QVBoxLayout>

namespace {
Q_LOGGING_CATEGORY(lcShots, "ComposeShots")

ComposePrefill sample()
{
    ComposePrefill p;
    // Two addresses in one field, separated by a semicolon, so the pictures show more than one
    // recipient.
    p.to = QStringLiteral("camille.martin@example.test; equipe-projet@example.test");
    p.cc = QStringLiteral("direction@example.test");
    p.subject = QStringLiteral("Compte rendu de la réunion de lundi");
    p.bodyHtml = QStringLiteral("<p>Bonjour à tous,</p><p>Voici le <b>compte rendu</b> de notre réunion.</p>"
                                "<ul><li>Budget validé</li><li>Prochaine étape : maquettes</li></ul>"
                                "<p>-- <br>Jean Dupont</p>");
    return p;
}

// A typed null for the last argument of open(): the pictures are made with no message repository.
std::shared_ptr<MessageRepository> noRepository()
{
    return nullptr;
}

} // namespace

// Makes 12 pictures: for each of two themes and two widths, two of the compose tab and one of the
// dialog.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // With no argument the pictures go to the current directory.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    for (const QString mode : {QStringLiteral("light"), QStringLiteral("dark")}) {
        // Applied before the widgets of this pass are built, so they are created under the right
        // theme.
        MailTheme::apply(mode == QLatin1String("dark") ? MailTheme::dark() : MailTheme::light());
        for (const int width : {1400, 800}) {
            for (const auto kind : {ribbon::ComposeRibbonTab::message, ribbon::ComposeRibbonTab::insert}) {
                // A compose tab: the ribbon's Message (or Insert) tab over the tab's window.
                auto controller = std::make_shared<ComposeSessionController>();
                // Parent of the ribbon tab and the panel stack, which are deleted with it, so each
                // picture starts from new widgets. Being declared after the controller, the window
                // is destroyed first, while this scope still holds the controller.
                QWidget window;
                window.setAutoFillBackground(true);
                window.setBackgroundRole(QPalette::Base);
                auto *column = new QVBoxLayout(&window);
                column->setContentsMargins(0, 0, 0, 0);
                auto *tab = new ribbon::ComposeRibbonTab(kind, controller, &window);
                tab->setFixedHeight(kind == ribbon::ComposeRibbonTab::message ? 48 : 96);
                column->addWidget(tab);
                // The stretch of 1 gives the panel the height that the fixed ribbon leaves.
                column->addWidget(new ComposePanelStack(controller, &window), 1);
                controller->open(QStringLiteral("acc-1"), std::nullopt, sample(), nullptr, noRepository());
                window.resize(width, 760);
                window.show();
                // The ribbon fills once the window has built its editor.
                if (!QTest::qWaitFor([tab] { return tab->editor() != nullptr; }, 5000))
                    qWarning("the compose tab built no editor within 5 s");
                // Having an editor doesn't mean it is laid out and painted; qWait keeps the event
                // loop running so that can happen. After a timeout above, the picture is still
                // taken.
                QTest::qWait(300);
                const QString name = kind == ribbon::ComposeRibbonTab::message
                                         ? QStringLiteral("compose-tab")
                                         : QStringLiteral("compose-tab-insert");
                // The first arg() fills three places at once and the second adds the number,
                // giving for example compose-tab-light-1400.png.
                window.grab().save(QStringLiteral("%1/%2-%3-%4.png").arg(out, name, mode).arg(width));
            }
            {
                // The dialog over a window.
                QWidget window;
                window.setAutoFillBackground(true);
                window.setBackgroundRole(QPalette::Window);
                window.resize(width, 900);
                window.show();
                ComposeRequest request;
                request.accountId = QStringLiteral("acc-1");
                request.prefill = sample();
                // The window and the request are passed as parameters, not captured, because
                // parameters are kept in the coroutine frame while captures die with the temporary
                // lambda at the first suspension.
                kit::startDetached([](QWidget *w, ComposeRequest r)
                                       -> QCoro::Task<> { co_await showComposeDialog(w, r); }(&window,
                                                                                              request),
                                   lcShots());
                // The dialog isn't awaited, so it gets a fixed time with the event loop running to
                // open and paint.
                QTest::qWait(600);
                window.grab().save(QStringLiteral("%1/compose-dialog-%2-%3.png").arg(out, mode).arg(width));
            }
        }
    }
    return 0;
}
