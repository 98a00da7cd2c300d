#include "core/widgets/wrap_anywhere_label.h"

#include "kit/safe_html/untrusted_text.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

WrapAnywhereLabel::WrapAnywhereLabel(const QString &text, QWidget *parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setText(text);
}

void WrapAnywhereLabel::setRuns(const QList<Run> &runs)
{
    QString text;
    QList<QTextLayout::FormatRange> formats;
    for (const Run &run : runs) {
        const QString piece = kit::OutsideText(run.text).oneLine(kMaxChars);
        const int room = kMaxChars - int(text.size());
        if (room <= 0)
            break;
        QTextLayout::FormatRange range;
        range.start = int(text.size());
        range.length = int(qMin<qsizetype>(piece.size(), room));
        if (run.color.isValid())
            range.format.setForeground(run.color);
        formats << range;
        text += piece.left(room);
    }
    formats_ = formats;
    text_ = text;
    setAccessibleName(text_);
    updateGeometry();
    update();
}

void WrapAnywhereLabel::setText(const QString &text)
{
    formats_.clear();
    // One paragraph: its line breaks are spaces, like the wrapping points it adds.
    text_ = kit::OutsideText(text).oneLine(kMaxChars);
    setAccessibleName(text_);
    updateGeometry();
    update();
}

qreal WrapAnywhereLabel::layOut(QTextLayout &layout, int width) const
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFont(font());
    layout.setFormats(formats_);
    layout.beginLayout();
    qreal height = 0;
    const qreal leading = fontMetrics().leading();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(qMax(1, width));
        if (height > 0)
            height += leading;
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

int WrapAnywhereLabel::heightForWidth(int width) const
{
    if (text_.isEmpty())
        return fontMetrics().height();
    QTextLayout layout(text_);
    return int(std::ceil(layOut(layout, width)));
}

int WrapAnywhereLabel::naturalWidth() const
{
    // Measured by the layout that draws the text: the font metrics' whole-pixel advance can
    // fall short of it by a fraction, and a label given exactly that width wraps its last word
    // onto a line it has no height for.
    QTextLayout layout(text_);
    layOut(layout, QWIDGETSIZE_MAX);
    qreal widest = 0;
    for (int i = 0; i < layout.lineCount(); ++i)
        widest = qMax(widest, layout.lineAt(i).naturalTextWidth());
    return int(std::ceil(widest)) + 1;
}

QSize WrapAnywhereLabel::sizeHint() const
{
    const int natural = naturalWidth();
    // Wider than any panel: the layout gives it the room there is and the text wraps in it.
    const int width = qMin(natural, 600);
    return QSize(width, heightForWidth(width));
}

QSize WrapAnywhereLabel::minimumSizeHint() const
{
    const int width = qMin(naturalWidth(), fontMetrics().averageCharWidth() * 4);
    return QSize(width, fontMetrics().height());
}

void WrapAnywhereLabel::paintEvent(QPaintEvent *)
{
    QTextLayout layout(text_);
    layOut(layout, width());
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    layout.draw(&painter, QPointF(0, 0));
}

void WrapAnywhereLabel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        update();
    }
}
