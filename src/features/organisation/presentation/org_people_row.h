// The organisation explorer's row of person cards: a sideways list view over the people
// model that paints only the cards in sight, however many people there are. A click on a card
// or Enter on the current one writes to that person; arrows at the edges (keyed
// "orgPeopleRowScrollLeft" and "orgPeopleRowScrollRight") and a sideways wheel turn scroll it.
#pragma once

#include "features/organisation/presentation/org_people_model.h"

#include <QListView>

#include <functional>

class QAbstractButton;

class OrgPeopleRow : public QListView {
    Q_OBJECT
public:
    static constexpr QSize kCard{213, 142};
    static constexpr int kGap = 10;

    explicit OrgPeopleRow(QWidget *parent = nullptr);

    OrgPeopleModel *peopleModel() const { return model_; }
    void setPeople(QList<Correspondent> people);
    // Null: the cards have no click action (no mailbox to write from).
    void setOpen(std::function<void(const QString &address)> open);
    bool canOpen() const { return bool(open_); }
    // The card of `address` in viewport coordinates (empty when it is not listed).
    QRect cardRect(const QString &address) const;
    // True when the whole card lies in sight, under neither arrow.
    bool isInSight(const QString &address) const;
    void setPresenceText(const QString &text) { presence_ = text; }
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void placeArrows();
    void openAt(const QModelIndex &index);

    OrgPeopleModel *model_;
    std::function<void(const QString &)> open_;
    QString presence_;
    bool atEnd_ = false;
    QAbstractButton *left_;
    QAbstractButton *right_;
    friend class OrgPersonDelegate;
};
