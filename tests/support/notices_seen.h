// Every notice shown while a `NoticesSeen` lives, in order, with the text its bar showed.
// A notice's time on screen runs on the program's clock, and a busy machine can outlast it
// between two looks of a test: a test checks what was said, not what still stands once its
// step is over. A notice counts when its bar is shown: a host taking the next in turn, or a
// staying bar.
#pragma once

#include "core/widgets/notice_host.h"
#include "kit/clock.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QStringList>

#include <functional>

class NoticesSeen : public QObject {
public:
    NoticesSeen() { qApp->installEventFilter(this); }

    const QStringList &texts() const { return texts_; }
    // Beside each text, the bar that showed it (null once that bar is gone).
    const QList<QPointer<QWidget>> &bars() const { return bars_; }
    // Beside each text, the program's clock (kit::Clock::monotonicMs) as its bar was shown. A
    // host is shown before its notice's time starts to run, so a turn measured from here is
    // never shorter than the turn itself, however late the thread was scheduled afterwards.
    const QList<qint64> &shownAt() const { return shownAt_; }
    // The bar that showed the first notice `matches` takes (a host, or a staying bar while it
    // stays); null when none did, or when that bar is gone.
    QWidget *barThatShowed(const std::function<bool(const QString &)> &matches) const
    {
        for (qsizetype i = 0; i < texts_.size(); ++i)
            if (matches(texts_.at(i)))
                return bars_.at(i);
        return nullptr;
    }
    QString last() const { return texts_.isEmpty() ? QString() : texts_.last(); }
    bool saw(const QString &text) const { return texts_.contains(text); }
    // Shown on a bar of that object name (a keyed notice's key).
    bool saw(const QString &text, const QString &barName) const
    {
        for (qsizetype i = 0; i < texts_.size(); ++i)
            if (texts_.at(i) == text && names_.at(i) == barName)
                return true;
        return false;
    }
    bool sawAny(const std::function<bool(const QString &)> &matches) const
    {
        for (const QString &text : texts_)
            if (matches(text))
                return true;
        return false;
    }
    void clear()
    {
        texts_.clear();
        bars_.clear();
        names_.clear();
        shownAt_.clear();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Sent on every show() of a bar, whether or not its window is on screen.
        if (event->type() == QEvent::ShowToParent)
            if (auto *bar = qobject_cast<NoticeBar *>(watched))
                if (auto *label = bar->findChild<QLabel *>(QStringLiteral("noticeText"),
                                                           Qt::FindDirectChildrenOnly))
                    record(label->text(), bar);
        return false;
    }

private:
    void record(const QString &text, QWidget *bar)
    {
        texts_ << text;
        bars_ << bar;
        names_ << bar->objectName();
        shownAt_ << kit::Clock::current()->monotonicMs();
    }

    QStringList texts_;
    QList<QPointer<QWidget>> bars_; // beside each text, the bar that showed it
    QStringList names_;             // and that bar's object name then
    QList<qint64> shownAt_;         // and the program's clock then
};
