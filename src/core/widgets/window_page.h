// A page drawn over the whole of its window (the reader, the report page...): it follows the
// window's size, Escape leaves it, and it deletes itself once left. It belongs to the session
// that opened it and ends with it (see closeAll and leaveAllBeforeSignOut).
#pragma once

#include <QCoroTask>
#include <QWidget>

class WindowPage : public QWidget {
    Q_OBJECT
public:
    // Shows `page`, whose parent is the window it covers, over that whole window and focuses it.
    static void cover(WindowPage *page);

    // The session ended (the server refused to renew it, or the person signed out and was
    // asked first): every page over `window` goes at once, unasked, and what it held is not
    // shown again.
    static void closeAll(const QWidget *window);
    // Before the person's own sign-out: every page over `window` is left, the top one first; one
    // holding what they typed asks first. False when they kept a page, and the sign-out should
    // not go on.
    static QCoro::Task<bool> leaveAllBeforeSignOut(QWidget *window);

    // Hides the page, says so through `closed`, and deletes it at the next turn of the loop.
    void exit();
    // The person leaves the page (Escape, its back button): one holding what they typed asks
    // first, as before a sign-out, and stays when they keep it.
    void leave();

Q_SIGNALS:
    void closed();

protected:
    explicit WindowPage(QWidget *window);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // True while the page holds text the person typed that leaving would lose.
    virtual bool holdsTypedText() const { return false; }

private:
    // Asks before what was typed is dropped, in the words of what follows: a sign-out, or only
    // the page left.
    QCoro::Task<bool> mayLeave(bool signingOut);
    QCoro::Task<> leaveWhenAllowed();

    bool left_ = false;
    bool asking_ = false;
};
