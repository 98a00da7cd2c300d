#include "core/widgets/elided_label.h"

#include "kit/safe_html/outside_text.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QResizeEvent>

#include <cmath>

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    // The harness's no-cut check leaves out a text elided on purpose.
    setProperty("elidesText", true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // QLabel moves a framed text in by half an "x" (a style sheet's padding or border makes a
    // frame): the text starts at the padding instead.
    setIndent(0);
    setFullText(text);
}

void ElidedLabel::setFullText(const QString &text)
{
    // One line: a line break in a value would show as a second, hidden line.
    full_ = kit::OutsideText(text).oneLine(kMaxChars);
    setAccessibleName(full_);
    updateGeometry();
    elide();
}

QSize ElidedLabel::sizeHint() const
{
    const QMargins m = contentsMargins();
    // Rounded up: the whole text given exactly its rounded width may still be elided.
    const int text = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(full_)));
    return QSize(text + textIndent() + m.left() + m.right() + 2 * margin(),
                 fontMetrics().height() + m.top() + m.bottom() + 2 * margin());
}

int ElidedLabel::textIndent() const
{
    // As QLabel lays its text out: an indent on the side the text is aligned to, none when it
    // is centred.
    int indent = this->indent();
    if (indent < 0 && frameWidth() > 0)
        indent = fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - margin();
    const Qt::Alignment aligned = alignment() & (Qt::AlignLeft | Qt::AlignRight);
    return indent > 0 && aligned ? indent : 0;
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QSize hint = sizeHint();
    return QSize(qMin(hint.width(), fontMetrics().horizontalAdvance(QStringLiteral("MMM…"))), hint.height());
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // A style sheet may set the font (and the padding) after the layout read the width wanted.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        updateGeometry();
        elide();
    }
}

void ElidedLabel::elide()
{
    const int room = contentsRect().width() - 2 * margin() - textIndent();
    const QString shown = room <= 0 ? full_ : fontMetrics().elidedText(full_, Qt::ElideRight, room);
    if (text() != shown)
        QLabel::setText(shown);
}
