/*
 * Paints a filled circle with initials, both derived from one text. The static paint() does all
 * the drawing, so the widget and lists that paint their own rows get the same picture; it asks
 * colorFor() for the fill and initialsFrom() for the letters. Neither keeps state, so equal texts
 * look alike everywhere.
 */
#include "core/widgets/sender_avatar.h"

#include "kit/blank_text.h"

#include <QPainter>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace {

// The first `count` user-perceived characters (a letter with its combining marks is one).
QString firstGraphemes(const QString &text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < count; ++i) {
        // Returns -1 once the end is passed, so a text shorter than `count` comes back whole.
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        end = next;
    }
    return text.left(end);
}

} // namespace

SenderAvatar::SenderAvatar(const QString &text, int diameter, QWidget *parent)
    : QWidget(parent), diameter_(diameter)
{
    setObjectName(QStringLiteral("senderAvatar"));
    setFixedSize(diameter, diameter);
    setText(text);
}

void SenderAvatar::setText(const QString &text)
{
    text_ = text;
    // Screen readers hear who it is; the painted initials are not exposed to them.
    setAccessibleName(QStringLiteral("Avatar de ") + text);
    update();
}

QString SenderAvatar::initialsFrom(const QString &text)
{
    QString t = kit::trimmedBlank(text);
    if (t.isEmpty())
        return QStringLiteral("?");
    // An address: its local part. A leading "@" is not a separator of that kind.
    const qsizetype at = t.indexOf(QLatin1Char('@'));
    if (at > 0)
        t = t.left(at);
    // U+FEFF is listed by itself because \s does not match it, even with Unicode properties on.
    static const QRegularExpression separators(QStringLiteral("[\\s._\\-\\x{FEFF}]+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    const QStringList pieces = t.split(separators, Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return QStringLiteral("?");
    if (pieces.size() == 1)
        return firstGraphemes(pieces.first(), 2).toUpper();
    // Middle names are skipped: "Maria da Silva" gives "MS".
    return (firstGraphemes(pieces.first(), 1) + firstGraphemes(pieces.last(), 1)).toUpper();
}

QColor SenderAvatar::colorFor(const QString &text)
{
    if (text.isEmpty())
        return QColor::fromRgba(kEmptyColor);
    qint64 h = 0;
    // The mask keeps h within 31 bits, so the product fits qint64 and the index is never negative.
    // "Ab" gives 65 * 31 + 98 = 2113, and 2113 % 6 = 1 picks the second colour.
    for (const QChar unit : text)
        h = (h * 31 + unit.unicode()) & 0x7FFFFFFF;
    return QColor::fromRgba(kPalette[h % std::size(kPalette)]);
}

QSize SenderAvatar::sizeHint() const
{
    return QSize(diameter_, diameter_);
}

void SenderAvatar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paint(&p, QRectF(0, 0, diameter_, diameter_), text_, font());
}

void SenderAvatar::paint(QPainter *p, const QRectF &circle, const QString &text, QFont font)
{
    // The painter may belong to a list that goes on drawing, so its state is put back at the end.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    p->setBrush(colorFor(text));
    p->drawEllipse(circle);
    // A 40 px circle gets 16 px letters; the floor of 1 is there because Qt refuses a pixel size
    // of zero.
    font.setPixelSize(qMax(1, qRound(circle.width() * 0.4)));
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    p->setFont(font);
    p->setPen(Qt::white);
    p->drawText(circle, Qt::AlignCenter, initialsFrom(text));
    p->restore();
}
