/*
 * Turns the state held by the cubit into one of three stacked pages: a busy bar, an error text
 * with a retry button, or a scrolling list of people under a banner. The constructor builds the
 * pages, listens to the cubit, shows its present state and then starts a load. Each later change
 * comes back through followState, which picks the page and, for loaded people, has showPeople
 * rebuild the list from nothing. A change of language takes the same path. Colours bound through
 * orgColour and orgMutedIcon follow the theme on their own, without a rebuild.
 */
#include "features/organisation/presentation/org_explorer_screen.h"

#include "core/widgets/dialog_page.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/row_list_model.h"
#include "core/widgets/state_page.h"
#include "core/widgets/theme_follower.h"
#include "core/widgets/theme_roles.h"
#include "core/widgets/wrap_anywhere_label.h"
#include "features/organisation/presentation/org_people_row.h"
#include "kit/icons.h"
#include "kit/start_detached.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

Q_LOGGING_CATEGORY(lcOrgExplorer, "OrgExplorerScreen")

QLabel *orgLabel(const QString &text, QWidget *parent, int pixelSize, QFont::Weight weight = QFont::Normal)
{
    return sizedPlainLabel(text, parent, pixelSize, weight, PlainLabelWrap::none);
}

// Gives `widget`'s `colourRole` the theme's `role`, now and after every theme change.
void orgColour(QWidget *widget, QPalette::ColorRole colourRole, QColor ThemeRoles::*role)
{
    followTheme(widget, [widget, colourRole, role](const ThemeRoles &roles) {
        // The palette is copied, changed in one role and set back, so the widget's other colours
        // stay as they are.
        QPalette p = widget->palette();
        p.setColor(colourRole, roles.*role);
        widget->setPalette(p);
    });
}

void orgTextColor(QWidget *widget, QColor ThemeRoles::*role)
{
    orgColour(widget, QPalette::WindowText, role);
}

QFrame *orgLine(QWidget *parent, QColor ThemeRoles::*role)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    orgColour(line, QPalette::Window, role);
    return line;
}

// An icon of the theme's muted colour, now and after every theme change.
void orgMutedIcon(QLabel *label, const QString &glyph, int size)
{
    followTheme(label, [label, glyph, size](const ThemeRoles &roles) {
        // A pixmap has its colour drawn in, so a theme change needs a new pixmap and not just a
        // new palette.
        label->setPixmap(kit::Icons::icon(glyph, roles.onSurfaceVariant, size).pixmap(size, size));
    });
}

// No address is longer than a few hundred characters: past that the server's value is cut, and
// the cut shown.
constexpr int kBannerAddressChars = 320;

QString bannerAddress(const kit::OutsideText &address)
{
    const QString line = RowListModel::cleaned(address.oneLine());
    // The limit is applied after cleaning, so it counts what is shown: 320 characters pass whole,
    // while 321 become the first 320 and an ellipsis.
    return line.size() > kBannerAddressChars ? line.left(kBannerAddressChars) + QChar(0x2026) : line;
}

} // namespace

OrgExplorerScreen::OrgExplorerScreen(std::shared_ptr<OrgExplorerCubit> cubit, Hooks hooks, QWidget *parent)
    : QWidget(parent), cubit_(std::move(cubit)), hooks_(std::move(hooks))
{
    setObjectName(QStringLiteral("orgExplorerScreen"));
    setFocusPolicy(Qt::ClickFocus);
    setAutoFillBackground(true);
    orgColour(this, QPalette::Window, &ThemeRoles::surfaceContainerLow);
    const AppL10n t = viewTexts(parent ? parent : this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    column->addWidget(stack_);

    loading_ = new QWidget(stack_);
    auto *loadingColumn = new QVBoxLayout(loading_);
    auto *bar = new QProgressBar(loading_);
    bar->setObjectName(QStringLiteral("orgLoading"));
    // Equal ends of the range put the bar in its busy mode, which shows activity without a
    // percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedWidth(160);
    loadingColumn->addWidget(bar, 0, Qt::AlignCenter);
    stack_->addWidget(loading_);

    // The label and the retry button start without a parent and are handed to makeStatePage;
    // changeEvent later looks the button up among the descendants of that page.
    errorText_ = orgLabel(QString(), nullptr, 14);
    errorText_->setObjectName(QStringLiteral("orgErrorText"));
    orgTextColor(errorText_, &ThemeRoles::onSurfaceVariant);
    QPushButton *retry = appDialogButton(t.actionRetry(), QStringLiteral("tonal"), nullptr,
                                         QStringLiteral("orgRetryButton"));
    connect(retry, &QPushButton::clicked, this,
            [this] { kit::startDetached(cubit_->load(), lcOrgExplorer()); });
    error_ = makeStatePage(stack_, {.iconName = QStringLiteral("error_outline"),
                                    .iconColor = ThemeRoles::of(palette()).error,
                                    .text = errorText_,
                                    .action = retry});
    stack_->addWidget(error_);

    auto *scroll = new QScrollArea(stack_);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the width of the viewport, so long text has to wrap; with the sideways bar
    // switched off, anything wider would be out of reach.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listContent_ = new QWidget;
    listContent_->setObjectName(QStringLiteral("orgList"));
    listColumn_ = new QVBoxLayout(listContent_);
    // From here the scroll area owns listContent_, which was made without a parent for that
    // reason.
    scroll->setWidget(listContent_);
    list_ = scroll;
    stack_->addWidget(list_);

    // The connection comes before the load, so that no change the load makes is missed.
    // followState is also run by hand, because connecting says nothing about the state the cubit
    // already holds.
    connect(cubit_.get(), &kit::CubitBase::changed, this, &OrgExplorerScreen::followState);
    followState();
    kit::startDetached(cubit_->load(), lcOrgExplorer());
}

void OrgExplorerScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The page keeps the keyboard rather than the title bar's search, whose suggestions would
    // cover the banner.
    if (!shownOnce_)
        setFocus(Qt::OtherFocusReason);
    // Only the first show takes the focus; when the page comes back later, the focus is left where
    // it is.
    shownOnce_ = true;
}

OrgExplorerScreen::~OrgExplorerScreen()
{
    // The cubit is shared and may outlive the screen, so it is closed here rather than when its
    // last owner lets go.
    cubit_->close();
}

// The list is made from the state in the current language: a change of language makes it again.
void OrgExplorerScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    // The button's text is set once in the constructor and followState does not touch it, so it is
    // renewed here. The lookup depends on the object name given there.
    if (auto *retry = error_->findChild<QPushButton *>(QStringLiteral("orgRetryButton")))
        retry->setText(viewTexts(this).actionRetry());
    followState();
}

int OrgExplorerScreen::sidePadding() const
{
    // The step lies at kWideFrom itself: a width of 1100 gives 80 on each side, 1099 gives 24.
    return width() >= kWideFrom ? 80 : 24;
}

void OrgExplorerScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new width changes only the margins; the list and its scroll position are kept.
    listColumn_->setContentsMargins(sidePadding(), 24, sidePadding(), 24);
}

// Depends only on the cubit's present state and the current language, so it may be run again at
// any time, as changeEvent does. With loaded people each run makes a new row of cards, which
// starts again at the first card.
void OrgExplorerScreen::followState()
{
    const AppL10n t = viewTexts(this);
    const OrgExplorerState &state = cubit_->state();
    if (std::holds_alternative<OrgExplorerLoading>(state)) {
        stack_->setCurrentWidget(loading_);
    } else if (const auto *error = std::get_if<OrgExplorerError>(&state)) {
        // Network and session errors have sentences of their own; every other kind falls to the
        // general one.
        const AppErrorKind kind = error->error.kind();
        errorText_->setText(kind == AppErrorKind::network        ? t.orgExplorerErreurReseau()
                            : kind == AppErrorKind::unauthorized ? t.orgExplorerErreurSession()
                                                                 : t.orgExplorerErreur());
        stack_->setCurrentWidget(error_);
    } else if (const auto *loaded = std::get_if<OrgExplorerLoaded>(&state)) {
        showPeople(loaded->people);
        stack_->setCurrentWidget(list_);
    }
}

QWidget *OrgExplorerScreen::sectionLabel(QWidget *parent)
{
    const AppL10n t = viewTexts(this);
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    // This line and its twin at the end have the same stretch, so they share the free width
    // equally and keep the title centred.
    line->addWidget(orgLine(row, &ThemeRoles::outlineVariant), 1, Qt::AlignVCenter);
    line->addSpacing(16);
    line->addWidget(orgLabel(t.orgExplorerVousTravaillezAvec(), row, 15, QFont::DemiBold));
    line->addSpacing(6);
    auto *info = new QLabel(row);
    info->setObjectName(QStringLiteral("orgPeopleInfo"));
    orgMutedIcon(info, QStringLiteral("info"), 15);
    info->setToolTip(t.orgExplorerInfobulle());
    line->addWidget(info);
    line->addSpacing(16);
    line->addWidget(orgLine(row, &ThemeRoles::outlineVariant), 1, Qt::AlignVCenter);
    return row;
}

void OrgExplorerScreen::showPeople(const QList<Correspondent> &people)
{
    // Cleared before the old row is deleted, and it stays null when the new list is empty, so
    // peopleRow() does not hand out a dying widget.
    peopleRow_ = nullptr;
    // takeAt passes the item to the caller, which must delete it; the item does not own its
    // widget, so that goes separately. deleteLater keeps the widget alive until control is back in
    // the event loop, in case one of its own handlers is still running. Spacings and the final
    // stretch have no widget.
    while (QLayoutItem *item = listColumn_->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    const AppL10n t = viewTexts(this);
    listColumn_->setContentsMargins(sidePadding(), 24, sidePadding(), 24);
    listColumn_->setSpacing(0);

    auto *banner = new QFrame(listContent_);
    banner->setObjectName(QStringLiteral("orgChartUnavailableBanner"));
    // A style sheet holds its colours as text, so it is written anew for each theme. The selector
    // by object name keeps the border and background off the labels inside and must match the name
    // set above.
    followTheme(banner, [banner](const ThemeRoles &roles) {
        banner->setStyleSheet(
            QStringLiteral("QFrame#orgChartUnavailableBanner { background: %1; border: 1px solid %2; "
                           "border-radius: 4px; }")
                .arg(roles.surfaceContainer.name(), roles.outlineVariant.name()));
    });
    auto *bannerRow = new QHBoxLayout(banner);
    bannerRow->setContentsMargins(20, 16, 20, 16);
    bannerRow->setSpacing(16);
    auto *bannerIcon = new QLabel(banner);
    orgMutedIcon(bannerIcon, QStringLiteral("info"), 16);
    bannerRow->addWidget(bannerIcon, 0, Qt::AlignTop);
    // The address wraps inside itself too: a long one neither widens the page nor hides the
    // sentence around it.
    auto *bannerText = new WrapAnywhereLabel(t.orgExplorerBanniere(cubit_->accountEmail()
                                                                       ? bannerAddress(*cubit_->accountEmail())
                                                                       : t.orgExplorerCeCompte()),
                                             banner);
    QFont bannerFont = bannerText->font();
    bannerFont.setPixelSize(14);
    bannerText->setFont(bannerFont);
    bannerText->setObjectName(QStringLiteral("orgBannerText"));
    bannerRow->addWidget(bannerText, 1);
    listColumn_->addWidget(banner);
    listColumn_->addSpacing(28);
    listColumn_->addWidget(sectionLabel(listContent_));
    listColumn_->addSpacing(20);

    if (people.isEmpty()) {
        QLabel *none = orgLabel(t.orgExplorerPersonne(), listContent_, 14);
        none->setObjectName(QStringLiteral("orgNoPeople"));
        // orgLabel makes labels that do not wrap; this one holds a whole sentence, so wrapping is
        // switched on.
        none->setWordWrap(true);
        orgTextColor(none, &ThemeRoles::onSurfaceVariant);
        listColumn_->addSpacing(24);
        listColumn_->addWidget(none);
        listColumn_->addSpacing(24);
    } else {
        // A view over the people: only the cards in sight are painted, however many there are.
        peopleRow_ = new OrgPeopleRow(listContent_);
        peopleRow_->setPresenceText(t.orgExplorerPresenceIndisponible());
        if (cubit_->accountId()) {
            QPointer<OrgExplorerScreen> self(this);
            // The account id is copied now, so a card writes from the account the list was made
            // for. The screen and its hook are checked at the click, since the screen may be gone
            // by then and composeTo may be empty.
            peopleRow_->setOpen([self, accountId = *cubit_->accountId()](const QString &address) {
                if (self && self->hooks_.composeTo)
                    self->hooks_.composeTo(accountId, address);
            });
        }
        peopleRow_->setPeople(people);
        listColumn_->addWidget(peopleRow_);
    }
    // The stretch takes the height left over, which keeps the content together at the top.
    listColumn_->addStretch(1);
}
