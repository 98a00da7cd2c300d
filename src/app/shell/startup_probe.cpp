#include "app/shell/startup_probe.h"

#include "features/messages/presentation/list/message_list_model.h"
#include "features/messages/presentation/list/message_rows_view.h"
#include "features/messages/presentation/message_list_view.h"

#include <QDateTime>
#include <QEvent>
#include <QPointer>
#include <QTimer>

#include <cstdio>

namespace {

bool announced = false;

void announce()
{
    if (announced)
        return;
    announced = true;
    std::fprintf(stderr, "rezadazed-startup first-mail-rows epoch-ms=%lld\n",
                 static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
    std::fflush(stderr);
}

class FirstRowsPaint : public QObject {
public:
    FirstRowsPaint(MessageListView *view, QObject *parent) : QObject(parent), view_(view) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !seen_ && view_ && view_->model()->rowCount() > 0) {
            seen_ = true;
            // When the paint starts (for a driver that follows the screen).
            std::fprintf(stderr, "rezadazed-startup rows-paint epoch-ms=%lld\n",
                         static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
            std::fflush(stderr);
            // Once the frame being painted has been handed to the window system.
            QTimer::singleShot(0, [] { announce(); });
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<MessageListView> view_;
    bool seen_ = false;
};

} // namespace

void watchFirstMailRows(MessageListView *view)
{
    if (announced || !view || !qEnvironmentVariableIsSet("REZADAZED_STARTUP_PROBE"))
        return;
    QWidget *viewport = view->rows()->viewport();
    viewport->installEventFilter(new FirstRowsPaint(view, viewport));
}
