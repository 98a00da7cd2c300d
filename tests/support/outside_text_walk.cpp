/*
 * Checks a live widget tree for outside text that reached the screen or the accessibility tree
 * unchanged, and times event-loop stalls. walk() hands the root to one Walker: widgets() reads the
 * properties of each visible widget, then paints that widget into a RecordingDevice, whose
 * RecordingEngine keeps text runs instead of pixels; accessibility() then reads names and
 * descriptions. Both passes report through add(), so a repeated finding appears once, in the order
 * first met. LoopWatch stands apart from the walk and only measures the gaps between timer ticks.
 */
#include "support/outside_text_walk.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QScreen>
#include <QSet>
#include <QTabBar>
#include <QTextDocument>
#include <QTextItem>

#include <algorithm>

namespace outside_text {

namespace {

// Keeps the text runs a painter hands over and draws nothing.
class RecordingEngine : public QPaintEngine {
public:
    // Claiming all features gives QPainter no cause to emulate a missing one, which could turn
    // text into other drawing.
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    // A false here would leave the painter inactive, and no run would be recorded.
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override {}
    void drawRects(const QRectF *, int) override {}
    void drawRects(const QRect *, int) override {}
    void drawLines(const QLineF *, int) override {}
    void drawLines(const QLine *, int) override {}
    void drawEllipse(const QRectF &) override {}
    void drawEllipse(const QRect &) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPoints(const QPointF *, int) override {}
    void drawPoints(const QPoint *, int) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF &, const QTextItem &item) override
    {
        // Keeps the characters before they become shapes, with the direction the layout gave this
        // run.
        runs.append({item.text(), item.renderFlags().testFlag(QTextItem::RightToLeft), painter});
    }
    Type type() const override { return QPaintEngine::User; }

    QList<PaintedRun> runs;
    // Set before rendering and copied into each run, since the engine is not told which widget is
    // painting.
    QString painter;
};

class RecordingDevice : public QPaintDevice {
public:
    explicit RecordingDevice(QSize size) : size_(size) {}
    ~RecordingDevice() override = default;
    QPaintEngine *paintEngine() const override { return &engine; }

    // Mutable because paintEngine() is const yet returns a pointer the painter writes through. The
    // runs are read from here after rendering.
    mutable RecordingEngine engine;

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        const QScreen *screen = QGuiApplication::primaryScreen();
        // Font sizes in points depend on the dpi, so the screen's own value keeps the layout close
        // to what is shown; 96 serves when there is no screen.
        const int dpi = screen ? qRound(screen->logicalDotsPerInch()) : 96;
        switch (metric) {
        case PdmWidth:
            return size_.width();
        case PdmHeight:
            return size_.height();
        case PdmWidthMM:
            // An inch is 25.4 mm, written as 254 over 10 to stay in whole numbers: 960 pixels at
            // 96 dpi give 960 * 254 / 960 = 254 mm.
            return size_.width() * 254 / (dpi * 10);
        case PdmHeightMM:
            return size_.height() * 254 / (dpi * 10);
        case PdmNumColors:
            return 0;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return dpi;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // Qt divides this by the same scale, so the fractional ratio comes out as 1.0 and
            // agrees with the whole one above.
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    QSize size_;
};

// Names an object for a finding: "QLabel#title" when it has a name, "QLabel in #header" when only
// its direct parent has one, else the bare class. Null gives "?", which accessibility nodes
// without a QObject need.
QString whereOf(const QObject *object)
{
    if (!object)
        return QStringLiteral("?");
    QString where = QString::fromLatin1(object->metaObject()->className());
    if (!object->objectName().isEmpty())
        where += QLatin1Char('#') + object->objectName();
    else if (object->parent() && !object->parent()->objectName().isEmpty())
        where += QStringLiteral(" in #") + object->parent()->objectName();
    return where;
}

// The start of a text for a finding, its controls shown as code points.
QString sample(const QString &text)
{
    QString out;
    // Works on the first 60 UTF-16 units. A line feed becomes "<U+000a>" and U+202E becomes
    // "<U+202e>", so a finding stays on one line and its own text is not reordered when printed.
    for (QChar c : text.left(60)) {
        if (c.unicode() < 0x20 || hasBidiControl(QString(c)))
            out += QStringLiteral("<U+%1>").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    if (text.size() > 60)
        out += QStringLiteral("... (%1 chars)").arg(text.size());
    return out;
}

// True when a run laid out right to left holds more than the invisible direction marks (the
// left-to-right, right-to-left and Arabic letter marks): a right-to-left mark, which the shown
// forms keep as no control of order, is a right-to-left run of its own that draws nothing.
bool drawsRightToLeft(const QString &run)
{
    // An empty run, or one made only of these marks, gives false; a single other character is
    // enough for true.
    return std::any_of(run.cbegin(), run.cend(), [](QChar c) {
        return c != QChar(0x200E) && c != QChar(0x200F) && c != QChar(0x061C);
    });
}

// True when a run painted the marker followed by something other than the markup's own "<":
// the markup was taken as rich text.
bool rendersMarkup(const QString &run, const QString &marker)
{
    qsizetype at = run.indexOf(marker);
    while (at >= 0) {
        const qsizetype next = at + marker.size();
        // A run that ends at the marker counts as rendered: rich text starts a new run where the
        // format changes, so "Zq<b>x</b>" paints "Zq" and then a bold "x". Shown literally, the
        // marker is followed by "<" in the same run.
        if (next >= run.size())
            return true;
        const QChar c = run.at(next);
        // U+2026 is the ellipsis of an elided text, which may cut the value right after the
        // marker.
        if (c != QLatin1Char('<') && c != QChar(0x2026))
            return true;
        at = run.indexOf(marker, next);
    }
    return false;
}

// True when a menu entry's or a button's text holds a single "&": Qt then draws the next
// character as a shortcut mark and drops the "&" itself.
bool holdsShortcutMark(const QString &text)
{
    // Stops one short of the end, so a trailing "&" with nothing after it is not counted.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&'))
            continue;
        if (text.at(i + 1) != QLatin1Char('&'))
            return true;
        // Steps over the second half of an escaped pair. "A && B" gives false, while "&&&x" is one
        // pair followed by a lone "&" and gives true.
        ++i;
    }
    return false;
}

// Collects the findings of one walk. It keeps only a reference to the probe, which must outlive
// it, and its set of seen lines spans both passes.
class Walker {
public:
    explicit Walker(const Probe &probe) : probe_(probe) {}

    void widgets(QWidget *root)
    {
        // findChildren() descends through all levels but leaves out the root itself, so the root
        // is put first.
        QList<QWidget *> all{root};
        all += root->findChildren<QWidget *>();
        for (QWidget *w : std::as_const(all)) {
            if (!w->isVisible())
                continue;
            widget(w);
            painted(w);
        }
    }

    void accessibility(QWidget *root)
    {
        // One budget for the whole tree, passed by reference, so a very wide or deep tree ends
        // after 20000 nodes rather than 20000 per branch.
        int budget = 20000;
        accessible(QAccessible::queryAccessibleInterface(root), 0, budget);
    }

    QStringList findings;

private:
    void add(const QString &line)
    {
        if (!seen_.contains(line)) {
            seen_.insert(line);
            findings << line;
        }
    }

    // Length is checked only where the caller asks for it: tooltips, line edits, menu entries,
    // combo entries and model data may hold a long value whole. With the default limit, 5000
    // characters pass and 5001 are a finding. The three-argument arg() fills all places at once,
    // so a "%1" inside the outside text is not replaced in turn.
    void text(const QString &what, const QObject *where, const QString &value, bool checkLength)
    {
        if (hasBidiControl(value))
            add(QStringLiteral("bidi control in %1 of %2: %3").arg(what, whereOf(where), sample(value)));
        if (checkLength && value.size() > probe_.longestShownChars)
            add(QStringLiteral("whole long value in %1 of %2: %3").arg(what, whereOf(where), sample(value)));
    }

    // A CR in a text shown on one line: the line after it is drawn clipped, or over the one
    // before (a text of several lines is shown with line feeds only).
    void oneLine(const QString &what, const QObject *where, const QString &value, bool lineFeedsToo = false)
    {
        // Line edits and combo entries reject line feeds as well; menu entries and DisplayRole
        // texts reject only the carriage return.
        if (value.contains(QLatin1Char('\r')) || (lineFeedsToo && value.contains(QLatin1Char('\n'))))
            add(QStringLiteral("line break in the one-line %1 of %2: %3")
                    .arg(what, whereOf(where), sample(value)));
    }

    void widget(QWidget *w)
    {
        if (w->isWindow())
            text(QStringLiteral("window title"), w, w->windowTitle(), true);
        text(QStringLiteral("tooltip"), w, w->toolTip(), false);
        if (auto *label = qobject_cast<QLabel *>(w)) {
            const QString shown = label->text();
            // A label with the dynamic property "elidesText" may hold the whole value, as its
            // painted runs are measured in painted(). Without the property the variant is invalid,
            // toBool() is false and the length is checked.
            text(QStringLiteral("label text"), w, shown, !w->property("elidesText").toBool());
            // With AutoText a QLabel decides by mightBeRichText(), so the same test tells how this
            // text will be shown.
            const bool rich = label->textFormat() == Qt::RichText
                              || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(shown));
            if (rich && (shown.contains(probe_.markupMarker) || hasBidiControl(shown)))
                add(QStringLiteral("outside text in a rich-text label %1: %2").arg(whereOf(w), sample(shown)));
        } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            text(QStringLiteral("button text"), w, button->text(), true);
            if (holdsShortcutMark(button->text()))
                add(QStringLiteral("a shortcut mark in the button text of %1: %2")
                        .arg(whereOf(w), sample(button->text())));
        } else if (auto *tabs = qobject_cast<QTabBar *>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                text(QStringLiteral("tab text"), w, tabs->tabText(i), true);
                text(QStringLiteral("tab tooltip"), w, tabs->tabToolTip(i), false);
            }
        } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            text(QStringLiteral("line edit text"), w, edit->text(), false);
            oneLine(QStringLiteral("line edit text"), w, edit->text(), true);
        } else if (auto *menu = qobject_cast<QMenu *>(w)) {
            for (QAction *entry : menu->actions()) {
                if (!entry->isVisible() || entry->isSeparator())
                    continue;
                text(QStringLiteral("menu entry"), w, entry->text(), false);
                oneLine(QStringLiteral("menu entry"), w, entry->text());
                if (holdsShortcutMark(entry->text()))
                    add(QStringLiteral("a shortcut mark in the menu entry of %1: %2")
                            .arg(whereOf(w), sample(entry->text())));
            }
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            for (int i = 0; i < qMin(combo->count(), 300); ++i) {
                text(QStringLiteral("combo box entry"), w, combo->itemText(i), false);
                oneLine(QStringLiteral("combo box entry"), w, combo->itemText(i), true);
            }
        } else if (auto *view = qobject_cast<QAbstractItemView *>(w)) {
            if (view->model())
                model(view, QModelIndex(), 0);
        }
    }

    // Walks the model's data rather than the painted rows, so rows scrolled out of sight count
    // too. The view must have a model. Caps of 300 rows, 20 columns and four levels (depth 0 to 3)
    // bound the work.
    void model(QAbstractItemView *view, const QModelIndex &parent, int depth)
    {
        const QAbstractItemModel *m = view->model();
        const int rows = qMin(m->rowCount(parent), 300);
        const int columns = qMin(m->columnCount(parent), 20);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                const QModelIndex index = m->index(r, c, parent);
                const auto role = [&](int role, const char *name) {
                    const QVariant value = index.data(role);
                    // A role without data, or with a value that has no text form, is passed over.
                    if (!value.canConvert<QString>())
                        return;
                    const QString what = QStringLiteral("%1 of row %2").arg(QLatin1String(name)).arg(r);
                    text(what, view, value.toString(), false);
                    if (role == Qt::DisplayRole)
                        oneLine(what, view, value.toString());
                };
                role(Qt::DisplayRole, "DisplayRole");
                role(Qt::ToolTipRole, "ToolTipRole");
                role(Qt::AccessibleTextRole, "AccessibleTextRole");
            }
            // Children are followed under column 0 only, where tree models usually hang them.
            if (depth < 3 && m->hasChildren(m->index(r, 0, parent)))
                model(view, m->index(r, 0, parent), depth + 1);
        }
    }

    void painted(QWidget *w)
    {
        // An empty widget paints nothing that could be recorded.
        if (w->width() <= 0 || w->height() <= 0)
            return;
        RecordingDevice device(w->size());
        device.engine.painter = whereOf(w);
        // The widget alone: each child is walked on its own, so each run names its painter.
        w->render(&device, QPoint(), QRegion(), QWidget::RenderFlags());
        for (const PaintedRun &run : std::as_const(device.engine.runs)) {
            const QString what = QStringLiteral("painted text");
            if (hasBidiControl(run.text))
                add(QStringLiteral("bidi control in %1 of %2: %3").arg(what, run.painter, sample(run.text)));
            // The layout's direction flag finds reordering even when no control character is left
            // in the run.
            if (run.rightToLeft && drawsRightToLeft(run.text))
                add(QStringLiteral("text laid out right to left in %1: %2").arg(run.painter, sample(run.text)));
            if (rendersMarkup(run.text, probe_.markupMarker))
                add(QStringLiteral("markup rendered by %1: %2").arg(run.painter, sample(run.text)));
            // Measures what was drawn, after any eliding, so a long value that was shortened
            // passes here.
            if (run.text.size() > probe_.longestShownChars)
                add(QStringLiteral("long value painted whole by %1: %2").arg(run.painter, sample(run.text)));
            if (run.text.contains(QLatin1Char('\r')))
                add(QStringLiteral("line break painted by %1: %2").arg(run.painter, sample(run.text)));
        }
    }

    void accessible(QAccessibleInterface *node, int depth, int &budget)
    {
        // Null is tested before the node is touched. Each valid node costs one from the budget,
        // and the depth limit also ends a tree that loops back on itself.
        if (!node || !node->isValid() || --budget < 0 || depth > 40)
            return;
        // Returns before the children are read, so a hidden node's whole subtree is left out.
        if (node->state().invisible)
            return;
        for (const auto &[kind, name] : {std::pair{QAccessible::Name, "accessible name"},
                                         std::pair{QAccessible::Description, "accessible description"}})
            text(QLatin1String(name), node->object(), node->text(kind), true);
        const int children = qMin(node->childCount(), 400);
        for (int i = 0; i < children; ++i)
            accessible(node->child(i), depth + 1, budget);
    }

    const Probe &probe_;
    QSet<QString> seen_;
};

} // namespace

// Both ranges lie in the basic plane, so looking at single UTF-16 units is enough. The direction
// marks U+200E, U+200F and U+061C are not counted.
bool hasBidiControl(const QString &text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069))
            return true;
    }
    return false;
}

// Renders with the default flags, so children paint too, and their runs also carry the name of
// `widget` as painter.
QList<PaintedRun> paintedRuns(QWidget *widget)
{
    RecordingDevice device(widget->size());
    device.engine.painter = whereOf(widget);
    widget->render(&device);
    return device.engine.runs;
}

QStringList walk(QWidget *root, const Probe &probe)
{
    Walker walker(probe);
    walker.widgets(root);
    walker.accessibility(root);
    return walker.findings;
}

QStringList walkAllWindows(const Probe &probe)
{
    QStringList out;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible())
            out += walk(top, probe);
    // Each window has its own Walker, so repeats across windows remain. A visible dialog with a
    // parent is also met twice: among its parent's children and as a top-level window.
    out.removeDuplicates();
    return out;
}

// restart() comes before the timer starts, so the first tick has a running clock and a zero to
// measure from. Ticks at 10, 20 and 130 ms leave 110 as the longest wait.
LoopWatch::LoopWatch()
{
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, [this] {
        const qint64 now = clock_.elapsed();
        longest_ = qMax(longest_, now - last_);
        last_ = now;
    });
    restart();
    timer_.start();
}

qint64 LoopWatch::longestMs() const
{
    // Counts the wait still open: with the last tick at 20 ms, the clock at 300 and a longest of
    // 15, the answer is 280, though no tick has closed that gap yet.
    return qMax(longest_, clock_.elapsed() - last_);
}

void LoopWatch::restart()
{
    clock_.start();
    // Must go back to zero with the clock, or the next gap would come out negative and be lost.
    // The timer itself keeps running.
    last_ = 0;
    longest_ = 0;
}

} // namespace outside_text
