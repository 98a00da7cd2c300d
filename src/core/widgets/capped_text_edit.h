// A multi-line field that holds at most a given number of characters: typing stops at the cap,
// a paste brings in what fits, and a longer text given to it is shown cut. Laying out a huge
// text (a million characters in one word takes minutes) would freeze its page; the owner says
// when a text was cut, since saving then keeps only what the field holds.
#pragma once

#include <QPlainTextEdit>

class CappedTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    CappedTextEdit(int maxChars, QWidget *parent = nullptr);

    int maxChars() const { return maxChars_; }
    // Shows `text` cut to the cap; returns whether it was cut.
    bool setCappedText(const QString &text);
    // Whether the last text given to setCappedText() was longer than the cap.
    bool wasCut() const { return cut_; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    int room() const;

    int maxChars_;
    bool cut_ = false;
};
