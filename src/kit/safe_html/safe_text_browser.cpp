#include "kit/safe_html/safe_text_browser.h"

#include "kit/safe_html/untrusted_text.h"

#include <QAbstractTextDocumentLayout>
#include <QHelpEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QToolTip>

namespace kit {

SafeTextBrowser::SafeTextBrowser(QWidget *parent)
    : QTextBrowser(parent), document_(new SafeTextDocument(this))
{
    setDocument(document_);
    // Taking the document laid it out at the width of a widget not yet placed (about 100 px):
    // a long mail set before the browser shows would be laid out there, line by narrow line,
    // then again at its real width. A null page size defers the layout to the first resize,
    // as the text edit does for the document it makes itself.
    document_->setPageSize(QSizeF(0, 0));
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setReadOnly(true);
    setAcceptDrops(false);
    setUndoRedoEnabled(false);
    setTextInteractionFlags(Qt::TextBrowserInteraction);
    connect(this, &QTextBrowser::anchorClicked, this, &SafeTextBrowser::linkActivated);
    connect(document_->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &SafeTextBrowser::fitHeight);
}

QVariant SafeTextBrowser::loadResource(int type, const QUrl &name)
{
    // QTextBrowser's own loader reads local files: every request goes to the safe document.
    return document_->resource(type, name);
}

void SafeTextBrowser::doSetSource(const QUrl &, QTextDocument::ResourceType)
{
    // Navigating would load a document by name; a mail body never navigates.
}

void SafeTextBrowser::setFitsContent(bool fits)
{
    fitsContent_ = fits;
    setVerticalScrollBarPolicy(fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, fits ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    fitHeight();
}

QSize SafeTextBrowser::sizeHint() const
{
    if (!fitsContent_)
        return QTextBrowser::sizeHint();
    const int frame = 2 * frameWidth();
    const int scrollBar = horizontalScrollBar()->isVisible() ? horizontalScrollBar()->sizeHint().height() : 0;
    return {QTextBrowser::sizeHint().width(), int(document_->size().height()) + frame + scrollBar};
}

QSize SafeTextBrowser::minimumSizeHint() const
{
    return fitsContent_ ? QSize(QTextBrowser::minimumSizeHint().width(), sizeHint().height())
                        : QTextBrowser::minimumSizeHint();
}

void SafeTextBrowser::resizeEvent(QResizeEvent *event)
{
    QTextBrowser::resizeEvent(event);
    // The height fitHeight() sets comes back here: with the width unchanged the lines stay
    // where they are, and asking for the height again would lay a long body out a second time.
    if (event->oldSize().width() != event->size().width())
        fitHeight();
}

bool SafeTextBrowser::viewportEvent(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QTextBrowser::viewportEvent(event);
    // The text edit would hand a title attribute to QToolTip as it is, where text that looks
    // like markup is shown as rich text outside this document's safe loader.
    const auto *help = static_cast<QHelpEvent *>(event);
    const QString title = cursorForPosition(help->pos()).charFormat().toolTip();
    if (title.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), withoutBidiControls(title), viewport());
    return true;
}

void SafeTextBrowser::showEvent(QShowEvent *event)
{
    QTextBrowser::showEvent(event);
    fitHeight();
}

void SafeTextBrowser::fitHeight()
{
    // Asking a hidden browser for its height would lay the whole document out at whatever
    // width it has before it is placed, then again once it is: a long body pays twice.
    if (!fitsContent_ || !isVisible())
        return;
    const int height = sizeHint().height();
    if (height != this->height() || minimumHeight() != height) {
        setFixedHeight(height);
        updateGeometry();
    }
}

} // namespace kit
