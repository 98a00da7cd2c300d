// One line of outside text (an address, a name, a subject) that gives up its end to the room
// it is given instead of widening its row: shown literally (plain text, without the bidi
// controls), and no longer than kMaxChars characters, so that a huge value costs no more to
// measure and draw than a long one.
#pragma once

#include <QLabel>

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    // Far more than any row shows at any window width.
    static constexpr int kMaxChars = 1000;

    explicit ElidedLabel(const QString &text = {}, QWidget *parent = nullptr);

    void setFullText(const QString &text);
    // The text as kept (filtered and capped), before eliding.
    QString fullText() const { return full_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void elide();
    int textIndent() const;

    QString full_;
};
