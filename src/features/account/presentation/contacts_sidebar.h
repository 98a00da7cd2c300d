// The contacts module's left pane: the account's address, the four list scopes of the address
// book and a categories section (a hint only: the pane lists no categories).
#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class ContactsRailHeader;
class ContactsScopeTile;
class QLabel;

enum class ContactsRailScope { all, favorites, lists, deleted };

// The "scope" value the contact list call sends; nothing for every live card.
std::optional<QString> contactsScopeApiValue(ContactsRailScope scope);
QString contactsScopeName(ContactsRailScope scope);

class ContactsSidebar : public QWidget {
    Q_OBJECT
public:
    ContactsSidebar(ContactsRailScope scope, std::optional<QString> title,
                    std::function<void(ContactsRailScope)> onScope, QWidget *parent = nullptr);

    void setScope(ContactsRailScope scope);
    void setTitle(const std::optional<QString> &title);
    ContactsRailScope scope() const { return scope_; }
    bool isAccountExpanded() const { return accountExpanded_; }
    bool isCategoriesExpanded() const { return categoriesExpanded_; }
    void retranslate();

protected:
    void changeEvent(QEvent *event) override;

private:
    void build();
    void restyle();

    ContactsRailScope scope_;
    std::optional<QString> title_;
    std::function<void(ContactsRailScope)> onScope_;
    bool accountExpanded_ = true;
    bool categoriesExpanded_ = true;

    ContactsRailHeader *accountHeader_ = nullptr;
    ContactsRailHeader *categoriesHeader_ = nullptr;
    QWidget *scopes_ = nullptr;
    QLabel *hint_ = nullptr;
    QList<QPair<ContactsRailScope, ContactsScopeTile *>> tiles_;
};
