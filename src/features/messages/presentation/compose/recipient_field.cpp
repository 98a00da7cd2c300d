#include "features/messages/presentation/compose/recipient_field.h"
#include "kit/safe_html/untrusted_text.h"

#include "core/widgets/provided.h"
#include "core/widgets/sender_avatar.h"
#include "core/widgets/theme_follower.h"
#include "core/widgets/theme_roles.h"
#include "features/messages/domain/compose_addresses.h"
#include "features/messages/presentation/compose/recipient_flow_layout.h"
#include "kit/clock.h"
#include "kit/icons.h"
#include "l10n/l10n.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace {

const QString kJoin = QStringLiteral("; ");
constexpr int kPanelMaxHeight = 180;
// The input is never narrower: beside chips that leave less, it goes to a line of its own.
constexpr int kInputRoom = 160;

QLabel *plainLabel(const QString &text, int pixelSize, QWidget *parent)
{
    auto *label = new QLabel(kit::withoutBidiControls(text), parent);
    label->setTextFormat(Qt::PlainText);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    return label;
}

// An entry of the suggestions panel: clicking it must leave the focus in the input, or the
// panel would close before the click lands.
QPushButton *panelEntry(const QString &objectName, QWidget *parent)
{
    auto *entry = new QPushButton(parent);
    entry->setObjectName(objectName);
    entry->setFlat(true);
    entry->setFocusPolicy(Qt::NoFocus);
    entry->setCursor(Qt::PointingHandCursor);
    entry->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; padding: 0; }"
                                        "QPushButton:hover { background: palette(midlight); }"));
    return entry;
}

} // namespace

RecipientField::RecipientField(RecipientFieldOptions options, QWidget *parent)
    : QWidget(parent), options_(std::move(options))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildFieldLine(column);
    buildSuggestionsPanel(column);

    debounce_ = new QTimer(this);
    debounce_->setSingleShot(true);
    connect(debounce_, &QTimer::timeout, this, [this] { fetch(pendingQuery_); });

    chips_ = split(options_.controller ? options_.controller->value() : QString());
    syncController();
    rebuildChips();
    connect(input_, &QLineEdit::textChanged, this, &RecipientField::onInputChanged);
    input_->installEventFilter(this);
    if (options_.autofocus)
        QMetaObject::invokeMethod(input_, qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
    retranslate();
}

RecipientField::~RecipientField()
{
    input_->removeEventFilter(this);
}

void RecipientField::buildFieldLine(QVBoxLayout *column)
{
    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, kLineMargin, 0, kLineMargin);
    line->setSpacing(12);

    labelButton_ = new QPushButton(options_.label, this);
    labelButton_->setObjectName(QStringLiteral("recipientLabelButton_") + options_.label);
    labelButton_->setMinimumWidth(46);
    labelButton_->setFixedHeight(kLabelHeight);
    labelButton_->setFocusPolicy(Qt::NoFocus);
    QFont font = labelButton_->font();
    font.setPixelSize(12);
    font.setWeight(QFont::Normal);
    labelButton_->setFont(font);
    labelButton_->setStyleSheet(QStringLiteral(
        "QPushButton { border: 1px solid palette(mid); border-radius: 4px; "
        "padding: 0 10px; min-height: 28px; max-height: 28px; color: palette(window-text); }"));
    connect(labelButton_, &QPushButton::clicked, this, [this] { input_->setFocus(Qt::OtherFocusReason); });
    line->addWidget(labelButton_, 0, Qt::AlignTop);

    auto *flowHost = new QWidget(this);
    flow_ = new RecipientFlowLayout(6, 4, flowHost);
    input_ = new QLineEdit(flowHost);
    input_->setObjectName(options_.fieldKey);
    input_->setFrame(false);
    input_->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: transparent; padding: 0; }"));
    input_->setMinimumWidth(kInputRoom);
    input_->setTextMargins(0, 6, 0, 6);
    input_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    input_->setEnabled(options_.enabled);
    flow_->addWidget(input_);
    line->addWidget(flowHost, 1);
    column->addLayout(line);
}

void RecipientField::buildSuggestionsPanel(QVBoxLayout *column)
{
    panel_ = new QFrame(this);
    panel_->setObjectName(QStringLiteral("recipientSuggestions"));
    panel_->setFrameShape(QFrame::StyledPanel);
    panel_->setStyleSheet(QStringLiteral("QFrame#recipientSuggestions { border: 1px solid palette(mid); "
                                         "border-radius: 4px; background: palette(base); }"));
    panel_->setMaximumHeight(kPanelMaxHeight);
    // A press in the panel gives the focus to the first widget above the pressed one that
    // takes it on a click; without this one that would be a scroll area of the page, the
    // input would lose the focus, and the panel with its entries would go before the release.
    // The panel takes it instead and hands it on to the input, which keeps it.
    panel_->setFocusPolicy(Qt::ClickFocus);
    panel_->setFocusProxy(input_);
    auto *panelLayout = new QVBoxLayout(panel_);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(panel_);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->viewport()->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget;
    panelList_ = new QVBoxLayout(list);
    panelList_->setContentsMargins(0, 0, 0, 0);
    panelList_->setSpacing(0);
    scroll->setWidget(list);
    panelLayout->addWidget(scroll);
    panel_->hide();
    column->addWidget(panel_);
}

QStringList RecipientField::split(const QString &text)
{
    return ComposeAddresses::parse(text);
}

void RecipientField::onInputChanged(const QString &text)
{
    if (writingInput_)
        return;
    debounce_->stop();
    static const QRegularExpression separators(QStringLiteral("[,;]"));
    if (text.contains(separators)) {
        QStringList pieces = text.split(separators);
        const QString rest = pieces.takeLast();
        for (const QString &piece : pieces) {
            const QString address = piece.trimmed();
            if (!address.isEmpty())
                chips_.append(address);
        }
        writingInput_ = true;
        input_->setText(rest);
        input_->setCursorPosition(int(rest.size()));
        writingInput_ = false;
        rebuildChips();
    }
    syncController();
    // An answer still on its way is for the text before this change: it is not shown.
    ++generation_;
    suggestions_.clear();
    rebuildSuggestions();
    startFetch(input_->text().trimmed());
}

void RecipientField::startFetch(const QString &query)
{
    pendingQuery_ = query;
    debounce_->start(kit::Clock::current()->scaled(std::chrono::milliseconds(debounceMs)));
}

QCoro::Task<> RecipientField::fetch(QString query)
{
    const int generation = ++generation_;
    QPointer<RecipientField> self(this);
    const auto load = options_.loadSuggestions;
    QList<RecipientSuggestion> result;
    if (load) {
        try {
            result = co_await load(std::move(query));
        } catch (...) {
            result.clear();
        }
    }
    // Only the latest request may change the panel, and only while the field is there.
    if (!self || generation != generation_)
        co_return;
    suggestions_ = std::move(result);
    rebuildSuggestions();
}

bool RecipientField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == input_) {
        if (event->type() == QEvent::FocusIn)
            onFocusChange(true);
        else if (event->type() == QEvent::FocusOut)
            onFocusChange(false);
    }
    return QWidget::eventFilter(watched, event);
}

void RecipientField::onFocusChange(bool focused)
{
    if (focused) {
        if (input_->text().trimmed().isEmpty()) {
            debounce_->stop();
            startFetch(QString());
        }
        rebuildSuggestions();
        return;
    }
    // Focus gone to the panel itself (its scroll bar): the input keeps it.
    if (QWidget *now = QApplication::focusWidget(); now && panel_->isAncestorOf(now)) {
        input_->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (panel_->isVisible()) {
        suggestions_.clear();
        rebuildSuggestions();
    }
}

void RecipientField::select(const QString &address, const QString &label)
{
    chips_.append(address);
    const QString name = label.trimmed();
    if (!name.isEmpty() && name != address)
        labels_.insert(address, name);
    // A change like any other: the suggestions clear and are asked again after the pause.
    input_->clear();
    syncController();
    rebuildChips();
    suggestions_.clear();
    rebuildSuggestions();
}

void RecipientField::removeChip(int index)
{
    if (index < 0 || index >= chips_.size())
        return;
    chips_.removeAt(index);
    syncController();
    rebuildChips();
}

void RecipientField::syncController()
{
    QStringList parts = chips_;
    const QString pending = input_->text().trimmed();
    if (!pending.isEmpty())
        parts.append(pending);
    if (options_.controller)
        options_.controller->setValue(parts.join(kJoin));
}

void RecipientField::rebuildChips()
{
    for (QWidget *chip : std::as_const(chipWidgets_)) {
        flow_->removeWidget(chip);
        // Deleted later: this may run from the chip's own delete control.
        chip->setObjectName(QString());
        chip->hide();
        chip->deleteLater();
    }
    chipWidgets_.clear();
    for (int i = 0; i < chips_.size(); ++i) {
        const QString address = chips_.at(i);
        auto *chip = new QFrame(flow_->parentWidget());
        chip->setObjectName(QStringLiteral("recipientChip_") + address);
        chip->setProperty("recipientChip", true);
        chip->setStyleSheet(QStringLiteral("QFrame[recipientChip=\"true\"] { border: 1px solid palette(mid); "
                                           "border-radius: 8px; background: palette(button); }"));
        chip->setEnabled(options_.enabled);
        auto *row = new QHBoxLayout(chip);
        row->setContentsMargins(8, 2, options_.enabled ? 2 : 8, 2);
        row->setSpacing(4);
        const auto name = labels_.constFind(address);
        // The address goes as it is written (the server's own, for an answer); the chip shows
        // it on one line, a break in it no line of its own.
        const QString shownAddress = kit::OutsideText(address).oneLine();
        auto *text = plainLabel(name != labels_.constEnd() ? *name : shownAddress, 13, chip);
        text->setObjectName(QStringLiteral("recipientChipText"));
        text->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
        if (name != labels_.constEnd())
            chip->setToolTip(shownAddress);
        row->addWidget(text);
        if (options_.enabled) {
            auto *remove = new QToolButton(chip);
            remove->setObjectName(QStringLiteral("recipientChipDelete"));
            remove->setAutoRaise(true);
            remove->setFocusPolicy(Qt::NoFocus);
            followTheme(remove, [remove](const ThemeRoles &roles) {
                remove->setIcon(kit::Icons::icon(QStringLiteral("close"), roles.onSurface, 14));
            });
            remove->setIconSize(QSize(14, 14));
            remove->setStyleSheet(QStringLiteral("border: none;"));
            connect(remove, &QToolButton::clicked, this,
                    [this, chip] { removeChip(chipWidgets_.indexOf(chip)); });
            row->addWidget(remove);
        }
        flow_->insertWidget(i, chip);
        chipWidgets_.append(chip);
    }
    input_->setPlaceholderText(chips_.isEmpty() ? options_.hint.value_or(QString()) : QString());
}

void RecipientField::rebuildSuggestions()
{
    while (QLayoutItem *item = panelList_->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->setObjectName(QString());
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const bool show = input_->hasFocus() && !suggestions_.isEmpty();
    // Shown only once it has its height: shown first, the window was laid out with the panel at
    // its smallest, and the field kept that height, cutting the panel's last entry.
    if (!show)
        panel_->hide();
    if (suggestions_.isEmpty())
        return;
    L10n *l10n = provided<L10n>(this);
    const AppL10n texts = l10n ? l10n->current() : L10n().current();
    QWidget *list = panelList_->parentWidget();

    if (input_->text().trimmed().isEmpty()) {
        auto *header = plainLabel(texts.recipientSuggestedContacts(), 12, list);
        header->setObjectName(QStringLiteral("recipientSuggestionsHeader"));
        QFont font = header->font();
        font.setWeight(QFont::DemiBold);
        header->setFont(font);
        header->setForegroundRole(QPalette::PlaceholderText);
        header->setContentsMargins(16, 10, 16, 4);
        panelList_->addWidget(header);
    }
    for (const RecipientSuggestion &s : std::as_const(suggestions_)) {
        const QString label = s.label().oneLine();
        // The chip holds the address the message goes to, as the server gave it (a shown form
        // would drop characters and so name another mailbox); it shows it on one line.
        const QString address = s.address.rawForWire();
        auto *entry = panelEntry(QStringLiteral("recipientSuggestion_") + address, list);
        auto *row = new QHBoxLayout(entry);
        row->setContentsMargins(16, 4, 16, 4);
        row->setSpacing(12);
        auto *avatar = new SenderAvatar(label, 28, entry);
        avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(avatar);
        auto *texts2 = new QVBoxLayout;
        texts2->setSpacing(0);
        texts2->addWidget(plainLabel(label, 13, entry));
        const bool named = !(s.label() == s.address);
        if (named) {
            auto *subtitle = plainLabel(s.address.oneLine(), 12, entry);
            subtitle->setForegroundRole(QPalette::PlaceholderText);
            texts2->addWidget(subtitle);
        }
        row->addLayout(texts2, 1);
        entry->setMinimumHeight(40);
        const QString name = named ? label : QString();
        connect(entry, &QPushButton::clicked, this, [this, address, name] { select(address, name); });
        panelList_->addWidget(entry);
    }
    auto *divider = new QFrame(list);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    divider->setForegroundRole(QPalette::Mid);
    panelList_->addWidget(divider);

    auto *search = panelEntry(QStringLiteral("recipientSearchPeople"), list);
    const QColor primary = palette().color(QPalette::Highlight);
    search->setIcon(kit::Icons::icon(QStringLiteral("person_search"), primary, 16));
    search->setIconSize(QSize(16, 16));
    search->setText(texts.recipientSearchPeople());
    QFont font = search->font();
    font.setPixelSize(13);
    search->setFont(font);
    search->setMinimumHeight(36);
    search->setStyleSheet(search->styleSheet()
                          + QStringLiteral("QPushButton { padding-left: 16px; color: palette(highlight); }"));
    connect(search, &QPushButton::clicked, this, [this] {
        if (options_.onSearchPeople)
            options_.onSearchPeople();
    });
    panelList_->addWidget(search);
    // As tall as its entries, up to the cap; beyond it the list scrolls. (New children count
    // as hidden until shown, and hidden ones add no height; an entry not yet polished does not
    // count its style sheet's padding.)
    for (int i = 0; i < panelList_->count(); ++i) {
        if (QWidget *w = panelList_->itemAt(i)->widget()) {
            w->show();
            w->ensurePolished();
        }
    }
    panelList_->invalidate();
    panel_->setFixedHeight(std::min(panelList_->sizeHint().height() + 2, kPanelMaxHeight));
    panel_->setVisible(show);
}

void RecipientField::setTexts(const QString &label, const std::optional<QString> &hint)
{
    options_.label = label;
    options_.hint = hint;
    labelButton_->setText(label);
    input_->setPlaceholderText(chips_.isEmpty() ? hint.value_or(QString()) : QString());
}

void RecipientField::retranslate()
{
    if (panel_->isVisible())
        rebuildSuggestions();
}

void RecipientField::mousePressEvent(QMouseEvent *event)
{
    // A press that no control of the row took (beside the chips, in the row's margins, on a
    // chip's name): the row is one field, and the caret goes to its input.
    if (event->button() == Qt::LeftButton && input_->isEnabled()
        && !panel_->geometry().contains(event->pos())) {
        if (!input_->hasFocus())
            input_->setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void RecipientField::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
