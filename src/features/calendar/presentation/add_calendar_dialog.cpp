/*
 * Shows the dialog that creates a calendar and keeps it open until the creation succeeds. The page
 * checks the name and closes its route with the name and colour; the save function given to
 * showEditorUntilSaved passes them to the cubit and returns a failure text or nothing. The route's
 * submittingChanged signal switches the page's busy state, and a failure text reaches the page's
 * error line through the sink. Name and colour travel as a two-item list, so both ends must keep
 * the same order.
 */
#include "features/calendar/presentation/add_calendar_dialog.h"

#include "core/error/app_error.h"
#include "core/error/app_error_text.h"
#include "core/widgets/dialog_page.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/theme_roles.h"
#include "core/widgets/wrap_layout.h"
#include "features/calendar/application/calendar_cubit.h"
#include "kit/blank_text.h"
#include "kit/dialogs/edit_until_saved.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// One round swatch; the chosen one wears a ring and a check mark.
class ColourSwatch : public QAbstractButton {
public:
    ColourSwatch(const QString &colour, QWidget *parent) : QAbstractButton(parent), colour_(colour)
    {
        // The colour makes the name distinct for each swatch, as in "addCalendarColor-#0F6CBD".
        setObjectName(QStringLiteral("addCalendarColor-") + colour);
        setCheckable(true);
        setFixedSize(26, 26);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(colour);
    }
    QString colour() const { return colour_; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(colour_));
        // The inset leaves room for the ring: in the 26-pixel square the disc spans 2 to 24, and
        // the ring, a 2-pixel pen centred on 1 and 25, fills the border up to it.
        p.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
        if (!isChecked())
            return;
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ThemeRoles::of(palette()).onSurface, 2));
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c = QRectF(rect()).center();
        // The offsets are from the centre (13, 13), so the mark runs through (8, 13), (11.5, 16.5)
        // and (18, 9.5).
        p.drawPolyline(QPolygonF{c + QPointF(-5, 0), c + QPointF(-1.5, 3.5), c + QPointF(5, -3.5)});
    }

private:
    QString colour_;
};

// The page closes its route with the calendar to create, [name, colour]; the route stays
// (busy meanwhile) until the creation succeeds.
class AddCalendarPage : public QWidget {
public:
    AddCalendarPage(AppL10n texts, kit::AppDialogRoute &route) : texts_(std::move(texts)), route_(&route)
    {
        setObjectName(QStringLiteral("addCalendarDialog"));
        QVBoxLayout *column = appDialogColumn(this, 10);
        column->addWidget(appDialogTitle(texts_.calendarAjouter(), this));
        auto *nameLabel = new QLabel(texts_.calendarNomCalendrier(), this);
        nameLabel->setObjectName(QStringLiteral("addCalendarNameLabel"));
        nameLabel->setTextFormat(Qt::PlainText);
        column->addWidget(nameLabel);
        name_ = new QLineEdit(this);
        name_->setObjectName(QStringLiteral("addCalendarName"));
        name_->setAccessibleName(texts_.calendarNomCalendrier());
        name_->setMinimumWidth(340);
        nameLabel->setBuddy(name_);
        column->addWidget(name_);
        auto *colourLabel = new QLabel(texts_.calendarCouleur(), this);
        QFont small = colourLabel->font();
        small.setPointSizeF(small.pointSizeF() * 0.9);
        colourLabel->setFont(small);
        column->addWidget(colourLabel);
        auto *swatchBox = new QWidget(this);
        swatchBox->setObjectName(QStringLiteral("addCalendarPalette"));
        auto *swatches = new WrapLayout(swatchBox, 8);
        swatches->setContentsMargins(0, 0, 0, 0);
        for (const QString &colour : calendarPalette()) {
            auto *swatch = new ColourSwatch(colour, swatchBox);
            // selected_ already holds the first palette colour when the constructor's body runs,
            // so one swatch starts out checked.
            swatch->setChecked(colour == selected_);
            connect(swatch, &QAbstractButton::clicked, this, [this, colour] { choose(colour); });
            swatches_.append(swatch);
            swatches->addWidget(swatch);
        }
        column->addWidget(swatchBox);
        error_ = new QLabel(this);
        error_->setObjectName(QStringLiteral("addCalendarError"));
        // QLabel detects rich text by default; plain text makes any tag inside a failure message
        // show as characters.
        error_->setTextFormat(Qt::PlainText);
        error_->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeRoles::of(palette()).error.name()));
        error_->hide();
        column->addWidget(error_);
        QHBoxLayout *actions = appDialogActions(this);
        cancel_ = appDialogButton(texts_.actionCancel(), QStringLiteral("text"), this,
                                  QStringLiteral("addCalendarCancel"));
        save_ = appDialogButton(texts_.actionSave(), QStringLiteral("filled"), this,
                                QStringLiteral("addCalendarSave"));
        // The ring is a child of the save button and in no layout, so setBusy places it by hand.
        ring_ = new ProgressRing(16, 2, save_, QPalette::ButtonText);
        ring_->setObjectName(QStringLiteral("addCalendarSaveProgress"));
        ring_->hide();
        actions->addWidget(cancel_);
        actions->addWidget(save_);
        connect(cancel_, &QPushButton::clicked, this, [this] {
            if (route_)
                route_->close();
        });
        connect(save_, &QPushButton::clicked, this, [this] { creer(); });
        // The busy state follows the route's signal and is not set by creer, so it also ends when
        // the route reports that a failed save is over.
        connect(&route, &kit::AppDialogRoute::submittingChanged, this, [this](bool busy) { setBusy(busy); });
        name_->setFocus();
    }

    void setError(const QString &text)
    {
        // An empty text hides the label, so the line takes no room in the column.
        error_->setText(text);
        error_->setVisible(!text.isEmpty());
    }

protected:
    // Enter saves from any control of the dialog (the name, a swatch), as the field does; on
    // the Cancel button it cancels. The field and the swatches leave the key to the page.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
            // The base class ignores the key, which lets it travel on to the parent widget.
            QWidget::keyPressEvent(event);
            return;
        }
        event->accept();
        // Tested before creer, or Enter on Cancel would create the calendar.
        if (cancel_->hasFocus()) {
            if (route_ && !busy_)
                route_->close();
            return;
        }
        creer();
    }

private:
    // The swatches are in no exclusive group, and a click has already toggled one when this runs.
    // Setting each of them from selected_ unchecks the former choice, checks again a swatch
    // clicked twice and, while busy, undoes the click.
    void choose(const QString &colour)
    {
        if (!busy_)
            selected_ = colour;
        for (ColourSwatch *swatch : swatches_)
            swatch->setChecked(swatch->colour() == selected_);
    }

    void setBusy(bool busy)
    {
        busy_ = busy;
        cancel_->setEnabled(!busy);
        save_->setEnabled(!busy);
        // The ring stands in the label's place; the button keeps its width.
        save_->setMinimumWidth(busy ? save_->width() : 0);
        // The text changes only after the width is pinned, because width() must be read while the
        // button still has its label's size; going back to 0 lifts the pin.
        save_->setText(busy ? QString() : texts_.actionSave());
        // Centres the ring: a 16-pixel ring in an 80-pixel button goes to x = 32.
        ring_->move((save_->width() - ring_->width()) / 2, (save_->height() - ring_->height()) / 2);
        ring_->setVisible(busy);
    }

    void creer()
    {
        // Disabling the save button does not stop Enter, which comes here through keyPressEvent;
        // without this test it could submit a second time during a save.
        if (busy_)
            return;
        // A name made of blanks becomes empty and is refused with a message, the dialog staying
        // open; otherwise the trimmed form is the one sent.
        const QString name = kit::trimmedBlank(name_->text());
        if (name.isEmpty()) {
            setError(texts_.calendarDonnezNom());
            return;
        }
        // Clears the message of an earlier attempt before the new one starts.
        setError(QString());
        if (route_)
            route_->close(QStringList{name, selected_});
    }

    AppL10n texts_;
    // Becomes null once the route is destroyed, hence the test before each close.
    QPointer<kit::AppDialogRoute> route_;
    QString selected_ = calendarPalette().first();
    bool busy_ = false;
    // The page's widget tree owns these widgets; the pointers only give access to them.
    QLineEdit *name_ = nullptr;
    QList<ColourSwatch *> swatches_;
    QLabel *error_ = nullptr;
    QPushButton *cancel_ = nullptr;
    QPushButton *save_ = nullptr;
    ProgressRing *ring_ = nullptr;
};

} // namespace

// The first colour is the dialog's starting choice, so the list must never be empty: selected_
// takes first() without a test.
const QStringList &calendarPalette()
{
    static const QStringList palette{QStringLiteral("#0F6CBD"), QStringLiteral("#107C10"),
                                     QStringLiteral("#C50F1F"), QStringLiteral("#5C2D91"),
                                     QStringLiteral("#CA5010"), QStringLiteral("#038387")};
    return palette;
}

QCoro::Task<> showAddCalendarDialog(QWidget *context, CalendarCubit *cubit)
{
    const AppL10n texts = viewTexts(context);
    // The page, for the failure's line in it.
    auto shown = std::make_shared<QPointer<AddCalendarPage>>();
    // The page does not exist yet when the sink is made, so both share this holder: the builder
    // fills it and the sink reads it later. The QPointer inside turns null if the page is
    // destroyed.
    kit::AppDialogBuilder buildDialog = [texts, shown](kit::AppDialogRoute &route) {
        auto *page = new AddCalendarPage(texts, route);
        *shown = page;
        return page;
    };
    // The cubit can be destroyed while the dialog is open; a save after that returns the general
    // failure text and does not touch it.
    QPointer<CalendarCubit> holder(cubit);
    // A returned text means failure, nullopt success. As a coroutine lambda it reads holder and
    // texts from the closure itself, so the closure has to outlive the task.
    kit::EditorSave save = [holder, texts](QVariant value) -> QCoro::Task<std::optional<QString>> {
        const QStringList calendar = value.toStringList();
        if (!holder)
            co_return texts.calendarCreationEchouee();
        try {
            co_await holder->addCalendar(calendar.value(0), calendar.value(1));
        } catch (...) {
            // fromCurrent takes no argument and works on the exception being handled, so the call
            // has to stay inside the catch block.
            co_return texts.calendarCreationFailedBecause(appErrorText(AppError::fromCurrent(), texts));
        }
        co_return std::nullopt;
    };
    kit::SaveFailureSink said = [shown](const QString &text) {
        if (*shown)
            (*shown)->setError(text);
    };
    co_await kit::showEditorUntilSaved(context, std::move(buildDialog), std::move(save), std::move(said));
}
