// Every kept view follows a switch of theme or of language made while it is shown: what it
// shows then is what the same view shows when built after the switch. A session in the light
// look and English opens each view, notes how it looks, and switches while it is shown: to dark
// and back, then to French and back. After each switch the view must come to look as the same
// view built in a session started in the new look or language (two sessions build those), and,
// back in light and English, as it looked before. The views are compared widget by widget
// (texts, colours, icons' pixels, hand-set style sheets) rather than as screenshots: a caret, a
// hover or a fade that is half way never shows there, and a difference names the widget that
// kept the old look.
//
// Then a person's way: a message open, Settings › Display › Dark and Français by clicks, the
// dialog closed; the open message reads in French and its icons stand out from the background.
#include "app/theme/mail_theme.h"
#include "features/settings/application/user_settings_cubit.h"
#include "kit/service_registry.h"
#include "kit/start_detached.h"
#include "l10n/app_l10n_lookup.h"
#include "l10n/l10n.h"
#include "shell_journey_support.h"
#include "support/colour_contrast.h"
#include "support/hang_guard.h"
#include "support/test_group.h"

#include <QAbstractButton>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QtTest>

#include <cmath>
#include <functional>

namespace {

using J = JourneyHarness;

Q_LOGGING_CATEGORY(lcKeptViews, "KeptViewsTest", QtWarningMsg)

QString imageKey(const QPixmap &pixmap)
{
    if (pixmap.isNull())
        return {};
    // Read once per picture: the same one is looked at again on every poll.
    static QHash<qint64, QString> known;
    if (const auto found = known.constFind(pixmap.cacheKey()); found != known.cend())
        return *found;
    const QImage argb = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    const QString key = QString::fromLatin1(
        QCryptographicHash::hash(QByteArrayView(reinterpret_cast<const char *>(argb.constBits()),
                                                argb.sizeInBytes()),
                                 QCryptographicHash::Md5)
            .toHex()
            .left(12));
    known.insert(pixmap.cacheKey(), key);
    return key;
}

// Numbers (times, counts, "5 min ago") may move between the two sessions; words may not.
QString masked(QString text)
{
    static const QRegularExpression digits(QStringLiteral("\\d"));
    return text.replace(digits, QStringLiteral("#"));
}

// One line per visible widget under the view: what a person sees of it.
QStringList looksOf(QWidget *root)
{
    QStringList lines;
    if (!root || !root->isVisible())
        return lines;
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *w : widgets) {
        if (!w->isVisible())
            continue;
        // The recipient rows' label buttons are keyed by the label they had when built, a name
        // no one reads: the label itself is compared.
        QString key = w->objectName();
        if (key.startsWith(QLatin1String("recipientLabelButton_")))
            key = QStringLiteral("recipientLabelButton_");
        QStringList parts{QString::fromLatin1(w->metaObject()->className()) + u'#' + key,
                          masked(w->toolTip())};
        parts << QStringLiteral("ink=") + w->palette().color(w->foregroundRole()).name(QColor::HexArgb);
        if (w->autoFillBackground())
            parts << QStringLiteral("fill=") + w->palette().color(w->backgroundRole()).name(QColor::HexArgb);
        if (!w->styleSheet().isEmpty())
            parts << QStringLiteral("sheet=") + w->styleSheet();
        if (auto *label = qobject_cast<QLabel *>(w)) {
            parts << masked(label->text()) << QStringLiteral("pix=") + imageKey(label->pixmap());
        } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            parts << masked(button->text());
            if (!button->icon().isNull())
                parts << QStringLiteral("icon=") + imageKey(button->icon().pixmap(button->iconSize()));
        } else if (auto *field = qobject_cast<QLineEdit *>(w)) {
            parts << masked(field->placeholderText());
            for (QAction *action : field->actions())
                if (!action->icon().isNull())
                    parts << QStringLiteral("action=") + imageKey(action->icon().pixmap(16, 16));
        }
        lines << parts.join(u'|');
    }
    lines.sort();
    return lines;
}

QStringList looksOf(const QString &root)
{
    return looksOf(J::findVisible(root));
}

// The lines of one side that the other lacks, for the failure message.
QString difference(const QStringList &kept, const QStringList &fresh)
{
    QStringList onlyKept = kept;
    QStringList onlyFresh = fresh;
    for (const QString &line : fresh)
        onlyKept.removeOne(line);
    for (const QString &line : kept)
        onlyFresh.removeOne(line);
    QStringList out;
    for (const QString &line : std::as_const(onlyKept).mid(0, 6))
        out << QStringLiteral("  kept:  ") + line;
    for (const QString &line : std::as_const(onlyFresh).mid(0, 6))
        out << QStringLiteral("  fresh: ") + line;
    return out.join(u'\n');
}

// Whether the view still waits for its data: a loading bar or ring is shown.
bool stillLoading(const QString &root)
{
    QWidget *w = J::findVisible(root);
    if (!w)
        return false;
    static const QRegularExpression loading(QStringLiteral("Loading(Ring)?$"));
    for (QWidget *child : w->findChildren<QWidget *>(loading))
        if (child->isVisible())
            return true;
    return false;
}

// What the view shows once it stands still: its data in and nothing changed for a while (the
// avatars and counts that arrive late are in), counted both in time and in turns of the event
// loop, which a starved machine runs seldom. Each view is settled once per session; after a
// switch the test waits for the expected look instead, which ends as soon as it shows.
QStringList settledLooks(const QString &root)
{
    QStringList last;
    QElapsedTimer still;
    int turns = 0;
    const bool settled = J::waitFor([&] {
        QStringList now = looksOf(root);
        if (now.isEmpty() || now != last || stillLoading(root)) {
            if (!last.isEmpty() && !now.isEmpty() && now != last)
                qCDebug(lcKeptViews).noquote() << root << "moving:\n" << difference(now, last);
            last = std::move(now);
            still.start();
            turns = 0;
            return false;
        }
        return ++turns >= 8 && still.elapsed() >= 400;
    });
    if (!settled)
        qWarning("%s never stood still (%d widgets)", qPrintable(root), int(last.size()));
    return last;
}

// How long a switch may take to show: it restyles the whole window, which a loaded machine
// under the sanitizers does in seconds; the hang guard, since only a view that does not follow
// waits it out.
const int kSwitchMs = hang_guard::kLimitMs;

// The setting written as the display panel writes it, and its effect waited for.
bool applySetting(const QString &key, const QString &value)
{
    auto settings = kit::diOrNull<UserSettingsCubit>();
    if (!settings)
        return false;
    kit::startDetached(settings->setValue(key, value), lcKeptViews());
    if (key == u"themeMode") {
        const auto worn = value == u"dark" ? MailTheme::Brightness::dark : MailTheme::Brightness::light;
        return J::waitFor([worn] { return MailTheme::current().brightness() == worn; }, kSwitchMs);
    }
    return J::waitFor([&value] { return L10n::program().current().localeName() == value; }, kSwitchMs);
}

// A kept view: how a person gets there, and the widget that holds it.
struct KeptView {
    QString name;
    QString root;
    std::function<bool()> open;
};

bool openFirstMessage()
{
    if (!J::waitFor(
            [] { return shelljourney::shownList() && !shelljourney::shownList()->messages.isEmpty(); }))
        return false;
    return shelljourney::openMessageByClick(shelljourney::shownList()->messages.first().id) && J::waitFor([] {
               return J::findVisible(QStringLiteral("readingBottomReplyButton")) != nullptr;
           });
}

bool openModule(const QString &button, const QString &ready)
{
    return J::clickInSight(button) && J::waitFor([&ready] { return J::findVisible(ready) != nullptr; });
}

bool openRules()
{
    return J::openFromAppLauncher(QStringLiteral("navRulesItem"))
           && J::waitFor([] { return J::findVisible(QStringLiteral("rulesScreen")) != nullptr; });
}

bool openSettings()
{
    if (J::findVisible(QStringLiteral("settingsDialog")))
        return true;
    return J::clickInSight(QStringLiteral("headerSettingsButton"))
           && J::waitFor([] { return J::findVisible(QStringLiteral("settingsDialog")) != nullptr; });
}

bool closeSettings()
{
    return J::clickInSight(QStringLiteral("settingsDialogClose"))
           && J::waitFor([] { return !J::findVisible(QStringLiteral("settingsDialog")); });
}

// The settings dialog on one panel: its category, then the entry within it.
KeptView settingsPanel(const char *name, int category, int entry)
{
    return {QStringLiteral("settings, ") + QLatin1String(name), QStringLiteral("settingsDialog"),
            [category, entry] {
                return openSettings()
                       && J::clickInSight(QStringLiteral("settingsDialogCategory-%1").arg(category))
                       && J::clickInSight(QStringLiteral("settingsDialogSub-%1").arg(entry));
            }};
}

// Every kept view, in groups that one session visits in turn (the settings dialog stays open
// over the page beneath it from one panel to the next).
QList<KeptView> mailComposeAndCalendar()
{
    return {
        {QStringLiteral("mail with a message open"), QStringLiteral("mailShell"), openFirstMessage},
        {QStringLiteral("compose"), QStringLiteral("composePanels"),
         [] {
             return J::clickInSight(QStringLiteral("ribbonComposeButton")) && J::waitFor([] {
                        return J::findVisible(QStringLiteral("composeToField"))
                               && J::findVisible(QStringLiteral("composeFromSelector"));
                    });
         }},
        {QStringLiteral("calendar"), QStringLiteral("calendarScreen"),
         [] { return openModule(QStringLiteral("railCalendar"), QStringLiteral("calendarMonthGrid")); }},
    };
}

QList<KeptView> contactsFilesOrganisationAndRules()
{
    return {
        {QStringLiteral("contacts"), QStringLiteral("contactsScreen"),
         [] { return openModule(QStringLiteral("railContacts"), QStringLiteral("contactsScreen")); }},
        {QStringLiteral("files"), QStringLiteral("filesScreen"),
         [] { return openModule(QStringLiteral("railFiles"), QStringLiteral("filesScreen")); }},
        {QStringLiteral("organisation"), QStringLiteral("orgExplorerScreen"),
         [] { return openModule(QStringLiteral("railOrganisation"), QStringLiteral("orgExplorerScreen")); }},
        {QStringLiteral("rules"), QStringLiteral("rulesScreen"), openRules},
    };
}

QList<KeptView> accountAndMailSettings()
{
    return {settingsPanel("your accounts", 0, 0), settingsPanel("mail import", 0, 1),
            settingsPanel("signatures", 1, 0),    settingsPanel("automatic replies", 1, 1),
            settingsPanel("rules", 1, 2),         settingsPanel("trusted senders", 1, 3)};
}

QList<KeptView> organisationAndGeneralSettings()
{
    return {settingsPanel("mail domains", 2, 0), settingsPanel("display", 3, 0),
            settingsPanel("session", 3, 1), settingsPanel("about", 3, 2)};
}

// The ink of an icon: its most opaque pixel.
QColor inkOf(const QImage &icon)
{
    QColor best;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x) {
            const QColor c = icon.pixelColor(x, y);
            if (!best.isValid() || c.alpha() > best.alpha())
                best = c;
        }
    return best;
}

// The icon's ink against what the window paints behind the widget (its corner).
double iconContrast(QWidget *w)
{
    QImage icon;
    if (auto *button = qobject_cast<QAbstractButton *>(w))
        icon = button->icon().pixmap(button->iconSize()).toImage();
    else if (auto *label = qobject_cast<QLabel *>(w))
        icon = label->pixmap().toImage();
    QWidget *window = w->window();
    const QImage shot = window->grab(QRect(w->mapTo(window, QPoint(0, 0)), QSize(2, 2))).toImage();
    return contrast(inkOf(icon), shot.pixelColor(0, 0));
}

} // namespace

class KeptViewsFollowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<JourneyHarness> journey;

    bool startIn(const QString &theme, const QString &language)
    {
        journey.reset();
        JourneyHarness::Options options;
        options.theme = theme;
        options.language = language;
        journey = std::make_unique<JourneyHarness>(options);
        return journey->signIn();
    }

    // Each switch alone, both ways, on each of the views, in one set of three sessions.
    void compareWithViewsBuiltAfterEachSwitch(const QList<KeptView> &views)
    {
        const QString light = QStringLiteral("light");
        const QString dark = QStringLiteral("dark");
        const QString english = QStringLiteral("en");
        const QString french = QStringLiteral("fr");

        // Each view as it is built after a switch: in a session started dark, then in one
        // started in French.
        const auto build = [&](const QString &theme, const QString &language) {
            QHash<QString, QStringList> looks;
            if (!startIn(theme, language))
                return looks;
            for (const KeptView &view : views) {
                if (!view.open()) {
                    qWarning("%s did not open in %s, %s", qPrintable(view.name), qPrintable(theme),
                             qPrintable(language));
                    return QHash<QString, QStringList>();
                }
                looks.insert(view.name, settledLooks(view.root));
            }
            return looks;
        };
        const QHash<QString, QStringList> builtDark = build(dark, english);
        QCOMPARE(builtDark.size(), views.size());
        const QHash<QString, QStringList> builtFrench = build(light, french);
        QCOMPARE(builtFrench.size(), views.size());

        // The kept session: light and English, each view switched while it is shown. Back in
        // light and English, the view must look as when it was built in them.
        QVERIFY(startIn(light, english));
        QStringList faults;
        for (const KeptView &view : views) {
            QVERIFY2(view.open(), qPrintable(view.name));
            const QStringList builtLightEnglish = settledLooks(view.root);
            QVERIFY2(!builtLightEnglish.isEmpty(), qPrintable(view.name));
            const struct {
                const char *direction;
                const char *key;
                QString value;
                QStringList expected;
            } steps[] = {{"light to dark", "themeMode", dark, builtDark[view.name]},
                         {"dark to light", "themeMode", light, builtLightEnglish},
                         {"English to French", "displayLanguage", french, builtFrench[view.name]},
                         {"French to English", "displayLanguage", english, builtLightEnglish}};
            for (const auto &step : steps) {
                const QString where = view.name + QStringLiteral(", ") + QLatin1String(step.direction);
                if (!applySetting(QLatin1String(step.key), step.value)) {
                    faults << where + QStringLiteral(": the switch did not happen");
                    break;
                }
                if (!J::waitFor([&] { return looksOf(view.root) == step.expected; }, kSwitchMs))
                    faults << where + QStringLiteral(":\n") + difference(looksOf(view.root), step.expected);
            }
        }
        for (const QString &fault : std::as_const(faults))
            qWarning("%s", qPrintable(fault));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.value(0)));
    }

private Q_SLOTS:
    void cleanup()
    {
        J::saveScreenshotIfFailed();
        journey.reset();
    }

    // Every kept view, each switch alone, both ways. A theme switch restyles the whole window
    // (a second or more under the sanitizers), so the views come in groups of their own, each
    // ending well within a test function's time on a loaded machine.
    void keptMailComposeAndCalendarFollowEachSwitch()
    {
        compareWithViewsBuiltAfterEachSwitch(mailComposeAndCalendar());
    }
    void keptContactsFilesOrganisationAndRulesFollowEachSwitch()
    {
        compareWithViewsBuiltAfterEachSwitch(contactsFilesOrganisationAndRules());
    }
    void keptAccountAndMailSettingsFollowEachSwitch()
    {
        compareWithViewsBuiltAfterEachSwitch(accountAndMailSettings());
    }
    void keptOrganisationAndGeneralSettingsFollowEachSwitch()
    {
        compareWithViewsBuiltAfterEachSwitch(organisationAndGeneralSettings());
    }

    // A message open in English and the light look; Dark and Français chosen in the settings by
    // clicks; the dialog closed. The message reads in French, and its icons stand out from the
    // dark background as they stood out from the light one.
    void openMessageFollowsDarkAndFrenchChosenByClicks()
    {
        QVERIFY(startIn(QStringLiteral("light"), QStringLiteral("en")));
        QVERIFY(openFirstMessage());
        QVERIFY(J::clickInSight(QStringLiteral("headerSettingsButton")));
        QVERIFY(J::clickInSight(QStringLiteral("settingsDialogCategory-3")));
        QVERIFY(J::clickInSight(QStringLiteral("settingThemeMode-dark")));
        QVERIFY(J::waitFor([] { return MailTheme::current().brightness() == MailTheme::Brightness::dark; }));
        QVERIFY(J::clickInSight(QStringLiteral("settingDisplayLanguage-fr")));
        QVERIFY(J::waitFor([] { return L10n::program().current().localeName() == u"fr"; }));
        QVERIFY(closeSettings());

        const AppL10n fr = lookupAppL10n(L10nLocale(QStringLiteral("fr")));
        const QList<QPair<QString, QString>> labels = {
            {QStringLiteral("readingCloseButton"), fr.readingClose()},
            {QStringLiteral("headerFromLabel"), fr.columnFrom()},
            {QStringLiteral("readingBottomReplyButton"), fr.actionReply()},
            {QStringLiteral("readingBottomForwardButton"), fr.actionForward()},
        };
        const auto textOf = [](const QString &key) {
            QWidget *w = J::findVisible(key);
            if (auto *label = qobject_cast<QLabel *>(w))
                return label->text();
            if (auto *button = qobject_cast<QAbstractButton *>(w))
                return button->text();
            return QString();
        };
        for (const auto &[key, expected] : labels)
            QTRY_COMPARE(textOf(key), expected);

        const QStringList icons = {QStringLiteral("readingCloseButton"),
                                   QStringLiteral("readingPreviousButton"),
                                   QStringLiteral("readingNextButton"),
                                   QStringLiteral("readingZoomButton"),
                                   QStringLiteral("conversationTileHeader"),
                                   QStringLiteral("blockedImagesIcon")};
        int checked = 0;
        for (const QString &key : icons) {
            QWidget *w = J::findVisible(key);
            if (!w)
                continue;
            ++checked;
            QTRY_VERIFY2(iconContrast(w) >= 3.0,
                         qPrintable(QStringLiteral("%1: %2").arg(key).arg(iconContrast(w))));
        }
        QVERIFY(checked >= 4);
    }
};

RZ_TEST_CLASS(KeptViewsFollowTest)
#include "kept_views_follow_test.moc"
