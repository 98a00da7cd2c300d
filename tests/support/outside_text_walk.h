// What a screen hands to painting and to accessibility, walked for outside text that slipped
// through as it came: a bidirectional control (or text laid out right to left where no
// right-to-left letter was sent), markup rendered as rich text, a value drawn whole where it
// is long. Any test that fills a screen with hostile values can walk it.
//
// Walked under `root`: the texts its widgets paint (the widget drawn into a recording device,
// so a delegate's row text counts as much as a label's), labels' texts and text formats, line
// edits' texts, menu entries (a lone "&" there makes a shortcut mark), visible item views'
// DisplayRole, ToolTipRole and AccessibleTextRole data, tooltips, window titles and the
// accessibility tree's names and descriptions. A CR in a text shown on one line is a finding too.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class QWidget;

namespace outside_text {

// What the walk looks for. `markupMarker` starts the markup in the hostile values (e.g. "Zq"
// in "Zq<b>x</b><img src=...>"): painted after it, anything but the "<" itself (or an
// ellipsis) means the markup was rendered.
struct Probe {
    QString markupMarker = QStringLiteral("Zq");
    // A painted run or a label's text longer than this was not elided.
    int longestShownChars = 5000;
};

// One line per finding: what was wrong, where (the widget's class and object name, the
// view's row) and the start of the text.
QStringList walk(QWidget *root, const Probe &probe = {});
// walk() over every visible top-level window.
QStringList walkAllWindows(const Probe &probe = {});

// The texts `widget` and its children paint, each run of text once, in painting order.
struct PaintedRun {
    QString text;
    bool rightToLeft = false;
    QString painter; // the painting widget's class and object name, where known
};
QList<PaintedRun> paintedRuns(QWidget *widget);

// True for U+202A..U+202E and U+2066..U+2069.
bool hasBidiControl(const QString &text);

// The longest the event loop goes without answering while it lives: a timer ticks every
// 10 ms and the longest wait between two ticks is kept.
class LoopWatch : public QObject {
public:
    LoopWatch();
    qint64 longestMs() const;
    void restart();
    // Runs `work` (a test's own look at the window) without counting its time as a stall.
    template<class Work>
    void unwatched(Work work)
    {
        longest_ = qMax(longest_, clock_.elapsed() - last_);
        work();
        last_ = clock_.elapsed();
    }

private:
    QElapsedTimer clock_;
    QTimer timer_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

} // namespace outside_text
