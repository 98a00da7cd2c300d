// Plain text that wraps at word boundaries and, for a word longer than the line (an address,
// a web link), anywhere inside it: a long value never makes its row wider than the room it is
// given. At most kMaxChars characters are kept, so a huge value costs no more to lay out than
// a long one.
#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QTextLayout>
#include <QWidget>

class WrapAnywhereLabel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxChars = 2000;

    explicit WrapAnywhereLabel(const QString &text = {}, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return text_; }
    // The text as runs of their own colour, one after the other (the others take the
    // palette's).
    struct Run {
        QString text;
        QColor color;
    };
    void setRuns(const QList<Run> &runs);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Lays the text out in `layout` at `width`; returns the height it takes.
    qreal layOut(QTextLayout &layout, int width) const;
    // The width of the text's longest line when nothing wraps, in whole pixels.
    int naturalWidth() const;

    QString text_;
    QList<QTextLayout::FormatRange> formats_;
};
