#include "l10n/l10n.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QLibraryInfo>
#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtCore/QTranslator>

#include "l10n/app_l10n_lookup.h"

namespace {

QPointer<L10n> &programCatalogue()
{
    static QPointer<L10n> catalogue;
    return catalogue;
}

} // namespace

L10n::L10n(QObject *parent) : L10n([] { return QLocale::system().uiLanguages(); }, parent) {}

L10n::L10n(SystemLanguages systemLanguages, QObject *parent)
    : QObject(parent), systemLanguages_(std::move(systemLanguages)), systemLanguageList_(systemLanguages_()),
      locale_(chooseLocale(std::nullopt, systemLanguageList_)), current_(lookupAppL10n(locale_))
{
    // The system announces a change of its languages to the application object.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

L10n::~L10n()
{
    if (qtTexts_ && QCoreApplication::instance())
        QCoreApplication::removeTranslator(qtTexts_.get());
}

const L10n &L10n::program()
{
    if (const L10n *chosen = programCatalogue())
        return *chosen;
    // Kept for the process: it follows the system's languages by itself.
    static L10n *system = new L10n;
    return *system;
}

void L10n::makeProgramCatalogue()
{
    programCatalogue() = this;
    followWithQtTexts();
    followWithQtLocale();
}

void L10n::followWithQtLocale()
{
    const QLocale chosen(locale_.languageCode());
    if (QLocale() == chosen)
        return;
    // Qt's own widgets (calendars, date and time edits, spin boxes) write months, days and
    // numbers in their locale: the process's default. The application hands the change down
    // to every window that has not been given a locale of its own.
    QLocale::setDefault(chosen);
    if (QCoreApplication *app = QCoreApplication::instance()) {
        QEvent localeChange(QEvent::LocaleChange);
        QCoreApplication::sendEvent(app, &localeChange);
    }
}

void L10n::followWithQtTexts()
{
    const QString language = locale_.languageCode();
    if (!QCoreApplication::instance() || (qtTexts_ && qtTextsLanguage_ == language))
        return;
    if (qtTexts_) {
        QCoreApplication::removeTranslator(qtTexts_.get());
        qtTexts_.reset();
    }
    qtTextsLanguage_.clear();
    if (language == u"en")
        return;
    auto texts = std::make_unique<QTranslator>();
    if (!texts->load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return;
    QCoreApplication::installTranslator(texts.get());
    qtTexts_ = std::move(texts);
    qtTextsLanguage_ = language;
}

bool L10n::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::LocaleChange && watched == QCoreApplication::instance())
        refreshSystemLanguages();
    return QObject::eventFilter(watched, event);
}

void L10n::setDisplayLanguage(const QString &setting)
{
    setting_ = setting;
    update();
}

void L10n::refreshSystemLanguages()
{
    systemLanguageList_ = systemLanguages_();
    update();
}

std::optional<L10nLocale> L10n::localeFromSetting(const QString &setting)
{
    if (setting.isEmpty() || setting == u"system")
        return std::nullopt;
    const L10nLocale locale(setting);
    if (!estLocaleOfferte(locale))
        return std::nullopt;
    return locale;
}

L10nLocale L10n::chooseLocale(const std::optional<L10nLocale> &explicitLocale,
                              const QStringList &systemLanguages)
{
    const QList<L10nLocale> offered = offeredLocales();
    const auto offeredFor = [&](const L10nLocale &wanted) -> std::optional<L10nLocale> {
        for (const L10nLocale &o : offered) {
            if (o.languageCode() == wanted.languageCode())
                return o;
        }
        return std::nullopt;
    };
    if (explicitLocale) {
        if (const auto o = offeredFor(*explicitLocale))
            return *o;
    }
    for (const QString &name : systemLanguages) {
        if (const auto o = offeredFor(L10nLocale::fromName(name)))
            return *o;
    }
    return offered.first();
}

void L10n::update()
{
    const L10nLocale next = chooseLocale(localeFromSetting(setting_), systemLanguageList_);
    if (next == locale_)
        return;
    locale_ = next;
    current_ = lookupAppL10n(locale_);
    if (programCatalogue() == this) {
        followWithQtTexts();
        followWithQtLocale();
    }
    Q_EMIT changed();
    // Widgets that read their texts once follow through their changeEvent, as they would
    // for a new translator: the application hands the event down to every window.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        QEvent languageChange(QEvent::LanguageChange);
        QCoreApplication::sendEvent(app, &languageChange);
    }
}
