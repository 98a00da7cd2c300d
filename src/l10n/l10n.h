// Holds the catalogue of the current display language and announces when it changes.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

#include "l10n/app_l10n.h"
#include "l10n/l10n_locale.h"

#include <memory>

class QTranslator;

class L10n : public QObject {
    Q_OBJECT
public:
    // Returns the system's preferred languages, most preferred first ("fr-CA", "en").
    using SystemLanguages = std::function<QStringList()>;

    // Reads the system's languages from QLocale::system().uiLanguages().
    explicit L10n(QObject *parent = nullptr);
    explicit L10n(SystemLanguages systemLanguages, QObject *parent = nullptr);
    ~L10n() override;

    // The catalogue of the language the person chose (the root view's), for code that has no
    // view under the root to find it from: a dialog page being built before the dialog takes
    // it, a text made with no widget at hand. Before the root view makes its catalogue the
    // program's (and after it goes), a process-wide one following the system's languages.
    static const L10n &program();
    // Makes this catalogue the program's: program() answers with it, and Qt's own texts (the
    // standard dialogs, the text fields' menus) follow its language while it lives.
    void makeProgramCatalogue();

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
    // Loads Qt's translations for the current language in place of the previous ones (none for
    // English, Qt's own language); the application tells every widget of the change.
    void followWithQtTexts();
    void followWithQtLocale();

    SystemLanguages systemLanguages_;
    QStringList systemLanguageList_;
    QString setting_;
    L10nLocale locale_;
    AppL10n current_;
    std::unique_ptr<QTranslator> qtTexts_;
    QString qtTextsLanguage_;
};
