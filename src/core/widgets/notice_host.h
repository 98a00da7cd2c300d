// Shows notices (floating snack bars) at the bottom of the widget it is installed over,
// one at a time: a notice shows when it is made, and the one on screen gives way to it, even
// one that waits for its action (nothing ever waits behind another notice). A window gets its
// own host on first use; a view that wants notices of its own (a dialog page) installs one
// over itself.
#pragma once

#include "core/widgets/notice.h"

#include <QPointer>
#include <QWidget>

#include <optional>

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

    // Ends every notice of `window` and of the views in it for good: their hosts hide and go,
    // and a notice sent later to one of them (by a task that outlived its view) is dropped.
    // Notices made afterwards show on hosts made afresh. Used when what the notices were
    // about has ended (the session).
    static void retireAllIn(QWidget *window);

    // Shows `notice` now, in place of the one on screen.
    void showNotice(Notice notice);
    // Hides the notice on screen.
    void hideCurrent();
    // Hides the notice on screen.
    void clear();

    bool isShowingNotice() const { return current_.has_value(); }
    QString currentText() const { return current_ ? current_->text : QString(); }
    // Notices never wait: always 0.
    int waitingCount() const { return 0; }

Q_SIGNALS:
    void noticeShown(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();

    QString name_; // the object name while no keyed notice shows
    bool retired_ = false;
    std::optional<Notice> current_;
    QLabel *text_;
    QPushButton *action_;
    QTimer *timer_;
};
