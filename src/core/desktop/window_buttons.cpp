/*
 * Builds three window buttons whose clicks act on the top-level window they stand in. On showing,
 * the widget starts watching that window, and state changes there switch the middle button between
 * maximise and restore. State and palette changes both end in refresh(), which rebuilds icons and
 * style sheets from the current colours. The error colour comes from one source shared by all
 * instances.
 */
#include "core/desktop/window_buttons.h"

#include "kit/icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>

namespace {

// Returns the button, not the cell around it: the caller reaches the cell through parentWidget().
// The 28 pixel button is centred in its 48 pixel cell, 10 + 28 + 10.
QToolButton *makeButton(QWidget *parent, const QString &key)
{
    auto *cell = new QWidget(parent);
    cell->setFixedSize(48, 48);
    auto *button = new QToolButton(cell);
    button->setObjectName(key);
    button->setFixedSize(28, 28);
    button->move(10, 10);
    button->setIconSize(QSize(16, 16));
    button->setAutoRaise(true);
    // A click leaves the keyboard focus where it was in the page.
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::ArrowCursor);
    return button;
}

WindowButtons::ErrorColor &errorColorSource()
{
    // Empty until setErrorColor() is called; refresh() then falls back to the text colour.
    static WindowButtons::ErrorColor source;
    return source;
}

QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(alpha);
    return c;
}

} // namespace

WindowButtons::WindowButtons(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    minimize_ = makeButton(this, QStringLiteral("windowMinimizeButton"));
    maximize_ = makeButton(this, QStringLiteral("windowMaximizeButton"));
    close_ = makeButton(this, QStringLiteral("windowCloseButton"));
    for (QToolButton *b : {minimize_, maximize_, close_})
        row->addWidget(b->parentWidget());
    // Three cells of 48 make 144, the same width that DesktopWindowChrome::kButtonsWidth keeps out
    // of its move strip; change them together.
    setFixedSize(144, 48);

    minimize_->setAccessibleName(QStringLiteral("Réduire la fenêtre"));
    close_->setAccessibleName(QStringLiteral("Fermer la fenêtre"));

    // window() is resolved at each click, as the buttons can be moved to another parent after
    // construction.
    connect(minimize_, &QToolButton::clicked, this, [this] { window()->showMinimized(); });
    connect(maximize_, &QToolButton::clicked, this, [this] {
        if (window()->isMaximized())
            window()->showNormal();
        else
            window()->showMaximized();
    });
    connect(close_, &QToolButton::clicked, this, [this] { window()->close(); });
    refresh();
}

void WindowButtons::setErrorColor(ErrorColor errorColor)
{
    // Buttons that already exist are not redrawn here; they take the new colour at their next
    // refresh().
    errorColorSource() = std::move(errorColor);
}

void WindowButtons::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    watchWindow();
}

void WindowButtons::watchWindow()
{
    // The top-level window can differ from one showing to the next, so the filter moves along with
    // it.
    QWidget *top = window();
    if (top == watched_)
        return;
    if (watched_)
        watched_->removeEventFilter(this);
    watched_ = top;
    watched_->installEventFilter(this);
    // The window may have been maximised before it was watched, and no event will tell of that, so
    // its state is read once here.
    setMaximized(top->isMaximized());
}

bool WindowButtons::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == watched_ && event->type() == QEvent::WindowStateChange)
        setMaximized(watched_->isMaximized());
    return QWidget::eventFilter(watched, event);
}

void WindowButtons::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refresh();
}

void WindowButtons::setMaximized(bool maximized)
{
    // Skips rebuilding icons and style sheets for state changes that leave this flag alone, such
    // as minimising a normal window.
    if (maximized == maximized_)
        return;
    maximized_ = maximized;
    refresh();
}

void WindowButtons::refresh()
{
    const QPalette pal = palette();
    const QColor muted = pal.color(QPalette::PlaceholderText);
    const QColor text = pal.color(QPalette::WindowText);
    const QColor error = errorColorSource() ? errorColorSource()() : pal.color(QPalette::WindowText);
    // The icons are made for a given colour, so they have to be made again when the palette
    // changes.
    minimize_->setIcon(kit::Icons::icon(QStringLiteral("minimize"), muted));
    maximize_->setIcon(
        kit::Icons::icon(maximized_ ? QStringLiteral("filter_none") : QStringLiteral("crop_square"), muted));
    maximize_->setAccessibleName(maximized_ ? QStringLiteral("Restaurer la fenêtre")
                                            : QStringLiteral("Agrandir la fenêtre"));
    close_->setIcon(kit::Icons::icon(QStringLiteral("close"), error));
    // HexArgb keeps the alpha in the text; the default name() would drop it and give an opaque
    // hover background.
    const QString hover = withAlpha(text, 0.05).name(QColor::HexArgb);
    const QString red = withAlpha(error, 0.15).name(QColor::HexArgb);
    const QString base = QStringLiteral(
        "QToolButton { border: none; padding: 0; border-radius: 4px; background: transparent; }");
    minimize_->setStyleSheet(base + QStringLiteral("QToolButton:hover { background: %1; }").arg(hover));
    maximize_->setStyleSheet(base + QStringLiteral("QToolButton:hover { background: %1; }").arg(hover));
    close_->setStyleSheet(base + QStringLiteral("QToolButton:hover { background: %1; }").arg(red));
}
