#include "app/shell/startup_probe.h"

#include "features/messages/presentation/list/message_list_model.h"
#include "features/messages/presentation/list/message_rows_view.h"
#include "features/messages/presentation/message_list_view.h"

#include <QDateTime>
#include <QEvent>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

bool announced = false;

void announce()
{
    if (announced)
        return;
    announced = true;
    std::fprintf(stderr, "rezadazed-startup first-mail-rows epoch-ms=%lld\n",
                 static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
    // The processor time the UI thread (this one) and the whole process used until then:
    // on a loaded machine a steadier comparison of two builds than the wall clock.
    const auto cpuMs = [](clockid_t clock) {
        timespec t{};
        clock_gettime(clock, &t);
        return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
    };
    std::fprintf(stderr, "rezadazed-startup cpu-ms ui-thread=%lld process=%lld\n",
                 cpuMs(CLOCK_THREAD_CPUTIME_ID), cpuMs(CLOCK_PROCESS_CPUTIME_ID));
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

void startupStep(const char *name)
{
    static const bool on = qEnvironmentVariableIsSet("REZADAZED_STARTUP_PROBE");
    if (!on || announced)
        return;
    std::fprintf(stderr, "rezadazed-startup step %s epoch-ms=%lld\n", name,
                 static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
    std::fflush(stderr);
}

void watchFirstMailRows(MessageListView *view)
{
    if (announced || !view || !qEnvironmentVariableIsSet("REZADAZED_STARTUP_PROBE"))
        return;
    QWidget *viewport = view->rows()->viewport();
    viewport->installEventFilter(new FirstRowsPaint(view, viewport));
}
