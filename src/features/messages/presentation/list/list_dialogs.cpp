/*
 * Runs the message list's modal questions as coroutines and turns the answers into plain values: a
 * snooze moment, a list of categories, a yes or no. Each dialog follows one path: a builder lambda
 * creates the page, its buttons close the route with a value, and the awaiting coroutine reads
 * that value as a QVariant, where an invalid one means nothing was chosen. The snooze dialog may
 * go on to a date and a time prompt before the moment is computed. The date and text rules sit in
 * functions without widgets, which take the current time as an argument where they need it.
 */
#include "features/messages/presentation/list/list_dialogs.h"
#include "features/messages/domain/message_categories.h"
#include "kit/safe_html/untrusted_text.h"

#include "core/error/app_error_text.h"
#include "core/widgets/date_time_prompts.h"
#include "core/widgets/dialog_page.h"
#include "core/widgets/theme_roles.h"
#include "kit/clock.h"
#include "kit/dialogs/edit_until_saved.h"
#include "kit/dialogs/show_app_dialog.h"
#include "kit/icons.h"
#include "kit/safe_html/outside_text_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr qint64 kDay = 24 * 3600;

QDateTime eightOClock(const QDate &day)
{
    return QDateTime(day, QTime(8, 0), Qt::LocalTime);
}

// Offers today up to 365 days ahead with tomorrow preselected: on 10 March 2025 the range is 10
// March 2025 to 10 March 2026, starting at 11 March. Today being allowed means a chosen hour can
// already have passed, which customSnoozeMoment filters out.
QCoro::Task<std::optional<QDate>> pickDate(QWidget *context, QDateTime now, AppL10n l10n)
{
    return promptDate(context, {.pageKey = QStringLiteral("snoozeDatePicker"),
                                .okKey = QStringLiteral("snoozeDateOk"),
                                .calendarKey = QStringLiteral("snoozeCalendar"),
                                .first = now.date(),
                                .initial = now.addDays(1).date(),
                                .last = now.addDays(365).date(),
                                .cancelText = l10n.actionCancel(),
                                .okText = QStringLiteral("OK")});
}

QCoro::Task<std::optional<QTime>> pickTime(QWidget *context, AppL10n l10n)
{
    return promptTime(context, {.pageKey = QStringLiteral("snoozeTimePicker"),
                                .okKey = QStringLiteral("snoozeTimeOk"),
                                .editKey = QStringLiteral("snoozeTime"),
                                .initial = QTime(8, 0),
                                .cancelText = l10n.actionCancel(),
                                .okText = QStringLiteral("OK")});
}

} // namespace

// Maps a preset id from the snooze dialog to a moment in local time. An id it doesn't know,
// including "custom", gives nullopt, so a new preset needs a branch here as well as a row in the
// dialog.
std::optional<QDateTime> snoozeMoment(const QString &choice, const QDateTime &now)
{
    const QDateTime local = now.toLocalTime();
    // Counted from the current time, not from the morning: 14:20 becomes 17:20.
    if (choice == QLatin1String("later"))
        return local.addSecs(3 * 3600);
    const QDateTime morning = eightOClock(local.date());
    if (choice == QLatin1String("tomorrow"))
        return morning.addSecs(kDay);
    // Qt numbers weekdays from 1 (Monday) to 7 (Sunday), so 0 is free to mean that no weekday was
    // asked for.
    const int wanted = choice == QLatin1String("weekend")    ? Qt::Saturday
                       : choice == QLatin1String("nextweek") ? Qt::Monday
                                                             : 0;
    if (!wanted)
        return std::nullopt;
    QDateTime at = morning;
    // Steps before it tests, so today never counts: "weekend" takes three steps on a Wednesday,
    // but on a Saturday it takes seven and lands on the Saturday after.
    do {
        at = at.addSecs(kDay);
    } while (at.date().dayOfWeek() != wanted);
    return at;
}

// Joins the picked day and time in local time, with 08:00 when no time is given. The result must
// lie strictly after now, otherwise it is nullopt: today without a time, asked at 10:00, yields
// nothing.
std::optional<QDateTime> customSnoozeMoment(const QDate &day, const std::optional<QTime> &time,
                                            const QDateTime &now)
{
    const QTime t = time.value_or(QTime(8, 0));
    // Seconds are dropped, so picking the current minute gives a moment that isn't later than now
    // and is refused below.
    const QDateTime at(day, QTime(t.hour(), t.minute()), Qt::LocalTime);
    if (!(at > now))
        return std::nullopt;
    return at;
}

// Splits on commas, trims each piece and drops empty ones: " Work, ,Home" gives "Work" and "Home".
// Order and duplicates are kept, and blank text gives an empty list.
QStringList parseCategories(const QString &text)
{
    QStringList out;
    for (const QString &piece : text.split(QLatin1Char(','))) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            out << trimmed;
    }
    return out;
}

QCoro::Task<std::optional<QDateTime>> showSnoozeDialog(QWidget *context)
{
    // The widget can be destroyed while the coroutine is suspended, so it is tracked here and
    // checked again before each further prompt is opened on it.
    QPointer<QWidget> caller(context);
    const AppL10n l10n = viewTexts(context);
    kit::AppDialogBuilder buildDialog = [l10n](kit::AppDialogRoute &route) {
        QWidget *w = appDialogPage(QStringLiteral("snoozeDialog"), 300);
        w->layout()->addWidget(appDialogTitle(l10n.snooze(), w));
        const ThemeRoles colors = ThemeRoles::of(w->palette());
        const struct {
            const char *id;
            const char *key;
            QString label;
            const char *glyph;
        } options[] = {
            {"later", "snoozeLater", l10n.snoozeLater(), "schedule"},
            {"tomorrow", "snoozeTomorrow", l10n.snoozeTomorrow(), "wb_sunny"},
            {"weekend", "snoozeWeekend", l10n.snoozeWeekend(), "weekend"},
            {"nextweek", "snoozeNextWeek", l10n.snoozeNextWeek(), "next_week"},
            {"custom", "snoozeCustom", l10n.snoozeCustom(), "calendar_month"},
        };
        for (const auto &option : options) {
            auto *b = appDialogButton(option.label, QStringLiteral("text"), w);
            b->setObjectName(QString::fromLatin1(option.key));
            b->setIcon(kit::Icons::icon(QString::fromLatin1(option.glyph), colors.onSurfaceVariant, 20));
            b->setStyleSheet(QStringLiteral("text-align: left; padding-left: 8px;"));
            const QString id = QString::fromLatin1(option.id);
            // The id is captured by value because the click comes after the builder has returned.
            // With the route as context object, the connection ends when the route does, so the
            // reference isn't used after that.
            QObject::connect(b, &QPushButton::clicked, &route, [&route, id] { route.close(id); });
            w->layout()->addWidget(b);
        }
        return w;
    };
    const QVariant choice = co_await kit::showAppDialog(context, std::move(buildDialog));
    if (!choice.isValid())
        co_return std::nullopt;
    const QString id = choice.toString();
    // Read after the choice is made, so "later" counts from the answer and not from when the
    // dialog opened.
    const QDateTime now = kit::Clock::current()->now();
    if (id != QLatin1String("custom"))
        co_return snoozeMoment(id, now);
    if (!caller)
        co_return std::nullopt;
    const std::optional<QDate> day = co_await pickDate(caller, now, l10n);
    if (!day || !caller)
        co_return std::nullopt;
    const std::optional<QTime> time = co_await pickTime(caller, l10n);
    // The clock is read again because the two prompts may have stayed open for a while; the check
    // against the past must use the present time.
    co_return customSnoozeMoment(*day, time, kit::Clock::current()->now());
}

QCoro::Task<std::optional<QList<kit::OutsideText>>> editCategories(QWidget *context,
                                                                   QList<kit::OutsideText> categories,
                                                                   CategoriesSave save)
{
    const AppL10n l10n = viewTexts(context);
    // The error label exists only once the builder has run, while the failure sink is set up
    // outside it. Both share this holder, and the inner QPointer turns null when the label is
    // destroyed.
    auto failure = std::make_shared<QPointer<QLabel>>();
    kit::AppDialogBuilder buildDialog = [l10n, categories, failure](kit::AppDialogRoute &route) {
        QWidget *w = appDialogPage(QStringLiteral("categoriesDialog"), 360);
        w->layout()->addWidget(appDialogTitle(l10n.categorize(), w));
        auto *label = new QLabel(l10n.categoriesDialogTitle(), w);
        label->setTextFormat(Qt::PlainText);
        // The server's categories as one shown line; left as shown, they go back as they came.
        auto *field = new QLineEdit(w);
        kit::showStoredText(field, categoriesInOneText(categories));
        field->setObjectName(QStringLiteral("categoriesField"));
        field->setPlaceholderText(l10n.categoriesFieldHint());
        auto *helper = new QLabel(l10n.categoriesFieldHelper(), w);
        helper->setTextFormat(Qt::PlainText);
        helper->setForegroundRole(QPalette::PlaceholderText);
        QFont small = helper->font();
        small.setPixelSize(12);
        helper->setFont(small);
        w->layout()->addWidget(label);
        w->layout()->addWidget(field);
        w->layout()->addWidget(helper);
        *failure = appDialogErrorLine(w, QStringLiteral("categoriesError"));
        QHBoxLayout *row = appDialogActions(w);
        auto *cancel = appDialogButton(l10n.actionCancel(), QStringLiteral("text"), w);
        auto *save = appDialogButton(l10n.actionSave(), QStringLiteral("filled"), w);
        save->setObjectName(QStringLiteral("saveCategoriesButton"));
        row->addWidget(cancel);
        row->addWidget(save);
        disableWhileSaving(route, save);
        QObject::connect(cancel, &QPushButton::clicked, &route, [&route] { route.close(); });
        QPointer<QLabel> error(*failure);
        QObject::connect(save, &QPushButton::clicked, &route, [&route, field, error, categories] {
            setAppDialogError(error, QString());
            // Untouched text returns the original list instead of parsing the line again, since a
            // category that itself contains a comma would come back as two.
            route.close(QVariant::fromValue(
                kit::unchangedStoredText(field) ? categories : categoriesOf(parseCategories(field->text()))));
        });
        // Enter goes through the button, and click() does nothing on a disabled button, so Enter
        // can't submit while the button is disabled.
        QObject::connect(field, &QLineEdit::returnPressed, save, &QPushButton::click);
        field->setFocus();
        return w;
    };
    // Reports nullopt for a successful save and a message for a refused one; without a save
    // callback every value is accepted. The captures live in the lambda object and are read after
    // the await, so that object must outlive the running coroutine.
    kit::EditorSave store = [save = std::move(save),
                             l10n](QVariant value) -> QCoro::Task<std::optional<QString>> {
        if (!save)
            co_return std::nullopt;
        const std::optional<AppError> refused = co_await save(value.value<QList<kit::OutsideText>>());
        if (!refused)
            co_return std::nullopt;
        co_return appErrorText(*refused, l10n);
    };
    kit::SaveFailureSink said = [failure](const QString &text) { setAppDialogError(*failure, text); };
    const QVariant result = co_await kit::showEditorUntilSaved(context, std::move(buildDialog),
                                                               std::move(store), std::move(said));
    // No result is different from an empty list: nullopt means the edit was abandoned, an empty
    // list means that all categories were removed.
    if (!result.isValid())
        co_return std::nullopt;
    co_return result.value<QList<kit::OutsideText>>();
}

// The strings are taken by value because the coroutine outlives the call expression, and the
// builder copies them again for its own use. An empty title leaves out the heading.
QCoro::Task<bool> confirmDialog(QWidget *context, QString title, QString body, QString confirmText,
                                QString confirmKey, bool destructive)
{
    const AppL10n l10n = viewTexts(context);
    kit::AppDialogBuilder buildDialog = [=](kit::AppDialogRoute &route) {
        QWidget *w = appDialogPage(QStringLiteral("listConfirmDialog"), 360);
        if (!title.isEmpty())
            w->layout()->addWidget(appDialogTitle(title, w));
        auto *text = new QLabel(kit::withoutBidiControls(body), w);
        // QLabel otherwise guesses the format and could render markup found in the body.
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        w->layout()->addWidget(text);
        QHBoxLayout *row = appDialogActions(w);
        auto *cancel = appDialogButton(l10n.actionCancel(), QStringLiteral("text"), w);
        auto *confirm = appDialogButton(confirmText,
                                        destructive ? QStringLiteral("text") : QStringLiteral("filled"), w);
        confirm->setObjectName(confirmKey);
        if (destructive) {
            QPalette pal = confirm->palette();
            pal.setColor(QPalette::ButtonText, ThemeRoles::of(w->palette()).error);
            confirm->setPalette(pal);
            // The colour is set in the palette and in the style sheet, since a style sheet takes
            // precedence over palette colours.
            confirm->setStyleSheet(
                QStringLiteral("color: %1;").arg(ThemeRoles::of(w->palette()).error.name()));
        }
        row->addWidget(cancel);
        row->addWidget(confirm);
        QObject::connect(cancel, &QPushButton::clicked, &route, [&route] { route.close(false); });
        QObject::connect(confirm, &QPushButton::clicked, &route, [&route] { route.close(true); });
        return w;
    };
    const QVariant answer = co_await kit::showAppDialog(context, std::move(buildDialog));
    // Only the confirm button gives true; cancelling and closing without an answer both count as
    // no.
    co_return answer.isValid() && answer.toBool();
}
