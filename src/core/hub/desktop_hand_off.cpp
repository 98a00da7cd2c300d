/*
 * Runs a launch and turns both a refusal and an exception into false, so that one notice covers
 * the two. openUrl makes the launch and passes it to run, which awaits it through attempt; start
 * does the same for callers that do not wait.
 */
#include "core/hub/desktop_hand_off.h"

#include "core/widgets/dialog_page.h"
#include "core/widgets/snack_bar_sink.h"

#include "kit/exception_text.h"
#include "kit/start_detached.h"

#include <QLoggingCategory>
#include <QWidget>

namespace {
Q_LOGGING_CATEGORY(lcHandOff, "DesktopHandOff")
} // namespace

QCoro::Task<bool> DesktopHandOff::run(QWidget *context, QCoro::Task<bool> launch, QString failure)
{
    // The notice sink and the text are both taken before the wait; context is not touched after
    // it, as the widget may be gone by then.
    const SnackBarSink notices = SnackBarSink::of(context);
    const QString said = failure.isEmpty() ? viewTexts(context).handoffOpenFailed() : failure;
    const bool opened = co_await attempt(std::move(launch));
    if (!opened)
        notices.show(said);
    co_return opened;
}

void DesktopHandOff::start(QWidget *context, QCoro::Task<bool> launch, QString failure)
{
    // The lambda captures nothing and takes the task as a parameter, which the coroutine frame
    // owns. A capture would live in the temporary lambda and be gone after this statement, while
    // the coroutine may still be running.
    kit::startDetached([](QCoro::Task<bool> handed) -> QCoro::Task<> { co_await std::move(handed); }(
                                                        run(context, std::move(launch), std::move(failure))),
                       lcHandOff());
}

QCoro::Task<bool> DesktopHandOff::attempt(QCoro::Task<bool> launch)
{
    try {
        co_return co_await std::move(launch);
    } catch (...) {
        // Counted as a launch that nothing took (the caller says so); the log keeps why.
        qCWarning(lcHandOff).noquote()
            << "Remise a une autre application en echec :" << kit::currentExceptionText();
        co_return false;
    }
}

QCoro::Task<bool> DesktopHandOff::openUrl(QWidget *context, QUrl url, kit::LaunchMode mode, QString failure)
{
    co_return co_await openUrl(context, kit::Launcher::current(), std::move(url), mode, std::move(failure));
}

QCoro::Task<bool> DesktopHandOff::openUrl(QWidget *context, std::shared_ptr<kit::Launcher> launcher, QUrl url,
                                          kit::LaunchMode mode, QString failure)
{
    // The launcher is held here for as long as its launch runs.
    QCoro::Task<bool> launch = launcher->openUrl(std::move(url), mode);
    co_return co_await run(context, std::move(launch), std::move(failure));
}
