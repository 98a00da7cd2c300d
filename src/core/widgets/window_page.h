// A page drawn over the whole of its window (the reader, the report page...): it follows the
// window's size, Escape leaves it, and it deletes itself once left.
#pragma once

#include <QWidget>

class WindowPage : public QWidget {
    Q_OBJECT
public:
    // Shows `page`, whose parent is the window it covers, over that whole window and focuses it.
    static void cover(WindowPage *page);

Q_SIGNALS:
    void closed();

protected:
    explicit WindowPage(QWidget *window);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Hides the page, says so through `closed`, and deletes it at the next turn of the loop.
    void exit();
};
