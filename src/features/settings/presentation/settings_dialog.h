// The settings dialog: four categories with their entries on the left, a search across all
// entries, and the chosen entry's panel on the right. Openers name an entry by its fixed id
// (the French label, the same in every language), never by the label shown.
#pragma once

#include "features/settings/application/mail_settings_state.h"

#include <QCoroTask>
#include <QIcon>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class ChoiceKeys;
class MailSettingsCubit;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class UserSettingsCubit;
namespace kit {
class AppDialogRoute;
}

// What the dialog needs of the application around it. Empty members: the registry's holders,
// the add-account dialog; without `go` or `logout` the sign-out only closes the dialog.
struct SettingsDialogHooks {
    std::function<void(const QString &location)> go;
    // Asked before the sign-out, while the dialog is still open: false when the person keeps the
    // session (a message being written that they chose to keep); the dialog then stays as it was.
    std::function<QCoro::Task<bool>()> confirmLogout;
    std::function<QCoro::Task<>()> logout;
    std::function<void(QWidget *context)> addAccount;
    std::shared_ptr<UserSettingsCubit> userSettings;
    std::function<std::shared_ptr<MailSettingsCubit>()> mailSettings;
    // "Domaines de messagerie" belongs to the organisation, which itself reads the mail (and the
    // mail reads these settings): the one who opens the dialog brings it.
    std::function<QWidget *(QWidget *parent)> mailDomainsPanel;
};

// Opens the dialog on the entry whose id is `sousEntree` (the first entry when absent or
// unknown) and completes when it has closed.
QCoro::Task<> showSettingsDialog(QWidget *context, std::optional<QString> sousEntree,
                                 SettingsDialogHooks hooks);

class SettingsDialog : public QWidget {
    Q_OBJECT
public:
    struct Entry {
        QString id;
        QString libelle;
        std::function<QWidget *(QWidget *parent)> panneau;
    };
    struct Category {
        QString icone;
        QString libelle;
        QList<Entry> sousEntrees;
    };

    SettingsDialog(std::optional<QString> sousEntree, SettingsDialogHooks hooks,
                   std::shared_ptr<MailSettingsCubit> mailSettings, QWidget *parent = nullptr);
    ~SettingsDialog() override;

    QSize sizeHint() const override;

    int selectedCategory() const { return categorie_; }
    // Ids of the entries listed in the middle column, in order.
    QStringList visibleEntryIds() const;
    // Id of the entry whose panel is shown; empty when none is.
    QString shownEntryId() const;

Q_SIGNALS:
    void closeRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Visible {
        int categorie;
        Entry entree;
        int sous;
    };
    QList<Category> tree() const;
    QList<Visible> visibleEntries(const QList<Category> &categories) const;
    void rebuild();
    void showPanel(const QList<Visible> &visible, bool force);
    QWidget *vosComptes(QWidget *parent);
    QWidget *selonEtat(QWidget *parent,
                       const std::function<QWidget *(const MailSettingsLoaded &, QWidget *)> &loaded);
    QWidget *sessionPanel(QWidget *parent);
    void retranslate();
    void logout();

    SettingsDialogHooks hooks_;
    std::shared_ptr<MailSettingsCubit> mailSettings_;
    int categorie_ = 0;
    int sous_ = 0;
    QString recherche_;

    QLabel *title_ = nullptr;
    QLineEdit *search_ = nullptr;
    QWidget *left_ = nullptr;
    QWidget *middle_ = nullptr;
    QVBoxLayout *categories_ = nullptr;
    QVBoxLayout *entries_ = nullptr;
    ChoiceKeys *categoryKeys_ = nullptr;
    ChoiceKeys *entryKeys_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QWidget *content_ = nullptr;
    QVBoxLayout *contentColumn_ = nullptr;
    QLabel *panelTitle_ = nullptr;
    QLabel *noMatch_ = nullptr;
    QPointer<QWidget> panel_;
    QString panelEntry_;       // "categorie/sous" of the panel shown
    int panelStateIndex_ = -1; // the mail settings state the panel was built for
    std::optional<QString> logoutGoTo_;
    // A sign-out is asking or running: another click on its tile waits for it.
    bool signingOut_ = false;
};
