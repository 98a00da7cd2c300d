// The contacts module: a tabs row and ribbon of contact commands (the top bar), the scopes
// sidebar, and the contact list with its empty and error views. The application's frame
// places these parts under the shared title bar beside the module rail; the screen owns the
// module's holder for its lifetime.
#pragma once

#include "features/account/application/contacts_cubit.h"
#include "features/account/presentation/contact_actions.h"
#include "features/account/presentation/contacts_sidebar.h"

#include <QCoroTask>
#include <QPointer>
#include <QStackedWidget>
#include <QWidget>

#include <functional>
#include <memory>

class ContactsListView;
struct ThemeRoles;
class QLabel;
class QPushButton;
class QToolButton;

class ContactsScreen : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(const QString &location)> go = {};
        // Opens a compose surface for the account addressed to the address.
        std::function<QCoro::Task<>(QString accountId, QString address)> composeTo = {};
        std::function<bool()> isNarrow = {};
        std::function<void()> openDrawer = {};
        std::function<void()> closeDrawer = {};
    };

    ContactsScreen(std::shared_ptr<ContactsCubit> cubit, Hooks hooks, QWidget *parent = nullptr);
    ~ContactsScreen() override;

    QWidget *topBar() const { return topBar_; }
    ContactsSidebar *sidebar() const { return sidebar_; }
    ContactsCubit *cubit() const { return cubit_.get(); }
    ContactsListView *list() const { return list_; }
    std::optional<QString> selectedId() const { return selectedId_; }
    ContactsRailScope scope() const { return scope_; }
    bool isRibbonVisible() const { return ribbonVisible_; }
    bool isSidebarVisible() const { return sidebarVisible_; }
    bool isImporting() const { return importing_; }

    void select(const std::optional<QString> &id);
    // Shows or hides the inline pane as the user last chose (after the frame moved it).
    void applySidebar();
    void pickScope(ContactsRailScope scope);
    // Opens the editor and saves what it returns; a failed save says why and opens the editor
    // again on the card as typed.
    QCoro::Task<> openEditor(std::optional<Contact> existing);
    static QString saveFailureText(const ContactsChange &change, const AppL10n &texts);
    static QString restoreFailureText(const ContactsChange &change, const AppL10n &texts);
    QCoro::Task<> composeTo(Contact contact);
    QCoro::Task<> removeContact(QString id);
    // "/mail/INBOX?q=" with "from:<address>" query-encoded.
    static QString searchLocation(const QString &address);
    // Shown again after another module: the list is read again, and the one on screen stays
    // in place (with its selection) until the new one comes.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Command {
        QString key;
        QToolButton *button = nullptr;
        bool needsSelection = true;
    };

    void build();
    QWidget *buildTabs();
    QWidget *buildRibbon();
    QWidget *buildEmpty();
    QWidget *buildError();
    QToolButton *command(const QString &key, const QString &icon,
                         std::function<QString(const AppL10n &)> text, bool needsSelection,
                         std::function<void()> action, bool iconOnly = false);
    // Sets texts now and again whenever the catalogue is (re)read.
    void onTexts(std::function<void(const AppL10n &)> apply);
    // Applies `apply` now and again at each change of theme.
    void onColours(std::function<void(const ThemeRoles &)> apply);
    void restyle();
    void readTexts();
    void followState();
    void refreshRibbon();
    void refreshTabs();
    std::optional<Contact> selectedContact() const;
    QList<Contact> listed() const;
    void runNotice(QCoro::Task<QString> action);
    void notice(const QString &text);
    void toggleSidebar();
    void rowAction(const QString &id, int action);
    void importFile();
    void setImporting(bool importing);

    std::shared_ptr<ContactsCubit> cubit_;
    Hooks hooks_;
    ContactsRailScope scope_ = ContactsRailScope::all;
    bool ribbonVisible_ = true;
    bool sidebarVisible_ = true;
    bool compact_ = false;
    // From the choice of a file to its report: a second import is refused meanwhile.
    bool importing_ = false;
    // A reload started by refresh() that has not answered yet.
    bool refreshing_ = false;
    std::optional<QString> selectedId_;

    // Placed by the frame beside the screen, or left without a parent (then the screen's).
    QPointer<QWidget> topBar_;
    QWidget *ribbon_ = nullptr;
    QPointer<ContactsSidebar> sidebar_;
    QStackedWidget *stack_ = nullptr;
    ContactsListView *list_ = nullptr;
    QWidget *loading_ = nullptr;
    QWidget *empty_ = nullptr;
    QWidget *error_ = nullptr;
    QLabel *errorText_ = nullptr;
    QToolButton *homeTab_ = nullptr;
    QToolButton *viewTab_ = nullptr;
    QList<Command> commands_;
    QList<std::function<void(const AppL10n &)>> texts_;
    QList<std::function<void(const ThemeRoles &)>> colours_;

    QToolButton *editCommand_ = nullptr;
    QToolButton *restoreCommand_ = nullptr;
    QToolButton *deleteCommand_ = nullptr;
    QToolButton *favoriteCommand_ = nullptr;
    QToolButton *importCommand_ = nullptr;
    QWidget *importProgress_ = nullptr;
};
