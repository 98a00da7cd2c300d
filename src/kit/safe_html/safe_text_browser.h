// The read-only view of a SafeTextDocument: links are reported, never followed, and the
// browser itself loads nothing by name.
#pragma once

#include "kit/safe_html/safe_text_document.h"

#include <QTextBrowser>

namespace kit {

class SafeTextBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit SafeTextBrowser(QWidget *parent = nullptr);

    SafeTextDocument *safeDocument() const { return document_; }

    // Grows to the height of its content instead of scrolling (inside a scrolling column).
    void setFitsContent(bool fits);

    QVariant loadResource(int type, const QUrl &name) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // A link was activated (clicked or chosen with the keyboard).
    void linkActivated(const QUrl &url);

protected:
    void doSetSource(const QUrl &name, QTextDocument::ResourceType type) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void fitHeight();

    SafeTextDocument *document_;
    bool fitsContent_ = false;
};

} // namespace kit
