#include "l10n/l10n.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QLocale>

#include "l10n/app_l10n_lookup.h"

L10n::L10n(QObject *parent) : L10n([] { return QLocale::system().uiLanguages(); }, parent) {}

L10n::L10n(SystemLanguages systemLanguages, QObject *parent)
    : QObject(parent), systemLanguages_(std::move(systemLanguages)), systemLanguageList_(systemLanguages_()),
      locale_(chooseLocale(std::nullopt, systemLanguageList_)), current_(lookupAppL10n(locale_))
{
    // The system announces a change of its languages to the application object.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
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
    Q_EMIT changed();
    // Widgets that read their texts once follow through their changeEvent, as they would
    // for a new translator: the application hands the event down to every window.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        QEvent languageChange(QEvent::LanguageChange);
        QCoreApplication::sendEvent(app, &languageChange);
    }
}
