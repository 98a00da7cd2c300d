// Times the paint of a combo box and of an open menu holding 4,000 entries (a folder picker, a
// move-to menu of a large account) with the program's application-wide event filters installed
// (the rules for outside text, the fields' start, the theme's palette follower, the catalogue's
// language watch) and without any, alternately in the same run, so that the filters' share of a
// paint shows on its own.
//   QT_QPA_PLATFORM=offscreen bench_untrusted_text [entries] [paints]
#include "app/theme/mail_theme.h"
#include "bench_measure.h"
#include "kit/line_edit_start.h"
#include "kit/safe_html/untrusted_text.h"
#include "kit/safe_html/untrusted_text_filter.h"
#include "l10n/l10n.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMenu>
#include <QTextStream>

#include <vector>

namespace {

// The application's own filters, found as its children once installed; taken off and put back
// between rounds.
class AppFilters {
public:
    AppFilters()
    {
        kit::UntrustedTextFilter::install();
        kit::LineEditStart::install();
        MailTheme::apply(MailTheme::light());
        new L10n(qApp);
        for (QObject *child : qApp->children())
            filters_.push_back(child);
    }

    void setInstalled(bool on)
    {
        for (QObject *filter : filters_) {
            qApp->removeEventFilter(filter);
            if (on)
                qApp->installEventFilter(filter);
        }
    }

private:
    std::vector<QObject *> filters_;
};

QString entryName(int i)
{
    // Names as a server sends them, cleaned where they enter as the views do.
    QString name = QStringLiteral("Projects/Client %1/Correspondence").arg(i);
    if (i % 10 == 0)
        name.prepend(QChar(0x202E));
    return name;
}

// The median time, in µs, of one synchronous paint of `widget`.
double paintMicros(QWidget *widget, int paints)
{
    std::vector<double> us;
    us.reserve(paints);
    for (int i = 0; i < paints; ++i) {
        QElapsedTimer t;
        t.start();
        widget->repaint();
        us.push_back(double(t.nsecsElapsed()) / 1e3);
    }
    return bench::median(std::move(us));
}

struct Figures {
    double with = 0;
    double without = 0;
};

// Rounds alternate with and without the filters; each side keeps its best round's median, so
// that a round slowed by the machine's other work does not decide.
Figures measure(AppFilters &filters, QWidget *widget, int paints)
{
    Figures best{1e12, 1e12};
    for (int round = 0; round < 6; ++round) {
        const bool on = round % 2 == 0;
        filters.setInstalled(on);
        const double us = paintMicros(widget, paints);
        double &side = on ? best.with : best.without;
        side = std::min(side, us);
    }
    filters.setInstalled(true);
    return best;
}

void report(QTextStream &out, const char *name, const Figures &f)
{
    out << name << ": " << QString::number(f.with, 'f', 1) << " µs, without filters "
        << QString::number(f.without, 'f', 1) << " µs, ratio " << QString::number(f.with / f.without, 'f', 2)
        << "\n";
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int entries = args.size() > 1 ? args.at(1).toInt() : 4000;
    const int paints = args.size() > 2 ? args.at(2).toInt() : 200;
    AppFilters filters;

    QComboBox box;
    for (int i = 0; i < entries; ++i)
        box.addItem(kit::withoutBidiControls(entryName(i)), i);
    box.resize(320, 36);
    box.show();
    QApplication::processEvents();

    QMenu menu;
    for (int i = 0; i < entries; ++i)
        kit::addOutsideEntry(&menu, entryName(i));
    menu.popup(QPoint(0, 0));
    QApplication::processEvents();

    QTextStream out(stdout);
    out << entries << " entries, median of " << paints << " paints, best of 3 rounds each way\n";
    const QString label = QStringLiteral("-%1").arg(entries);
    report(out, qPrintable(QStringLiteral("combo") + label), measure(filters, &box, paints));
    report(out, qPrintable(QStringLiteral("menu") + label), measure(filters, &menu, paints));
    return 0;
}
