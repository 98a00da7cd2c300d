/*
 * Builds a card of preference rows once and from then on changes only what their controls show.
 * Each row leaves two functions in rows_: one turns a settings snapshot into a string, the other
 * puts that string into the control. A change by the user goes the other way: the control's signal
 * writes a key and a value to the settings holder, and the holder's changed signal runs render()
 * over the rows. Switches and choices both speak in strings, a switch as "true" or "false", so one
 * write function and one loop serve both.
 */
#include "features/settings/presentation/display_settings_section.h"
#include "kit/safe_html/untrusted_text.h"

#include "core/widgets/actions_under_when_narrow.h"

#include "core/widgets/dialog_page.h"
#include "core/widgets/switch_box.h"
#include "features/settings/application/user_settings_cubit.h"
#include "kit/service_registry.h"
#include "kit/start_detached.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QVBoxLayout>

namespace {

Q_LOGGING_CATEGORY(lcDisplaySection, "DisplaySettings")

QLabel *displaySectionText(const QString &text, QWidget *parent)
{
    // A QLabel guesses the format of its text by default and would render a string that looks like
    // HTML as markup; the plain format shows it as written.
    auto *label = new QLabel(kit::withoutBidiControls(text), parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

// The parameter may already be moved from when the body runs, so everything below goes through
// settings_ and never through `settings`.
DisplaySettingsSection::DisplaySettingsSection(std::shared_ptr<UserSettingsCubit> settings, QWidget *parent)
    : QWidget(parent), settings_(settings ? std::move(settings) : kit::di<UserSettingsCubit>())
{
    setObjectName(QStringLiteral("displaySettingsSection"));
    // Titles, hints and segment labels are read here, while the rows are built; render() later
    // touches only the controls' values.
    const AppL10n t = viewTexts(parent);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new QFrame(this);
    card->setProperty("role", QStringLiteral("card"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 4, 16, 4);
    column->setSpacing(0);
    outer->addWidget(card);

    // The connections below keep copies of `write`. They hold the holder weakly so that settings_
    // stays this section's only share in its lifetime; once it is gone, a write does nothing.
    std::weak_ptr<UserSettingsCubit> holder = settings_;
    auto write = [holder](const QString &key, const QString &value) {
        // Read again at the moment of the change.
        if (auto s = holder.lock())
            kit::startDetached(s->setValue(key, value), lcDisplaySection());
    };
    // Makes the divider and the two texts of a row, and returns the row with its lines so that the
    // caller can place a control it has yet to create. The divider goes above every row but the
    // first: rows_ grows only after the frame is built, so it is still empty for row one and holds
    // one entry for row two.
    auto rowFrame = [&](const QString &title, const QString &hint) {
        if (!rows_.isEmpty()) {
            auto *divider = new QFrame(card);
            divider->setProperty("role", QStringLiteral("divider"));
            divider->setFixedHeight(1);
            column->addWidget(divider);
        }
        auto *row = new QWidget(card);
        const ActionsUnderWhenNarrow::Lines lines = ActionsUnderWhenNarrow::linesOf(row,
                                                                                    QMargins(0, 10, 0, 10),
                                                                                    16, 0);
        QHBoxLayout *line = lines.beside;
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(displaySectionText(title, row));
        QLabel *sub = displaySectionText(hint, row);
        sub->setForegroundRole(QPalette::PlaceholderText);
        QFont small = sub->font();
        small.setPixelSize(12);
        sub->setFont(small);
        texts->addWidget(sub);
        // The stretch gives the texts the spare width of the line.
        line->addLayout(texts, 1);
        column->addWidget(row);
        return std::pair{row, lines};
    };
    // The control beside the texts while they keep a readable width, under them otherwise.
    const auto putControl = [](const std::pair<QWidget *, ActionsUnderWhenNarrow::Lines> &row,
                               QWidget *control) {
        ActionsUnderWhenNarrow::place(row.first, row.second, control, 160, false);
    };
    // `key` names the control, which is how shownValue() finds it; `settingKey` is the name
    // written to the holder. The focused inbox row is found as "settingFocusedInbox" and stored as
    // "focusedInbox". Mixing the two up would write under a name that is not the setting's.
    auto addSwitch = [&](const QString &key, const QString &settingKey, const QString &title,
                         const QString &hint, bool (UserSettings::*getter)() const) {
        const auto row = rowFrame(title, hint);
        auto *box = new SwitchBox(card);
        box->setObjectName(key);
        box->setAccessibleName(title);
        // clicked, not toggled: render() calls setChecked(), which emits toggled when the state
        // changes, and listening to that would write every announced snapshot straight back to the
        // holder.
        connect(box, &QCheckBox::clicked, this, [write, settingKey](bool on) {
            write(settingKey, on ? QStringLiteral("true") : QStringLiteral("false"));
        });
        putControl(row, box);
        // The row's two functions must agree on the words: the first gives "true" or "false", and
        // the second checks the box for exactly "true" and clears it for anything else.
        rows_.append({key,
                      [getter](const UserSettings &s) {
                          return (s.*getter)() ? QStringLiteral("true") : QStringLiteral("false");
                      },
                      [box](const QString &v) { box->setChecked(v == QLatin1String("true")); }});
    };
    // Takes a ready function instead of a getter because some of these settings are numbers and
    // one needs a fallback. The value of a segment is written unchanged, so it must be the very
    // string that `shown` returns for that state: choosing "dark" writes "dark", and the next
    // render() selects the segment by the same word.
    auto addChoice = [&](const QString &key, const QString &settingKey, const QString &title,
                         const QString &hint, QList<SegmentedChoice::Segment> segments,
                         std::function<QString(const UserSettings &)> shown) {
        const auto row = rowFrame(title, hint);
        auto *choice = new SegmentedChoice(key, std::move(segments), card);
        connect(choice, &SegmentedChoice::chosen, this,
                [write, settingKey](const QString &v) { write(settingKey, v); });
        putControl(row, choice);
        rows_.append({key, std::move(shown), [choice](const QString &v) { choice->setSelected(v); }});
    };
    // Turns a getter that returns a string into the function addChoice() expects; the settings
    // held as numbers pass their own lambda instead.
    const auto text = [](QString (UserSettings::*getter)() const) {
        return [getter](const UserSettings &s) { return (s.*getter)(); };
    };
    // One label for the "off" segment of two rows, the reading pane and the keyboard shortcuts.
    const QString none = t.messageGroupMenuNone();

    addSwitch(QStringLiteral("settingMessageBodyLight"), QStringLiteral("messageBodyLight"),
              t.settingsBodyAlwaysLight(), t.settingsBodyAlwaysLightHint(), &UserSettings::messageBodyLight);
    addChoice(QStringLiteral("settingThemeMode"), QStringLiteral("themeMode"), t.settingsTheme(),
              t.settingsThemeHint(),
              {{QStringLiteral("system"), t.themeSystem()},
               {QStringLiteral("light"), t.themeLight()},
               {QStringLiteral("dark"), t.themeDark()}},
              text(&UserSettings::themeMode));
    addChoice(QStringLiteral("settingDisplayLanguage"), QStringLiteral("displayLanguage"),
              t.settingsLanguage(), t.settingsLanguageHint(),
              {{QStringLiteral("system"), t.themeSystem()},
               {QStringLiteral("fr"), QStringLiteral("Français")},
               {QStringLiteral("en"), QStringLiteral("English")}},
              text(&UserSettings::displayLanguage));
    addChoice(QStringLiteral("settingDensity"), QStringLiteral("density"), t.settingsDensity(),
              t.settingsDensityHint(),
              {{QStringLiteral("default"), t.densityDefault()},
               {QStringLiteral("medium"), t.densityMedium()},
               {QStringLiteral("compact"), t.densityCompact()}},
              text(&UserSettings::density));
    addSwitch(QStringLiteral("settingFocusedInbox"), QStringLiteral("focusedInbox"), t.settingsFocusedInbox(),
              t.settingsFocusedInboxSubtitle(), &UserSettings::focusedInbox);
    addSwitch(QStringLiteral("settingSenderFirst"), QStringLiteral("senderFirst"), t.settingsSenderFirst(),
              t.settingsSenderFirstHint(), &UserSettings::senderFirst);
    addSwitch(QStringLiteral("settingMarkReadOnOpen"), QStringLiteral("markReadOnOpen"),
              t.settingsMarkReadOnOpen(), t.settingsMarkReadOnOpenHint(), &UserSettings::markReadOnOpen);
    // The setting is a number while segments are matched by string, so the lambda converts it: 2
    // becomes "2" and selects the third segment.
    addChoice(QStringLiteral("settingPreviewLines"), QStringLiteral("previewLines"), t.settingsPreviewLines(),
              t.settingsPreviewLinesHint(),
              {{QStringLiteral("0"), QStringLiteral("0")},
               {QStringLiteral("1"), QStringLiteral("1")},
               {QStringLiteral("2"), QStringLiteral("2")},
               {QStringLiteral("3"), QStringLiteral("3")}},
              [](const UserSettings &s) { return QString::number(s.previewLines()); });
    addChoice(QStringLiteral("settingReadingPanePosition"), QStringLiteral("readingPanePosition"),
              t.settingsReadingPane(), t.settingsReadingPaneHint(),
              {{QStringLiteral("right"), t.settingsPaneRight()},
               {QStringLiteral("bottom"), t.settingsPaneBottom()},
               {QStringLiteral("off"), none}},
              text(&UserSettings::readingPanePosition));
    // The labels of the last two segments are texts of the calendar, so rewording them there
    // changes this row as well. The title of the shortcuts row below is shared with the title bar
    // in the same way.
    addChoice(QStringLiteral("settingAfterMoveOrDelete"), QStringLiteral("afterMoveOrDelete"),
              t.settingsAfterMove(), t.settingsAfterMoveHint(),
              {{QStringLiteral("list"), t.settingsAfterMoveList()},
               {QStringLiteral("next"), t.calendarSuivant()},
               {QStringLiteral("previous"), t.calendarPrecedent()}},
              text(&UserSettings::afterMoveOrDelete));
    addChoice(QStringLiteral("settingMessageZoom"), QStringLiteral("messageZoom"), t.settingsMessageZoom(),
              t.settingsMessageZoomHint(),
              {{QStringLiteral("normal"), t.textSizeNormal()},
               {QStringLiteral("large"), t.textSizeLarge()},
               {QStringLiteral("xlarge"), t.settingsZoomXLarge()}},
              text(&UserSettings::messageZoom));
    addChoice(QStringLiteral("settingKeyboardScheme"), QStringLiteral("keyboardScheme"),
              t.titleBarShortcutsTitle(), t.settingsKeyboardHint(),
              {{QStringLiteral("outlook"), t.settingsKeyboardOutlook()},
               {QStringLiteral("gmail"), t.settingsKeyboardGmail()},
               {QStringLiteral("yahoo"), t.settingsKeyboardYahoo()},
               {QStringLiteral("off"), none}},
              text(&UserSettings::keyboardScheme));
    addChoice(QStringLiteral("settingUndoSendSeconds"), QStringLiteral("undoSendSeconds"),
              t.settingsUndoSend(), t.settingsUndoSendHint(),
              {{QStringLiteral("0"), QStringLiteral("0 s")},
               {QStringLiteral("5"), QStringLiteral("5 s")},
               {QStringLiteral("10"), QStringLiteral("10 s")},
               {QStringLiteral("30"), QStringLiteral("30 s")}},
              [](const UserSettings &s) {
                  // Compose keeps any stored delay; the row shows the default for one it does not offer.
                  const int seconds = s.undoSendSeconds();
                  // A stored 10 shows as "10", while a stored 20 shows as "5". Only the control is
                  // affected: nothing is written until the user picks a segment, so the 20 stays
                  // stored.
                  return (seconds == 0 || seconds == 5 || seconds == 10 || seconds == 30)
                             ? QString::number(seconds)
                             : QStringLiteral("5");
              });

    // The signal tells only of later changes, so the first values are drawn by calling render()
    // directly. Both come after the rows are added, since render() walks rows_.
    connect(settings_.get(), &kit::CubitBase::changed, this, &DisplaySettingsSection::render);
    render();
}

// Redraws every row from the current snapshot, whichever setting changed. It must stay free of
// writes: it runs in answer to the holder's own signal, and writing from here could set off
// another round.
void DisplaySettingsSection::render()
{
    const UserSettings &state = settings_->state();
    for (const Row &row : rows_)
        row.show(row.shown(state));
}

// Reads the control itself, not the settings, so it gives what the user sees, such as "5" for a
// stored undo delay of 20. `key` is the control's object name, not the name the setting is stored
// under.
QString DisplaySettingsSection::shownValue(const QString &key) const
{
    if (auto *choice = findChild<SegmentedChoice *>(key))
        return choice->selected();
    // A switch is found through its QCheckBox base and answers "true" or "false", never an empty
    // string.
    if (auto *box = findChild<QCheckBox *>(key))
        return box->isChecked() ? QStringLiteral("true") : QStringLiteral("false");
    // No control has this name.
    return {};
}
