/*
 * Turns a colour scheme into a Qt palette and a matching style sheet, and keeps the running
 * application on one of two constant themes. A setting is resolved to a theme and the theme's
 * palette is installed; an application-wide event filter then recognises the palette by its Window
 * and Highlight colours and installs the style sheet that belongs to it. The theme in use is
 * likewise read back from the application palette, so a palette set by other code takes the same
 * path. The filter, the last setting and the system's brightness are file-level state without a
 * lock, so this belongs on the GUI thread.
 */
#include "app/theme/mail_theme.h"

#include "app/theme/focus_ring.h"
#include "core/widgets/theme_roles.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <optional>

namespace {

// Writes a colour in style sheet syntax. The short hex form has no alpha, so a translucent colour
// needs rgba(), with alpha on the 0 to 255 scale: the light onSurface at opacity 0.38 gives
// "rgba(36, 36, 36, 97)".
QString css(const QColor &c)
{
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// Works on its own copy, so the scheme's colour stays as it was. The opacity, from 0 to 1,
// replaces the alpha already there and is not multiplied with it.
QColor withOpacity(QColor c, double opacity)
{
    c.setAlphaF(opacity);
    return c;
}

// Maps the scheme's roles to Qt's palette roles. Window and Highlight also serve as the theme's
// fingerprint in sync() and current(), so the light and dark schemes must keep differing in
// surface or primary.
QPalette buildPalette(const MailColorScheme &s)
{
    QPalette p;
    p.setColor(QPalette::Window, s.surface);
    p.setColor(QPalette::WindowText, s.onSurface);
    p.setColor(QPalette::Base, s.surface);
    p.setColor(QPalette::AlternateBase, s.surfaceContainerLow);
    p.setColor(QPalette::Text, s.onSurface);
    p.setColor(QPalette::PlaceholderText, s.onSurfaceVariant);
    p.setColor(QPalette::Button, s.surface);
    p.setColor(QPalette::ButtonText, s.onSurface);
    p.setColor(QPalette::BrightText, s.onError);
    p.setColor(QPalette::Highlight, s.primary);
    p.setColor(QPalette::HighlightedText, s.onPrimary);
    p.setColor(QPalette::Link, s.primary);
    p.setColor(QPalette::LinkVisited, s.primary);
    p.setColor(QPalette::ToolTipBase, s.inverseSurface);
    p.setColor(QPalette::ToolTipText, s.onInverseSurface);
    p.setColor(QPalette::Light, s.surfaceContainerLowest);
    p.setColor(QPalette::Midlight, s.outlineVariant);
    p.setColor(QPalette::Mid, s.outline);
    p.setColor(QPalette::Dark, s.onSurfaceVariant);
    p.setColor(QPalette::Shadow, s.shadow);
    // The setColor() calls above without a group write the active, inactive and disabled groups
    // alike. The disabled colours must therefore come after them, or they would be overwritten
    // with the full-strength ones.
    const QColor disabledText = withOpacity(s.onSurface, 0.38);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Highlight, withOpacity(s.onSurface, 0.12));
    return p;
}

// Fills a template whose @names stand for colours, by plain text replacement. A name missing from
// the table below would stay in the sheet as it is, and Qt could not read that declaration.
QString buildStyleSheet(const MailColorScheme &s, const QColor &icon)
{
    const QString disabledText = css(withOpacity(s.onSurface, 0.38));
    const QString disabledFill = css(withOpacity(s.onSurface, 0.12));
    const QString hoverOverlay = css(withOpacity(s.primary, 0.08));
    // A focused field's border grows from 1px to 2px while its padding shrinks from 12px to 11px;
    // both add up to 13px, so the text does not shift when focus arrives. Change one and the other
    // must follow. Rules with [variant], [role], [tone] and the like match dynamic properties, and
    // Qt does not restyle a widget by itself when such a property changes after it was polished.
    QString sheet = QStringLiteral(R"(
QToolTip { background: @inverseSurface; color: @onInverseSurface; border: none; padding: 4px 8px; }
QMenu { background: @surface; border: 1px solid @outlineVariant; border-radius: 6px; padding: 4px 0px; }
QMenu::item { color: @onSurface; font-size: 13px; font-weight: 400; padding: 6px 16px; background: transparent; }
QMenu::item:selected { background: @surfaceContainerHigh; }
QMenu::item:disabled { color: @disabledText; }
QMenu::separator { height: 1px; background: @outlineVariant; margin: 4px 0px; }
QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QComboBox {
  background: @surface; color: @onSurface; border: 1px solid @outline; border-radius: 4px; padding: 12px;
  selection-background-color: @primary; selection-color: @onPrimary; }
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus, QComboBox:focus {
  border: 2px solid @primary; padding: 11px; }
QComboBox::drop-down { border: none; background: transparent; width: 32px; subcontrol-origin: padding;
  subcontrol-position: center right; }
QComboBox::down-arrow { image: url(@comboArrow); width: 12px; height: 12px; }
QLineEdit[error="true"] { border: 1px solid @error; }
QLineEdit[error="true"]:focus { border: 2px solid @error; }
QLineEdit:disabled, QPlainTextEdit:disabled, QTextEdit:disabled { color: @disabledText; }
QLineEdit[unchangeable="true"], QPlainTextEdit[unchangeable="true"], QLineEdit[unchangeable="true"]:focus,
QPlainTextEdit[unchangeable="true"]:focus {
  background: @surfaceContainerHigh; color: @onSurfaceVariant; border: 1px dashed @outline; padding: 12px; }
QPushButton { min-height: 44px; border-radius: 4px; padding: 0px 16px; background: transparent;
  color: @primary; border: 1px solid @outline; }
QPushButton:hover { background: @hoverOverlay; }
QPushButton:disabled { color: @disabledText; border-color: @disabledFill; }
QPushButton[variant="filled"] { background: @primary; color: @onPrimary; border: none; font-weight: 600; font-size: 14px; }
QPushButton[variant="filled"]:hover { background: @secondary; }
QPushButton[variant="filled"]:disabled { background: @disabledFill; color: @disabledText; }
QPushButton[variant="text"] { border: none; background: transparent; }
QPushButton[variant="text"]:hover { background: @hoverOverlay; }
QPushButton[variant="tonal"] { background: @secondaryContainer; color: @onSecondaryContainer; border: none; font-weight: 600; }
QPushButton[variant="tonal"]:hover { background: @surfaceContainerHigh; }
QPushButton[variant="tonal"]:disabled { background: @disabledFill; color: @disabledText; }
QPushButton[density="compact"] { min-height: 28px; padding: 0px 8px; }
QFrame[role="card"] { background: @surface; border: 1px solid @outlineVariant; border-radius: 8px; }
QFrame[role="chip"] { border: 1px solid @outlineVariant; border-radius: 4px; }
QFrame[role="topBar"] { background: @surface; color: @onSurface; border: none; border-bottom: 1px solid @outlineVariant; }
QLabel[role="topBarTitle"] { font-size: 16px; font-weight: 600; color: @onSurface; }
QFrame[role="bottomSheet"] { background: @surface; border-top-left-radius: 8px; border-top-right-radius: 8px; }
QFrame[role="divider"] { background: @outlineVariant; border: none; min-height: 1px; max-height: 1px; }
QFrame[role="dividerVertical"] { background: @outlineVariant; border: none; min-width: 1px; max-width: 1px; }
QLabel[role="errorBanner"] { background: @errorContainer; color: @onErrorContainer; border-radius: 4px; padding: 12px; }
QLabel[role="infoBanner"] { background: @primaryContainer; color: @onPrimaryContainer; border-radius: 4px; padding: 12px; }
QFrame[tone="error"] { background: @errorContainer; border: none; border-radius: 4px; }
QFrame[tone="error"] QLabel { color: @onErrorContainer; }
QFrame[tone="secondary"] { background: @secondaryContainer; border: none; border-radius: 4px; }
QFrame[tone="secondary"] QLabel { color: @onSecondaryContainer; }
QFrame[tone="tertiary"] { background: @tertiaryContainer; border: none; border-radius: 4px; }
QFrame[tone="tertiary"] QLabel { color: @onTertiaryContainer; }
QFrame[tone="neutral"] { background: @surfaceContainerHighest; border: none; border-radius: 4px; }
QLabel[tone="error"] { color: @error; }
QLabel[tone="primary"] { color: @primary; }
QPushButton#noticeAction { color: @inversePrimary; border: none; background: transparent; min-height: 36px; }
QToolButton#noticeClose { border: none; background: transparent; min-width: 32px; min-height: 32px; }
QListView::item, QTreeView::item { border-radius: 4px; padding: 4px 16px; }
QListView::item:selected, QTreeView::item:selected { background: @primaryContainer; color: @onPrimaryContainer; }
)");
    // Replacement runs from top to bottom, so a new role goes above any name that is a prefix of
    // it. Were "@surfaceContainerHigh" replaced before "@surfaceContainerHighest", the light sheet
    // would be left with "#f0f0f0est". The leading @ keeps "@onSurface" clear of "@surface". The
    // combo arrow follows the surface's lightness: 255 in the light scheme picks the light file,
    // 41 in the dark one the dark file.
    const std::pair<const char *, QString> roles[] = {
        {"@onSecondaryContainer", css(s.onSecondaryContainer)},
        {"@secondaryContainer", css(s.secondaryContainer)},
        {"@onTertiaryContainer", css(s.onTertiaryContainer)},
        {"@tertiaryContainer", css(s.tertiaryContainer)},
        {"@surfaceContainerHighest", css(s.surfaceContainerHighest)},
        {"@inverseSurface", css(s.inverseSurface)},
        {"@onInverseSurface", css(s.onInverseSurface)},
        {"@surfaceContainerHigh", css(s.surfaceContainerHigh)},
        {"@surface", css(s.surface)},
        {"@onSurfaceVariant", css(s.onSurfaceVariant)},
        {"@onSurface", css(s.onSurface)},
        {"@outlineVariant", css(s.outlineVariant)},
        {"@outline", css(s.outline)},
        {"@inversePrimary", css(s.inversePrimary)},
        {"@onPrimaryContainer", css(s.onPrimaryContainer)},
        {"@primaryContainer", css(s.primaryContainer)},
        {"@onPrimary", css(s.onPrimary)},
        {"@primary", css(s.primary)},
        {"@secondary", css(s.secondary)},
        {"@errorContainer", css(s.errorContainer)},
        {"@onErrorContainer", css(s.onErrorContainer)},
        {"@error", css(s.error)},
        {"@disabledText", disabledText},
        {"@disabledFill", disabledFill},
        {"@hoverOverlay", hoverOverlay},
        {"@icon", css(icon)},
        // Drawn flat by the sheet: left to the base style, the arrow's box is a raised button
        // whose dark shadow shows as a notch at the rounded corner.
        {"@comboArrow", s.surface.lightness() < 128 ? QStringLiteral(":/theme/combo-arrow-dark.svg")
                                                    : QStringLiteral(":/theme/combo-arrow-light.svg")},
    };
    // Longer names first where one is a prefix of another ("@surfaceContainerHigh" before
    // "@surface"): the table is ordered that way.
    for (const auto &[name, value] : roles)
        sheet.replace(QLatin1String(name), value);
    return sheet;
}

// Keeps the application's style sheet in step with its palette, so that whoever installs
// a theme's palette gets the matching component styles too.
class PaletteFollower : public QObject {
public:
    using QObject::QObject;

protected:
    // Installed on the application object, so it sees the events of every object in the GUI
    // thread; it only observes, and returns false to let each event go on to its receiver.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
            sync();
        // Every window and widget is told; one look at the system is enough.
        if (event->type() == QEvent::ThemeChange && !systemCheckQueued_) {
            // The flag folds the burst of ThemeChange events into one queued call, which runs once
            // control is back in the event loop. It is cleared before the call, so a change
            // arriving during it can queue another. With this object as the timer's context, the
            // call is dropped if the follower is destroyed first.
            systemCheckQueued_ = true;
            QTimer::singleShot(0, this, [this] {
                systemCheckQueued_ = false;
                MailTheme::followSystemChange();
            });
        }
        return false;
    }

public:
    // Finds the theme whose Window and Highlight both equal the application palette's and installs
    // its style sheet. A palette matching neither theme, such as the platform's own while
    // followSystemChange() lets it show through, leaves the present sheet in place.
    void sync()
    {
        const QPalette palette = QGuiApplication::palette();
        const MailTheme *theme = nullptr;
        for (const MailTheme *candidate : {&MailTheme::light(), &MailTheme::dark()})
            if (candidate->palette().color(QPalette::Window) == palette.color(QPalette::Window)
                && candidate->palette().color(QPalette::Highlight) == palette.color(QPalette::Highlight))
                theme = candidate;
        // Comparing addresses is enough, since light() and dark() each return one static object.
        // The early return spares a costly restyling of all widgets when the theme has not
        // changed.
        if (!theme || theme == applied_)
            return;
        // Recorded before the sheet is set, so that a palette event raised while widgets are being
        // restyled finds the theme already applied and does not set it again.
        applied_ = theme;
        if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
            app->setStyleSheet(theme->styleSheet());
    }

private:
    // Points to one of the two static themes and owns nothing; null until a sheet has been
    // installed.
    const MailTheme *applied_ = nullptr;
    bool systemCheckQueued_ = false;
};

// Owned by the application object as its child, and reset to null when that object is destroyed.
PaletteFollower *follower = nullptr;

// The setting last applied through applySetting(), and the system's brightness as last judged.
QString appliedSetting;
// Empty until forSetting() first needs it; from then on the stored answer is reused until
// followSystemChange() replaces it.
std::optional<bool> systemDark;

// Anything but the two fixed names counts as following the system, an empty or unknown value
// included. forSetting() makes the same split, and the two must stay in step.
bool isSystemSetting(const QString &themeMode)
{
    return themeMode != QLatin1String("light") && themeMode != QLatin1String("dark");
}

} // namespace

// Members are initialised in the order the class declares them, whatever the order here. The
// builders read colors_ and iconColor() reads brightness_, so those two must be declared ahead of
// palette_ and styleSheet_.
MailTheme::MailTheme(Brightness brightness)
    : brightness_(brightness),
      colors_(brightness == Brightness::light ? MailColorScheme::light() : MailColorScheme::dark()),
      palette_(buildPalette(colors_)), styleSheet_(buildStyleSheet(colors_, iconColor()))
{}

// Built on first use and kept until the program ends, so the reference stays valid and its address
// identifies the theme in sync().
const MailTheme &MailTheme::light()
{
    static const MailTheme theme(Brightness::light);
    return theme;
}

const MailTheme &MailTheme::dark()
{
    static const MailTheme theme(Brightness::dark);
    return theme;
}

const MailTheme &MailTheme::forSetting(const QString &themeMode)
{
    if (themeMode == QLatin1String("light"))
        return light();
    if (themeMode == QLatin1String("dark"))
        return dark();
    // Qt 6.4 has no colour-scheme hint: judge the platform's own window colour, read
    // before the application installs a palette of its own (and again on a system change).
    if (!systemDark)
        systemDark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    return *systemDark ? dark() : light();
}

// Remembers the setting as well as applying it, because followSystemChange() later acts on the
// remembered value. A theme obtained through forMode() or passed straight to apply() is not
// recorded here.
void MailTheme::applySetting(const QString &themeMode)
{
    appliedSetting = themeMode;
    apply(forSetting(themeMode));
}

// Does nothing until applySetting() has stored a non-null setting, and nothing for a fixed "light"
// or "dark", which a change of the system must not override.
void MailTheme::followSystemChange()
{
    if (appliedSetting.isNull() || !isSystemSetting(appliedSetting) || !qApp)
        return;
    // The palette in use is ours and hides the platform's: an empty one lets it show
    // through for a moment, within this turn of the event loop (nothing is painted meanwhile).
    QApplication::setPalette(QPalette());
    // Has to lie between the two palette changes: before the reset the query would return our own
    // colour, and forSetting() below reads the stored result. A window lightness of 41, for
    // example, is under 128 and counts as dark.
    systemDark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    apply(forSetting(appliedSetting));
}

// Returns the palette without installing it. The follower is set up first, so that when the caller
// installs the palette on the application, the change event makes sync() add the matching style
// sheet.
QPalette MailTheme::forMode(const QString &themeMode)
{
    const MailTheme &theme = forSetting(themeMode);
    followApplicationPalette();
    return theme.palette();
}

// Dark is reported only when both fingerprint colours match the dark palette; any other palette,
// even one that is neither theme's, counts as light.
const MailTheme &MailTheme::current()
{
    const QPalette palette = QGuiApplication::palette();
    const QPalette darkPalette = dark().palette();
    const bool isDark = palette.color(QPalette::Window) == darkPalette.color(QPalette::Window)
                        && palette.color(QPalette::Highlight) == darkPalette.color(QPalette::Highlight);
    return isDark ? dark() : light();
}

// Needs the application object to exist, as the follower is created only then. The direct sync()
// does not rely on a palette event being sent, and if an event has already done the work it
// returns at once.
void MailTheme::apply(const MailTheme &theme)
{
    followApplicationPalette();
    QApplication::setPalette(theme.palette());
    follower->sync();
}

// Can be called repeatedly: once a follower exists, or while there is no application object, it
// returns without doing anything. Clearing the pointer on destruction lets a later application
// object get a follower of its own, which starts with no theme applied and so sets the style sheet
// afresh.
void MailTheme::followApplicationPalette()
{
    if (follower || !qApp)
        return;
    FocusRing::install();
    follower = new PaletteFollower(qApp);
    qApp->installEventFilter(follower);
    QObject::connect(qApp, &QObject::destroyed, [] { follower = nullptr; });
}

// Called from the constructor's initialiser list, so it may read only brightness_, which is set by
// then.
QColor MailTheme::iconColor() const
{
    return brightness_ == Brightness::light ? QColor::fromRgba(0xFF424242) : QColor::fromRgba(0xFFE0E0E0);
}

QPalette MailTheme::palette() const
{
    return palette_;
}

QString MailTheme::styleSheet() const
{
    return styleSheet_;
}

// Hands over a function and not a set of colours: each run asks current() again, so the roles
// match the theme in use at that moment.
void MailTheme::provideThemeRoles()
{
    ThemeRoles::setSource([] {
        const MailColorScheme &c = current().colors();
        ThemeRoles roles;
        roles.warning = ThemeRoles::kWarning;
        roles.error = c.error;
        roles.primaryContainer = c.primaryContainer;
        roles.onPrimaryContainer = c.onPrimaryContainer;
        roles.secondaryContainer = c.secondaryContainer;
        roles.onSecondaryContainer = c.onSecondaryContainer;
        roles.tertiary = c.tertiary;
        roles.outlineVariant = c.outlineVariant;
        roles.surfaceContainerLow = c.surfaceContainerLow;
        roles.surfaceContainer = c.surfaceContainer;
        roles.surfaceContainerHighest = c.surfaceContainerHighest;
        // Taken from the light scheme whichever theme is in use, so this colour stays the same in
        // dark mode; being static, it is computed only on the first run.
        static const QColor paperLink = MailColorScheme::light().primary;
        roles.linkOnPaper = paperLink;
        return roles;
    });
}
