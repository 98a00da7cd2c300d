// Saves pictures of the contacts page (wide, at the drawer's threshold, drawer open) and of the
// contact editor at the widths where its layout changes, in both themes.
#include "app/shell/module_page_frame.h"
#include "app/theme/mail_theme.h"
#include "core/api/mail_api_client.h"
#include "features/account/application/account_selection_store.h"
#include "features/account/application/contacts_cubit.h"
#include "features/account/application/folder_list_cubit.h"
#include "features/account/data/account_repository.h"
#include "features/account/presentation/contact_editor_dialog.h"
#include "features/account/presentation/contacts_list_view.h"
#include "features/account/presentation/contacts_screen.h"
#include "features/messages/data/message_repository.h"
#include "kit/dialogs/motion.h"
#include "kit/http/http_client.h"
#include "kit/http/static_header_interceptor.h"
#include "kit/icons.h"
#include "kit/service_registry.h"
#include "l10n/l10n.h"
#include "support/local_suite_fixture.h"

#include <QApplication>
#include <QDir>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Runs the event loop for 20 turns of 50 ms, about one second, so that replies, layout and
// painting can happen before a grab. It waits for no particular condition: the picture shows the
// state reached by then.
void settle()
{
    for (int i = 0; i < 20; ++i)
        QTest::qWait(50);
}

} // namespace

// A plain program, not a QtTest class: nothing is compared, the pictures are the result. Each
// theme gives three contacts pages, one open drawer at width 839, and two editor sections at two
// widths, so eight pictures per theme and sixteen in all.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The first argument names the output folder, read in the local 8-bit encoding; without it the
    // pictures go to the current folder.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    // QPixmap::save does not create missing folders, so the path has to exist before the first
    // grab. mkpath also succeeds when it is already there.
    QDir().mkpath(out);
    kit::Icons::ensureLoaded();
    // With animations off, a grab does not catch a drawer partway through its move.
    kit::Motion::setAnimationsEnabled(false);
    MailTheme::provideThemeRoles();

    // Declared before the client and the repositories, so the local server is destroyed after
    // these locals.
    LocalSuiteFixture suite;
    auto http = std::make_shared<kit::HttpClient>(suite.origin());
    http->addInterceptor(kit::StaticHeaderInterceptor::bearer(suite.accessTokenFor()));
    auto api = std::make_shared<MailApiClient>(http);
    auto accounts = std::make_shared<AccountRepository>(api);
    auto &registry = kit::ServiceRegistry::instance();
    // The contacts cubit is handed to the screen directly; these two types are supplied through
    // the registry instead. They are registered once, before the loop, and serve every window
    // built in it.
    registry.registerSingleton<MessageRepository>(std::make_shared<MessageRepository>(api));
    // The lambda holds its own share of the account repository. Each call makes a new selection
    // store, so two folder lists do not share a selection.
    registry.registerFactory<FolderListCubit>([accounts] {
        return std::make_shared<FolderListCubit>(accounts, std::make_shared<AccountSelectionStore>(), nullptr);
    });

    for (const QString &mode : {QStringLiteral("light"), QStringLiteral("dark")}) {
        MailTheme::apply(mode == QLatin1String("dark") ? MailTheme::dark() : MailTheme::light());
        // 1400 is plainly wide; 840 and 839 are the two sides of the threshold, the last inline
        // width and the first one with a drawer.
        for (const int width : {1400, 840, 839}) {
            // A new window for each width. It is on the stack and owns the widgets below it, so
            // everything is gone before the next turn.
            QWidget window;
            auto *l10n = new L10n(&window);
            // A fixed language keeps the texts in the pictures independent of the machine's
            // locale.
            l10n->setDisplayLanguage(QStringLiteral("en"));
            auto *column = new QVBoxLayout(&window);
            column->setContentsMargins(0, 0, 0, 0);
            auto *frame = new ModulePageFrame(ModuleRailTarget::contacts, nullptr, &window);
            ContactsScreen::Hooks hooks;
            // The hooks keep the raw frame pointer, so the frame is built before the screen. Both
            // are then children of the same window and go away with it.
            hooks.isNarrow = [frame] { return frame->isNarrow(); };
            hooks.openDrawer = [frame] { frame->openDrawer(); };
            hooks.closeDrawer = [frame] { frame->closeDrawer(); };
            auto *screen = new ContactsScreen(std::make_shared<ContactsCubit>(accounts), hooks);
            frame->setParts({.top = screen->topBar(),
                             .side = screen->sidebar(),
                             .sideWidth = 260,
                             .content = screen,
                             .drawerButton = false});
            column->addWidget(frame);
            window.resize(width, 820);
            window.show();
            settle();
            screen->list()->setFocus();
            // Index 1 must be ContactsLoaded in the state variant, otherwise std::get throws, and
            // first() needs at least one contact. In any other state nothing is selected. The
            // settle() above gives the load time to finish.
            screen->select(screen->cubit()->state().index() == 1 ? std::optional(
                               std::get<ContactsLoaded>(screen->cubit()->state()).contacts.first().id)
                                                                 : std::nullopt);
            settle();
            // For the dark theme at 839 this is "-dark-839.png", giving contacts-dark-839.png and
            // contacts-drawer-dark-839.png.
            const QString suffix = QStringLiteral("-%1-%2.png").arg(mode).arg(width);
            window.grab().save(out + QStringLiteral("/contacts") + suffix);
            if (frame->isNarrow()) {
                frame->openDrawer();
                settle();
                window.grab().save(out + QStringLiteral("/contacts-drawer") + suffix);
                frame->closeDrawer();
            }
        }
        for (const int width : {832, 831}) {
            QWidget window;
            auto *l10n = new L10n(&window);
            l10n->setDisplayLanguage(QStringLiteral("en"));
            window.resize(width, 800);
            Contact c;
            c.id = QStringLiteral("c1");
            c.emailAddress = kit::OutsideText(QStringLiteral("camille.durand@example.test"));
            c.displayName = kit::OutsideText(QStringLiteral("Camille Durand"));
            c.company = kit::OutsideText(QStringLiteral("Durand & Fils"));
            c.birthday = QDate(1985, 7, 4);
            auto *dialog = new ContactEditorDialog(c, &window);
            dialog->setWindowWidth(width);
            // Leaves 16 pixels on each side until the dialog reaches 800: a window of 832 gives
            // exactly 800, one of 831 gives 799. The height is 800 - 32 = 768, capped at 758.
            dialog->setGeometry(16, 16, std::min(width - 32, 800), std::min(800 - 32, 758));
            window.show();
            settle();
            const QString suffix = QStringLiteral("-%1-%2.png").arg(mode).arg(width);
            window.grab().save(out + QStringLiteral("/editor") + suffix);
            // The same dialog is switched to its other section, so the second picture differs from
            // the first only by that section.
            dialog->setSection(ContactSection::autre);
            settle();
            window.grab().save(out + QStringLiteral("/editor-other") + suffix);
        }
    }
    return 0;
}
