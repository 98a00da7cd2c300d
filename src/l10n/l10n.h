// Holds the catalogue of the current display language and announces when it changes.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

#include "l10n/app_l10n.h"
#include "l10n/l10n_locale.h"

class L10n : public QObject {
    Q_OBJECT
public:
    // Returns the system's preferred languages, most preferred first ("fr-CA", "en").
    using SystemLanguages = std::function<QStringList()>;

    // Reads the system's languages from QLocale::system().uiLanguages().
    explicit L10n(QObject *parent = nullptr);
    explicit L10n(SystemLanguages systemLanguages, QObject *parent = nullptr);

    const AppL10n &current() const { return current_; }
    // The offered locale in use ("fr" or "en").
    const L10nLocale &locale() const { return locale_; }

    // Takes the display-language setting as stored: "system", "en", "fr"; an empty
    // (absent) value or a language that is not offered follows the system.
    void setDisplayLanguage(const QString &setting);
    // Reads the system's languages again. Done on its own when the application object is
    // told the system's locale changed (QEvent::LocaleChange).
    void refreshSystemLanguages();

    // The locale the setting asks for explicitly, if any: only an offered language code,
    // exactly as stored, counts.
    static std::optional<L10nLocale> localeFromSetting(const QString &setting);
    // The locale to use: the explicit one, else the first system language that is offered
    // (a regional variant counts as its language), else French.
    static L10nLocale chooseLocale(const std::optional<L10nLocale> &explicitLocale,
                                   const QStringList &systemLanguages);

Q_SIGNALS:
    // The catalogue changed language; views read their texts again. Every widget of the
    // application is also sent QEvent::LanguageChange.
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void update();

    SystemLanguages systemLanguages_;
    QStringList systemLanguageList_;
    QString setting_;
    L10nLocale locale_;
    AppL10n current_;
};
