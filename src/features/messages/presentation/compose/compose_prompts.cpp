// The compose window's default questions and pickers: application dialogs (in-window
// overlays), the system's file dialog, and the window's notices.
#include "features/messages/presentation/compose/compose_window.h"

#include "core/widgets/dialog_page.h"
#include "core/widgets/notice_host.h"
#include "core/widgets/theme_roles.h"
#include "kit/dialogs/show_app_dialog.h"

#include <QCalendarWidget>
#include <QCoroSignal>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

void addBody(QWidget *page, const QString &text)
{
    auto *label = new QLabel(text, page);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    page->layout()->addWidget(label);
}

QCoro::Task<bool> confirmSend(QWidget *context, QString dialogKey, QString title, QString body,
                              QString confirmKey)
{
    const AppL10n t = viewTexts(context);
    const QVariant answer = co_await kit::showAppDialog(context, [=](kit::AppDialogRoute &route) {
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
    });
    co_return answer.isValid() && answer.toBool();
}

QCoro::Task<std::optional<ComposeCloseChoice>> askClose(QWidget *context)
{
    const AppL10n t = viewTexts(context);
    const QVariant answer = co_await kit::showAppDialog(context, [=](kit::AppDialogRoute &route) {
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
    });
    if (!answer.isValid())
        co_return std::nullopt;
    co_return ComposeCloseChoice(answer.toInt());
}

QCoro::Task<QStringList> pickFiles(QWidget *context, bool picturesOnly)
{
    QPointer<QFileDialog> dialog = new QFileDialog(context ? context->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(picturesOnly ? QFileDialog::ExistingFile : QFileDialog::ExistingFiles);
    if (picturesOnly)
        dialog->setNameFilter(QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.webp *.bmp)"));
    dialog->open();
    const auto result = co_await qCoro(dialog.data(), &QFileDialog::finished);
    if (!dialog || result != QDialog::Accepted)
        co_return QStringList();
    co_return dialog->selectedFiles();
}

QCoro::Task<std::optional<QDate>> pickDate(QWidget *context, QDate first, QDate initial, QDate last)
{
    const AppL10n t = viewTexts(context);
    const QVariant picked = co_await kit::showAppDialog(context, [=](kit::AppDialogRoute &route) {
        QWidget *w = appDialogPage(QStringLiteral("composeScheduleDate"), 320);
        auto *calendar = new QCalendarWidget(w);
        calendar->setLocale(QLocale());
        calendar->setMinimumDate(first);
        calendar->setMaximumDate(last);
        calendar->setSelectedDate(initial);
        w->layout()->addWidget(calendar);
        QHBoxLayout *row = appDialogActions(w);
        auto *cancel = appDialogButton(t.actionCancel(), QStringLiteral("text"), w);
        auto *ok = appDialogButton(t.actionDone(), QStringLiteral("filled"), w,
                                   QStringLiteral("composeScheduleDateOk"));
        row->addWidget(cancel);
        row->addWidget(ok);
        QObject::connect(cancel, &QPushButton::clicked, &route, [&route] { route.close(); });
        QObject::connect(ok, &QPushButton::clicked, &route,
                         [&route, calendar] { route.close(calendar->selectedDate()); });
        return w;
    });
    if (!picked.isValid())
        co_return std::nullopt;
    co_return picked.toDate();
}

QCoro::Task<std::optional<QTime>> pickTime(QWidget *context, QTime initial)
{
    const AppL10n t = viewTexts(context);
    const QVariant picked = co_await kit::showAppDialog(context, [=](kit::AppDialogRoute &route) {
        QWidget *w = appDialogPage(QStringLiteral("composeScheduleTime"), 240);
        auto *edit = new QTimeEdit(initial, w);
        edit->setDisplayFormat(QStringLiteral("HH:mm"));
        w->layout()->addWidget(edit);
        QHBoxLayout *row = appDialogActions(w);
        auto *cancel = appDialogButton(t.actionCancel(), QStringLiteral("text"), w);
        auto *ok = appDialogButton(t.actionDone(), QStringLiteral("filled"), w,
                                   QStringLiteral("composeScheduleTimeOk"));
        row->addWidget(cancel);
        row->addWidget(ok);
        QObject::connect(cancel, &QPushButton::clicked, &route, [&route] { route.close(); });
        QObject::connect(ok, &QPushButton::clicked, &route, [&route, edit] { route.close(edit->time()); });
        return w;
    });
    if (!picked.isValid())
        co_return std::nullopt;
    co_return picked.toTime();
}

} // namespace

ComposePrompts ComposePrompts::defaults()
{
    ComposePrompts p;
    p.confirmSend = &::confirmSend;
    p.askClose = &::askClose;
    p.pickFiles = &::pickFiles;
    p.pickDate = &::pickDate;
    p.pickTime = &::pickTime;
    p.notify = [](QWidget *context, Notice notice) {
        if (!context)
            return;
        if (NoticeHost *host = NoticeHost::ofWindow(context))
            host->showNotice(std::move(notice));
    };
    return p;
}
