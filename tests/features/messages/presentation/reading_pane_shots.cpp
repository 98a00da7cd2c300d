// Screenshots of the reading pane with a demo HTML message and a plain one, in the light and
// dark themes, at 1400 and 800 px wide, against the in-process local server.
//   QT_QPA_PLATFORM=offscreen reading_pane_shots <output folder>
#include "app/theme/mail_theme.h"
#include "features/messages/application/mailbox_fixture.h"
#include "features/messages/presentation/reading/message_detail_view.h"
#include "features/messages/presentation/reading_pane.h"
#include "features/messages/presentation/reading_pane_placeholder.h"
#include "kit/icons.h"
#include "l10n/l10n.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTextStream>
#include <QVBoxLayout>

namespace {

// The body gives the pane a mix to handle: nested tables with a fixed inner width, inline colours,
// dates in the text, a link, a script and an iframe. The image has no src, only a data attribute
// with its address, but keeps its size and alternative text.
QString demoHtml()
{
    return QStringLiteral(
        "<table width=\"100%\" style=\"background:#f3f5f9\"><tr><td align=center>"
        "<table width=560 style=\"background:#ffffff\"><tr><td style=\"padding:20px\">"
        "<h2 style=\"color:#1d3557\">Lettre de l'équipe — printemps</h2>"
        "<img data-velbomail-blocked-src=\"https://cdn.example/banner.png\" width=520 height=120 "
        "alt=\"Bannière\">"
        "<p>Bonjour,</p><p>Notre assemblée générale aura lieu le 12 mars 2031 à 18h30 dans la grande salle. "
        "Les inscriptions restent ouvertes jusqu'au vendredi 7 mars 2031.</p>"
        "<p><a href=\"https://news.example/programme\">Voir le programme</a></p>"
        "<script>alert('never')</script><iframe src=\"https://tracker.example/\"></iframe>"
        "<p style=\"color:#666;font-size:12px\">Vous recevez ce message car vous êtes membre.</p>"
        "</td></tr></table></td></tr></table>");
}

// Runs the event loop until the condition holds or the time is up, then tests it once more so that
// a success in the last round still counts. A condition that is never true turns it into a fixed
// pause during which events are still handled.
bool waitFor(const std::function<bool()> &condition, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return condition();
}

// The L10n is created in the constructor, so it exists before any pane is added, and as a child of
// the window it is destroyed with it.
class EnglishWindow : public QWidget {
public:
    EnglishWindow()
    {
        new L10n([] { return QStringList{QStringLiteral("en")}; }, this);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    kit::Icons::ensureLoaded();
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("shots");
    QDir().mkpath(out);
    // Declared outside the loops because every pane reads from its repository. The windows live in
    // inner scopes and are gone before it.
    MailboxFixture mailbox;

    localsuite::NewMessage html;
    html.subject = QStringLiteral("Lettre de l'équipe — printemps");
    html.fromAddress = QStringLiteral("news@association.example");
    html.fromName = QStringLiteral("Association des membres");
    html.threadId = QStringLiteral("t-news");
    html.importance = QStringLiteral("HIGH");
    html.categories = {QStringLiteral("Newsletter"), QStringLiteral("Events")};
    // Set relative to the current time, so the follow-up lies ahead whenever the program is run.
    html.followUpAt = QDateTime::currentDateTimeUtc().addDays(2);
    html.bodyHtml = demoHtml();
    localsuite::NewRecipient to;
    to.address = QStringLiteral("demo@example.test");
    localsuite::NewRecipient cc;
    cc.type = QStringLiteral("CC");
    cc.address = QStringLiteral("bureau@association.example");
    cc.displayName = QStringLiteral("Bureau");
    html.recipients = {to, cc};
    const QString htmlId = mailbox.insert(html);
    localsuite::NewMessage reply;
    reply.subject = QStringLiteral("Re: Lettre de l'équipe");
    // The same thread id as the newsletter puts both messages in one conversation. The reply gets
    // no shot of its own, so its id is not kept.
    reply.threadId = QStringLiteral("t-news");
    reply.fromAddress = QStringLiteral("alice@example.test");
    mailbox.insert(reply, 20);
    localsuite::NewMessage plain;
    plain.subject = QStringLiteral("Point budget");
    plain.fromAddress = QStringLiteral("alice@example.test");
    plain.fromName = QStringLiteral("Alice Martin");
    // Only the text body is set, which makes this the message without HTML.
    plain.bodyText = QStringLiteral(
        "Bonjour,\n\nPeut-on faire le point sur le budget le 14 mars 2031 à 10h ?\n"
        "Les chiffres sont dans le tableau partagé.\n\nMerci,\nAlice");
    const QString plainId = mailbox.insert(plain, 90);

    QTextStream log(stdout);
    // Each theme is applied before its windows are built. Two widths and two messages give four
    // pane images per theme, plus one placeholder, so a full run writes ten files.
    for (const char *theme : {"light", "dark"}) {
        MailTheme::apply(QString::fromLatin1(theme) == u"dark" ? MailTheme::dark() : MailTheme::light());
        for (int width : {1400, 800}) {
            for (const auto &[name, id] :
                 {std::pair{QStringLiteral("html"), htmlId}, std::pair{QStringLiteral("plain"), plainId}}) {
                // A new window for each shot means no state carries over from the previous one. It
                // is destroyed with its pane at the end of the round.
                EnglishWindow window;
                window.resize(width, 900);
                auto *layout = new QVBoxLayout(&window);
                layout->setContentsMargins(0, 0, 0, 0);
                auto *pane = new ReadingPane(kAccount, id, mailbox.repository, kInbox,
                                             QStringLiteral("INBOX"), &window);
                layout->addWidget(pane);
                window.show();
                // The detail view appears only after events have been processed, so the wait ends
                // as soon as it exists. After ten seconds the run goes on without it.
                waitFor([&] { return pane->detailView() != nullptr; });
                // This pause always lasts the full 1200 ms, giving the view time to lay out and
                // paint its content before the grab.
                waitFor([] { return false; }, 1200);
                // The three strings fill %1 to %3 in one call and the width then fills %4, giving
                // for example reading-html-light-1400.png.
                const QString file = QStringLiteral("%1/reading-%2-%3-%4.png")
                                         .arg(out, name, QLatin1String(theme))
                                         .arg(width);
                window.grab().save(file);
                log << file << "\n";
            }
        }
        // The placeholder takes no message or repository, so it is shot once per theme at one
        // size, after a pause of only 200 ms.
        EnglishWindow window;
        window.resize(800, 600);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(new ReadingPanePlaceholder(&window));
        window.show();
        waitFor([] { return false; }, 200);
        const QString file = QStringLiteral("%1/placeholder-%2.png").arg(out, QLatin1String(theme));
        window.grab().save(file);
        log << file << "\n";
    }
    return 0;
}
