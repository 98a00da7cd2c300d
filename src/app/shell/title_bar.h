// The 48 px strip at the top of every module screen: the logo, the mail search (field, scope,
// operators help, suggestions), a new-message button, the notifications menu of the last
// unread INBOX messages, the settings button and the account menu. It is also the window's
// caption: dragged it moves the window, double-clicked it maximises or restores it. It never
// searches itself: every search is a navigation to a mail location carrying the query.
#pragma once

#include "app/shell/ribbon/search_suggestions_panel.h"
#include "features/account/application/folder_list_cubit.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class MessageRepository;
struct MessageSummary;
class QLineEdit;
class QToolButton;
class SearchDebouncer;
class SearchHistoryStore;
namespace kit {
class Clock;
class Preferences;
} // namespace kit

class MailTitleBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 48;
    static constexpr int kWideFrom = 840;
    static constexpr int kSearchMaxWidth = 430;

    struct Hooks {
        std::function<void(const QString &location)> go = {};
        std::function<void(const QString &location)> push = {};
        std::function<void()> openSettings = {};
        // Answers the new account's id when one was added.
        std::function<QCoro::Task<std::optional<QString>>()> addAccount = {};
        // A blank compose surface for the account; absent while the program has none.
        std::function<void(QString accountId)> openCompose = {};
        // Ends the session (the stores purged) and shows the login screen; answers false when
        // the person kept the session (a message being written that they chose to keep).
        std::function<QCoro::Task<bool>()> logout = {};
        std::function<void(const QString &scope, const QString &query)> searchElsewhere = {};
        std::function<void()> openAdvancedSearch = {};
        // The local preferences store; nothing leaves the title bar without history.
        std::function<std::shared_ptr<kit::Preferences>()> preferences = {};
        std::shared_ptr<kit::Clock> clock = {};
    };
    struct Inputs {
        std::optional<QString> folder = {};
        std::optional<QString> query = {};
        std::optional<QString> scope = {};
        bool operator==(const Inputs &) const = default;
    };

    MailTitleBar(std::shared_ptr<MessageRepository> repository, QPointer<FolderListCubit> folders,
                 Hooks hooks, QWidget *parent = nullptr);
    ~MailTitleBar() override;
    // The application's hooks around the router and the session found above `context`.
    static Hooks defaultHooks(QWidget *context, std::function<void(const QString &)> go,
                              std::function<void(const QString &)> push);

    void setInputs(const Inputs &inputs);
    const Inputs &inputs() const { return inputs_; }

    void submitSearch(const QString &raw);
    void clearSearch();
    void changeScope(const std::optional<QString> &scope);
    QString folderType() const;
    bool isWide() const { return wide_; }
    // Below the wide width the field is not laid out until the search button asks for it (or
    // a query is shown): the strip has no room for it beside the other controls there.
    bool isSearchShown() const;
    void openNarrowSearch();
    QLineEdit *searchField() const { return field_; }
    SearchSuggestionsPanel *suggestions() const { return panel_; }
    SearchHistoryStore *history() const { return history_.get(); }

    // The first 30 INBOX messages' senders, one per address (letter case aside), newest first.
    QCoro::Task<QList<ContactSuggestion>> loadContactSuggestions();
    // At most five unread INBOX messages; none on any failure.
    QCoro::Task<QList<MessageSummary>> unreadForNotifications();
    static QString accountInitials(const std::optional<kit::OutsideText> &emailAddress);

    // The account menu's rows, by value; the caller owns the menu.
    class QMenu *buildAccountMenu(QWidget *parent);
    void chooseAccountEntry(const QString &value);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void build();
    // The texts read at build time, read again in the language now in effect.
    void relabel();
    void recolourIcons();
    void layOut();
    void followFolders();
    void textEdited(const QString &text);
    void showPanel();
    void hidePanel();
    void refreshPanel();
    void placePanel();
    QCoro::Task<> openNotifications();
    QCoro::Task<> addAccount();
    QCoro::Task<> logout();
    void openScopeMenu();
    void updateScopeButton();
    bool hasQuery() const;
    void closeNarrowSearchIfIdle();

    std::shared_ptr<MessageRepository> repository_;
    QPointer<FolderListCubit> folders_;
    Hooks hooks_;
    Inputs inputs_;
    std::unique_ptr<SearchHistoryStore> history_;
    SearchDebouncer *debouncer_ = nullptr;
    bool wide_ = true;
    bool narrowSearchOpen_ = false;
    bool contactsLoaded_ = false;
    QList<ContactSuggestion> contacts_;
    std::shared_ptr<bool> alive_;

    QWidget *logo_ = nullptr;
    QWidget *searchArea_ = nullptr;
    QToolButton *searchOpen_ = nullptr;
    QToolButton *scope_ = nullptr;
    QLineEdit *field_ = nullptr;
    QToolButton *compose_ = nullptr;
    QToolButton *notifications_ = nullptr;
    QToolButton *settings_ = nullptr;
    QToolButton *account_ = nullptr;
    SearchSuggestionsPanel *panel_ = nullptr;
};
