// Screenshots of the files page (light and dark) against the in-process local server, with a
// report of every visible text that does not fit its widget.
// Run: files_shots <folder>
#include "app/theme/mail_theme.h"
#include "features/files/data/files_repository.h"
#include "features/files/presentation/files_screen.h"
#include "features/files/presentation/files_views.h"
#include "kit/icons.h"
#include "support/api_client_for.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextStream>
#include <QVBoxLayout>

namespace {

// Pumps the event loop until the condition holds or the time runs out. The condition is tested
// once more at the end, so one that came true during the last pass still counts; it must be cheap
// and free of side effects. Given a condition that is never true, it serves as a fixed pause in
// which layout, painting and replies go on.
bool waitFor(const std::function<bool()> &condition, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return condition();
}

// Visible labels, buttons and fields whose one-line text is wider or taller than their
// contents; word-wrapped labels and elided texts fit by design.
QStringList cutTexts(QWidget *root)
{
    // The order of the filters matters: hidden or zero-width widgets go first, then a text is
    // picked by widget kind, and a kind not listed keeps an empty text and drops out.
    QStringList cut;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(root) || w->width() <= 0)
            continue;
        QString text;
        if (auto *l = qobject_cast<QLabel *>(w)) {
            if (l->wordWrap() || !l->pixmap().isNull())
                continue;
            text = l->text();
        } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            text = b->text();
        } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
            // An empty field shows its placeholder, so that is the text which has to fit.
            text = e->text().isEmpty() ? e->placeholderText() : e->text();
        }
        if (text.isEmpty() || text.contains(QChar(0x2026)))
            continue;
        const QFontMetrics m(w->font());
        const QRect inside = w->contentsRect();
        // An icon takes its own width plus 4 px of gap: a 60 px text beside a 16 px icon needs 80
        // px.
        int extra = 0;
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            extra = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
        if (m.horizontalAdvance(text) + extra > inside.width() || m.height() > inside.height())
            cut << QStringLiteral("%1 \"%2\" (%3 in %4x%5)")
                       .arg(w->objectName(), text)
                       .arg(m.horizontalAdvance(text) + extra)
                       .arg(inside.width())
                       .arg(inside.height());
    }
    return cut;
}

} // namespace

int main(int argc, char **argv)
{
    // The application object comes first because widgets, fonts and pixmaps need it.
    QApplication app(argc, argv);
    kit::Icons::ensureLoaded();
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("shots");
    QDir().mkpath(out);
    LocalSuiteFixture suite;
    auto api = apiClientFor(suite);
    QTextStream log(stdout);
    int cutCount = 0;
    // Lets the window settle for 400 ms before grabbing it, then measures the texts at the same
    // size as the picture.
    const auto shoot = [&](QWidget &window, const QString &name) {
        waitFor([] { return false; }, 400);
        const QString file = QStringLiteral("%1/%2.png").arg(out, name);
        window.grab().save(file);
        log << file << "\n";
        for (const QString &c : cutTexts(&window)) {
            log << "  cut: " << c << "\n";
            ++cutCount;
        }
    };
    for (const char *theme : {"light", "dark"}) {
        const QString t = QString::fromLatin1(theme);
        MailTheme::apply(t == u"dark" ? MailTheme::dark() : MailTheme::light());
        // Builds the page anew at this width. The window owns the screen through its Qt parent, so
        // the raw pointer in the pair is good for as long as the caller keeps the window.
        const auto open = [&](int width) {
            auto window = std::make_unique<QWidget>();
            window->resize(width, 760);
            auto *layout = new QVBoxLayout(window.get());
            layout->setContentsMargins(0, 0, 0, 0);
            auto *screen = new FilesScreen(std::make_shared<FilesCubit>(
                                               std::make_shared<FilesRepository>(api)),
                                           {}, window.get());
            layout->addWidget(screen);
            window->show();
            // The result is not checked: after the ten-second limit the shot is taken of whatever
            // is there.
            waitFor([screen] { return screen->findChild<FilesHomeView *>() != nullptr; });
            return std::pair{std::move(window), screen};
        };
        // The home with its filter bar given 700 and 699 px.
        for (int bar : {700, 699}) {
            auto [window, screen] = open(1100);
            auto *filter = screen->findChild<QWidget *>(QStringLiteral("filesFilterBar"));
            // The bar's width follows from the layout, so the window is corrected by the
            // difference and measured again, six times at most. A bar of 760 px in a window of
            // 1100 px, aiming at 700, gives a window of 1040 px.
            for (int i = 0; i < 6 && filter && filter->width() != bar; ++i) {
                window->resize(window->width() + bar - filter->width(), 760);
                waitFor([] { return false; }, 100);
            }
            shoot(*window, QStringLiteral("home-bar%1-%2").arg(bar).arg(t));
        }
        for (int width : {1400, 800}) {
            auto opened = open(width);
            QWidget *window = opened.first.get();
            FilesScreen *screen = opened.second;
            shoot(*window, QStringLiteral("home-%1-%2").arg(width).arg(t));
            for (FilesSection s :
                 {FilesSection::mesFichiers, FilesSection::partage, FilesSection::corbeille,
                  FilesSection::personnes, FilesSection::media, FilesSection::bibliotheques}) {
                screen->chooseSection(s);
                // Waits for the loaded state so that the shot shows the section's content.
                waitFor([screen] { return std::holds_alternative<FilesLoaded>(screen->cubit()->state()); });
                shoot(*window, QStringLiteral("%1-%2-%3").arg(files_section::name(s)).arg(width).arg(t));
            }
        }
        {
            auto [window, screen] = open(839);
            screen->openDrawer();
            shoot(*window, QStringLiteral("drawer-839-%1").arg(t));
        }
    }
    log << cutCount << " cut texts\n";
    // Cut texts are reported and do not change the exit code. A full run writes 17 pictures per
    // theme, 34 in all.
    return 0;
}
