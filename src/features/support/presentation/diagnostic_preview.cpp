/*
 * Paints the diagnostic block as wrapped text straight onto the widget. Measuring and painting
 * both take the block from current() with the same flags, so the space asked of the layout matches
 * what is drawn. Painting also stores its text in shown_, which shownText() returns from then on.
 */
#include "features/support/presentation/diagnostic_preview.h"

#include "features/support/domain/diagnostics.h"

#include <QFontDatabase>
#include <QPainter>

namespace {

constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere;

} // namespace

DiagnosticPreview::DiagnosticPreview(QWidget *parent) : QWidget(parent)
{
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(11);
    setFont(mono);
    setForegroundRole(QPalette::PlaceholderText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void DiagnosticPreview::setVersion(const std::optional<QString> &version)
{
    version_ = version;
    // A new version can change the block's width and its number of wrapped lines, so the layout
    // has to measure again.
    updateGeometry();
    update();
}

QString DiagnosticPreview::current() const
{
    return construireDiagnostic(version_).trimmed();
}

QString DiagnosticPreview::shownText() const
{
    return shown_.isEmpty() ? current() : shown_;
}

int DiagnosticPreview::heightForWidth(int width) const
{
    // The time's length varies by a few characters at most: measured on the block as it is now.
    return fontMetrics().boundingRect(QRect(0, 0, qMax(1, width), 100000), kTextFlags, current()).height();
}

QSize DiagnosticPreview::sizeHint() const
{
    // The box is far wider than the lines, so none wraps and the longest sets the preferred width.
    const QRect box = fontMetrics().boundingRect(QRect(0, 0, 100000, 100000), kTextFlags, current());
    return box.size();
}

QSize DiagnosticPreview::minimumSizeHint() const
{
    return QSize(0, fontMetrics().lineSpacing());
}

void DiagnosticPreview::paintEvent(QPaintEvent *)
{
    shown_ = current();
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.setFont(font());
    painter.drawText(rect(), kTextFlags, shown_);
}
