// Holds the login form. In the narrow layout it is a card over the backdrop (surface colour,
// corners of 16, a soft shadow, inner margin 24); in the wide layout it is flat.
#pragma once

#include <QWidget>

class LoginCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRadius = 16;
    static constexpr int kPadding = 24;
    static constexpr int kShadow = 12; // room kept around the card for its shadow

    explicit LoginCard(QWidget *parent = nullptr);

    void setRaised(bool raised);
    bool isRaised() const { return raised_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool raised_ = false;
};
