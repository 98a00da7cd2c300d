// The organisation module: a banner saying no org chart is known for the mailbox, then the
// people the user writes with most as cards; a card opens a message to its person. The frame
// of the module pages places it beside the rail under the title bar.
#pragma once

#include "features/organisation/application/org_explorer_cubit.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>

class OrgPeopleRow;
class QLabel;
class QStackedWidget;
class QVBoxLayout;

class OrgExplorerScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 1100;

    struct Hooks {
        // Opens a compose surface of the account addressed to exactly that address.
        std::function<void(QString accountId, QString address)> composeTo = {};
    };

    OrgExplorerScreen(std::shared_ptr<OrgExplorerCubit> cubit, Hooks hooks, QWidget *parent = nullptr);
    ~OrgExplorerScreen() override;

    OrgExplorerCubit *cubit() const { return cubit_.get(); }
    // The side padding of the list: wider from kWideFrom px of body.
    int sidePadding() const;
    // The row of cards, while people are listed.
    OrgPeopleRow *peopleRow() const { return peopleRow_; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void followState();
    void showPeople(const QList<Correspondent> &people);
    QWidget *sectionLabel(QWidget *parent);

    std::shared_ptr<OrgExplorerCubit> cubit_;
    Hooks hooks_;
    bool shownOnce_ = false;
    QStackedWidget *stack_ = nullptr;
    QWidget *loading_ = nullptr;
    QWidget *error_ = nullptr;
    QLabel *errorText_ = nullptr;
    QWidget *list_ = nullptr;
    QVBoxLayout *listColumn_ = nullptr;
    QWidget *listContent_ = nullptr;
    OrgPeopleRow *peopleRow_ = nullptr;
};
