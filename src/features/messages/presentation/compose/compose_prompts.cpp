// The compose window's default questions and pickers: application dialogs (in-window
// overlays), the file dialog, and the window's notices.
#include "features/messages/presentation/compose/compose_window.h"
#include "kit/safe_html/untrusted_text.h"

#include "core/widgets/date_time_prompts.h"
#include "core/widgets/dialog_page.h"
#include "core/widgets/notice_host.h"
#include "core/widgets/theme_roles.h"
#include "kit/dialogs/file_picker.h"
#include "kit/dialogs/show_app_dialog.h"
#include "kit/router.h"
#include "kit/router_view.h"
#include "kit/start_detached.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
Q_LOGGING_CATEGORY(lcComposePrompts, "RezadAzedComposePrompts")

void addBody(QWidget *page, const QString &text)
{
    // The body is shown as plain text, so markup in it appears as typed characters, and without
    // bidirectional controls, which could reorder the words on screen.
    auto *label = new QLabel(kit::withoutBidiControls(text), page);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    page->layout()->addWidget(label);
}

// Builds a two-button question and waits for its answer. submit uses it for both the missing
// subject and the missing attachment, which differ only in their texts and object names.
QCoro::Task<bool> confirmSend(QWidget *context, QString dialogKey, QString title, QString body,
                              QString confirmKey)
{
    const AppL10n t = viewTexts(context);
    // The builder captures its strings by value because it is moved into showAppDialog and must
    // not depend on this coroutine's locals. The route is the context object of both connections,
    // so they end with it and the captured reference is not used afterwards.
    kit::AppDialogBuilder buildDialog = [=](kit::AppDialogRoute &route) {
        QWidget *w = appDialogPage(dialogKey, 380);
        w->layout()->addWidget(appDialogTitle(title, w));
        addBody(w, body);
        QHBoxLayout *row = appDialogActions(w);
        auto *cancel = appDialogButton(t.actionCancel(), QStringLiteral("text"), w);
        auto *send = appDialogButton(t.actionSend(), QStringLiteral("filled"), w, confirmKey);
        row->addWidget(cancel);
        row->addWidget(send);
        QObject::connect(cancel, &QPushButton::clicked, &route, [&route] { route.close(false); });
        QObject::connect(send, &QPushButton::clicked, &route, [&route] { route.close(true); });
        return w;
    };
    const QVariant answer = co_await kit::showAppDialog(context, std::move(buildDialog));
    // An invalid answer, one that carries no value, counts as no: the mail goes out only after a
    // click on the send button.
    co_return answer.isValid() && answer.toBool();
}

// Asks what to do with unsaved content. The three buttons close the route with the enum value as
// an int, which is turned back into a ComposeCloseChoice after the wait.
QCoro::Task<std::optional<ComposeCloseChoice>> askClose(QWidget *context)
{
    const AppL10n t = viewTexts(context);
    kit::AppDialogBuilder buildDialog = [=](kit::AppDialogRoute &route) {
        QWidget *w = appDialogPage(QStringLiteral("discardComposeDialog"), 400);
        w->layout()->addWidget(appDialogTitle(t.composeDiscardTitle(), w));
        addBody(w, t.composeDiscardBody());
        QHBoxLayout *row = appDialogActions(w);
        auto *cancel = appDialogButton(t.actionCancel(), QStringLiteral("text"), w);
        auto *discard = appDialogButton(t.composeCloseDiscard(), QStringLiteral("text"), w,
                                        QStringLiteral("discardComposeButton"));
        discard->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeRoles::of(w->palette()).error.name()));
        auto *save = appDialogButton(t.composeCloseSave(), QStringLiteral("filled"), w,
                                     QStringLiteral("saveComposeButton"));
        row->addWidget(cancel);
        row->addWidget(discard);
        row->addWidget(save);
        QObject::connect(cancel, &QPushButton::clicked, &route,
                         [&route] { route.close(int(ComposeCloseChoice::cancel)); });
        QObject::connect(discard, &QPushButton::clicked, &route,
                         [&route] { route.close(int(ComposeCloseChoice::discard)); });
        QObject::connect(save, &QPushButton::clicked, &route,
                         [&route] { route.close(int(ComposeCloseChoice::save)); });
        return w;
    };
    const QVariant answer = co_await kit::showAppDialog(context, std::move(buildDialog));
    // No value means that none of the buttons answered. It is kept apart from cancel here, though
    // ComposeWindow::closeWindow leaves the window open for both.
    if (!answer.isValid())
        co_return std::nullopt;
    co_return ComposeCloseChoice(answer.toInt());
}

// Several files of any type to attach, or one picture to place in the text.
QCoro::Task<QStringList> pickLocalFiles(QWidget *context, bool picturesOnly)
{
    kit::FilePickRequest request;
    // Attachments may be several files of any type; a picture for the text is a single one, and
    // insertInlinePicture reads only the first path.
    request.several = !picturesOnly;
    if (picturesOnly) {
        request.filterName = QStringLiteral("Images");
        request.extensions = {QStringLiteral("png"), QStringLiteral("jpg"),  QStringLiteral("jpeg"),
                              QStringLiteral("gif"), QStringLiteral("webp"), QStringLiteral("bmp")};
    }
    // The shared pointer is held in this coroutine so that the picker lives until the wait is
    // over, even if the current picker is replaced meanwhile.
    std::shared_ptr<kit::FilePicker> picker = kit::FilePicker::current();
    const QList<kit::PickedFile> files = co_await picker->pick(context, std::move(request));
    QStringList paths;
    for (const kit::PickedFile &file : files)
        paths << file.path;
    co_return paths;
}

// Not a coroutine itself: it hands on the task of promptDate. The bounds and the first shown day
// come from the caller, ComposeWindow::scheduleSend.
QCoro::Task<std::optional<QDate>> pickDate(QWidget *context, QDate first, QDate initial, QDate last)
{
    const AppL10n t = viewTexts(context);
    return promptDate(context, {.pageKey = QStringLiteral("composeScheduleDate"),
                                .okKey = QStringLiteral("composeScheduleDateOk"),
                                .first = first,
                                .initial = initial,
                                .last = last,
                                .cancelText = t.actionCancel(),
                                .okText = t.actionDone()});
}

QCoro::Task<std::optional<QTime>> pickTime(QWidget *context, QTime initial)
{
    const AppL10n t = viewTexts(context);
    return promptTime(context, {.pageKey = QStringLiteral("composeScheduleTime"),
                                .okKey = QStringLiteral("composeScheduleTimeOk"),
                                .initial = initial,
                                .cancelText = t.actionCancel(),
                                .okText = t.actionDone()});
}

void searchPeople(QWidget *context)
{
    // The router is looked up from the top-level window, since the compose window may sit anywhere
    // inside it. Without a window, a router view or a router the request does nothing.
    QWidget *window = context ? context->window() : nullptr;
    auto *pages = window ? window->findChild<kit::RouterView *>() : nullptr;
    if (!pages || !pages->router())
        return;
    // Nobody waits for the contacts page to leave; a failed navigation changes nothing.
    auto opened = [](kit::Router *router) -> QCoro::Task<> {
        // The router comes in as a parameter, not a capture: the lambda object is gone when
        // searchPeople returns, while the coroutine may still be waiting, and only parameters are
        // copied into its frame.
        co_await router->push(QStringLiteral("/contacts"));
    };
    kit::startDetached(opened(pages->router()), lcComposePrompts());
}

} // namespace

ComposePrompts ComposePrompts::defaults()
{
    // The leading :: is needed where a free function shares its name with a member of
    // ComposePrompts, as the plain name would find the member first. pickLocalFiles has no such
    // namesake.
    ComposePrompts p;
    p.confirmSend = &::confirmSend;
    p.askClose = &::askClose;
    p.pickFiles = &pickLocalFiles;
    p.pickDate = &::pickDate;
    p.pickTime = &::pickTime;
    p.searchPeople = &::searchPeople;
    // A notice is dropped without an error when there is no context widget or its window has no
    // notice host.
    p.notify = [](QWidget *context, Notice notice) {
        if (!context)
            return;
        if (NoticeHost *host = NoticeHost::ofWindow(context))
            host->showNotice(std::move(notice));
    };
    return p;
}
