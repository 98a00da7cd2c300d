// Shows notices (floating snack bars) at the bottom of the widget it is installed over,
// one at a time, the others waiting their turn. A window gets its own host on first use;
// a view that wants notices of its own (a dialog page) installs one over itself.
#pragma once

#include "core/widgets/notice.h"

#include <QPointer>
#include <QWidget>

#include <deque>

class QLabel;
class QPushButton;
class QTimer;

class NoticeHost : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMargin = 16;
    static constexpr int kMaxWidth = 600;
    static constexpr int kRadius = 4;

    // Installs the host over `target` (its parent).
    explicit NoticeHost(QWidget *target);

    // The host nearest to `widget`: installed over it or over one of its ancestors; null
    // when there is none.
    static NoticeHost *nearest(const QWidget *widget);
    // The host of `widget`'s window, installed there on first use.
    static NoticeHost *ofWindow(QWidget *widget);

    // Shows `notice` now, or after those already waiting.
    void showNotice(Notice notice);
    // Hides the notice on screen; the next waiting one follows.
    void hideCurrent();
    // Hides the notice on screen and drops those waiting.
    void clear();

    bool isShowingNotice() const { return current_.has_value(); }
    QString currentText() const { return current_ ? current_->text : QString(); }
    int waitingCount() const { return int(queue_.size()); }

Q_SIGNALS:
    void noticeShown(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void showNext();
    void place();

    QString name_; // the object name while no keyed notice shows
    std::deque<Notice> queue_;
    std::optional<Notice> current_;
    QLabel *text_;
    QPushButton *action_;
    QTimer *timer_;
};
