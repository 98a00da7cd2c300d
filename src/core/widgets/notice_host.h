// Shows notices (floating snack bars) at the bottom of the widget it is installed over. Notices
// without an action take turns: one shows, each for its own duration, the others wait in the
// order they came. A notice with an action (an undo, "View") shows at once in a bar of its own
// above them and stays for its time, or until its action or its close button when it waits for
// the person: it neither waits behind the others nor holds them back, and a later notice never
// hides it. A window gets its own host on first use; a view that wants notices of its own (a
// dialog page) installs one over itself.
#pragma once

#include "core/widgets/notice.h"

#include <QPointer>
#include <QWidget>

#include <deque>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QTimer;
class QToolButton;

// One floating bar: a notice's text, its action, and a close button for a notice that waits
// for the person.
class NoticeBar : public QWidget {
    Q_OBJECT
public:
    explicit NoticeBar(QWidget *parent);

    void present(const Notice &notice);

Q_SIGNALS:
    void actionPressed();
    void closePressed();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *text_;
    QPushButton *action_;
    QToolButton *close_;
};

class NoticeHost : public NoticeBar {
    Q_OBJECT
public:
    static constexpr int kMargin = 16;
    static constexpr int kGap = 8;
    static constexpr int kMaxWidth = 600;
    static constexpr int kRadius = 4;

    // Installs the host over `target` (its parent).
    explicit NoticeHost(QWidget *target);
    ~NoticeHost() override;

    // The host nearest to `widget`: installed over it or over one of its ancestors; null
    // when there is none.
    static NoticeHost *nearest(const QWidget *widget);
    // The host of `widget`'s window, installed there on first use.
    static NoticeHost *ofWindow(QWidget *widget);

    // Ends every notice of `window` and of the views in it for good: their hosts hide and go,
    // and a notice sent later to one of them (by a task that outlived its view) is dropped.
    // Notices made afterwards show on hosts made afresh. Used when what the notices were
    // about has ended (the session).
    static void retireAllIn(QWidget *window);

    // Shows `notice`: one with an action at once beside the others; one without after those
    // already waiting.
    void showNotice(Notice notice);
    // The notice taking its turn gives way; the next waiting one follows. Notices with an
    // action stay.
    void hideCurrent();
    // Hides every notice, those with an action too, and drops those waiting.
    void clear();

    // The notice taking its turn.
    bool isShowingNotice() const { return current_.has_value(); }
    QString currentText() const { return current_ ? current_->text : QString(); }
    int waitingCount() const { return int(queue_.size()); }
    // The notices with an action on screen, oldest first.
    QStringList stayingTexts() const;

Q_SIGNALS:
    // A notice was taken, to show now or in its turn.
    void noticeTaken(const QString &text);
    // A notice came on screen.
    void noticeShown(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Staying {
        Notice notice;
        QPointer<NoticeBar> bar;
    };

    void showNext();
    void showStaying(Notice notice);
    void endStaying(NoticeBar *bar);
    void place();
    void raiseAll();

    QString name_; // the object name while no keyed notice shows
    bool retired_ = false;
    std::deque<Notice> queue_;
    std::optional<Notice> current_;
    std::vector<Staying> staying_;
    QTimer *timer_;
};
