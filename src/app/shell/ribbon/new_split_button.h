// The New button of the Home tab: its main part starts a new mail for the current account,
// its chevron opens the menu of the other items the mail window can create.
#pragma once

#include "app/shell/ribbon/ribbon_context.h"
#include "app/shell/ribbon/ribbon_controls.h"

class QMenu;

namespace ribbon {

class MailRibbon;

class NewSplitButton : public RibbonTallAction {
    Q_OBJECT
public:
    explicit NewSplitButton(MailRibbon *ribbon);

    void follow(const RibbonContext &context);
    // The menu as it would open now; the caller owns it.
    QMenu *buildMenu(QWidget *parent) const;
    // What choosing a row does with its value.
    void choose(const QString &value);

private:
    void openMenu();

    MailRibbon *ribbon_;
    std::optional<QString> accountId_;
    bool canCompose_ = false;
};

} // namespace ribbon
