#include "features/calendar/presentation/add_calendar_dialog.h"

#include "core/widgets/dialog_page.h"
#include "core/widgets/theme_roles.h"
#include "features/calendar/application/calendar_cubit.h"
#include "kit/blank_text.h"
#include "kit/dialogs/show_app_dialog.h"

#include <QAbstractButton>
#include <QHBoxLayout>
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
        p.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
        if (!isChecked())
            return;
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ThemeRoles::of(palette()).onSurface, 2));
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c = QRectF(rect()).center();
        p.drawPolyline(QPolygonF{c + QPointF(-5, 0), c + QPointF(-1.5, 3.5), c + QPointF(5, -3.5)});
    }

private:
    QString colour_;
};

class AddCalendarPage : public QWidget {
public:
    AddCalendarPage(AppL10n texts, CalendarCubit *cubit, kit::AppDialogRoute &route)
        : texts_(std::move(texts)), cubit_(cubit), route_(&route)
    {
        setObjectName(QStringLiteral("addCalendarDialog"));
        QVBoxLayout *column = appDialogColumn(this, 10);
        column->addWidget(appDialogTitle(texts_.calendarAjouter(), this));
        name_ = new QLineEdit(this);
        name_->setObjectName(QStringLiteral("addCalendarName"));
        name_->setPlaceholderText(texts_.calendarNomCalendrier());
        name_->setMinimumWidth(340);
        column->addWidget(name_);
        auto *colourLabel = new QLabel(texts_.calendarCouleur(), this);
        QFont small = colourLabel->font();
        small.setPointSizeF(small.pointSizeF() * 0.9);
        colourLabel->setFont(small);
        column->addWidget(colourLabel);
        auto *swatches = new QHBoxLayout;
        swatches->setSpacing(8);
        for (const QString &colour : calendarPalette()) {
            auto *swatch = new ColourSwatch(colour, this);
            swatch->setChecked(colour == selected_);
            connect(swatch, &QAbstractButton::clicked, this, [this, colour] { choose(colour); });
            swatches_.append(swatch);
            swatches->addWidget(swatch);
        }
        swatches->addStretch();
        column->addLayout(swatches);
        error_ = new QLabel(this);
        error_->setObjectName(QStringLiteral("addCalendarError"));
        error_->setTextFormat(Qt::PlainText);
        error_->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeRoles::of(palette()).error.name()));
        error_->hide();
        column->addWidget(error_);
        QHBoxLayout *actions = appDialogActions(this);
        cancel_ = appDialogButton(texts_.actionCancel(), QStringLiteral("text"), this,
                                  QStringLiteral("addCalendarCancel"));
        save_ = appDialogButton(texts_.actionSave(), QStringLiteral("filled"), this,
                                QStringLiteral("addCalendarSave"));
        actions->addWidget(cancel_);
        actions->addWidget(save_);
        connect(cancel_, &QPushButton::clicked, this, [this] {
            if (route_)
                route_->close();
        });
        connect(save_, &QPushButton::clicked, this, [this] { creer(); });
        connect(name_, &QLineEdit::returnPressed, this, [this] { creer(); });
        name_->setFocus();
    }

private:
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
        save_->setText(busy ? QStringLiteral("…") : texts_.actionSave());
    }

    void setError(const QString &text)
    {
        error_->setText(text);
        error_->setVisible(!text.isEmpty());
    }

    QCoro::Task<> creer()
    {
        if (busy_)
            co_return;
        const QString name = kit::trimmedBlank(name_->text());
        if (name.isEmpty()) {
            setError(texts_.calendarDonnezNom());
            co_return;
        }
        setBusy(true);
        setError(QString());
        QPointer<AddCalendarPage> self(this);
        bool ok = true;
        try {
            if (!cubit_)
                throw std::runtime_error("no holder");
            co_await cubit_->addCalendar(name, selected_);
        } catch (...) {
            ok = false;
        }
        if (!self)
            co_return;
        if (ok) {
            if (route_)
                route_->close(true);
            co_return;
        }
        setBusy(false);
        setError(texts_.calendarCreationEchouee());
    }

    AppL10n texts_;
    QPointer<CalendarCubit> cubit_;
    QPointer<kit::AppDialogRoute> route_;
    QString selected_ = calendarPalette().first();
    bool busy_ = false;
    QLineEdit *name_ = nullptr;
    QList<ColourSwatch *> swatches_;
    QLabel *error_ = nullptr;
    QPushButton *cancel_ = nullptr;
    QPushButton *save_ = nullptr;
};

} // namespace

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
    kit::AppDialogBuilder buildDialog = [texts, cubit](kit::AppDialogRoute &route) {
        return new AddCalendarPage(texts, cubit, route);
    };
    co_await kit::showAppDialog(context, buildDialog);
}
