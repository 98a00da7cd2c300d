// The welcome page's two actions, until the welcome screen itself is built: an address
// field with Continue, and Skip.
#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

class WelcomePlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit WelcomePlaceholder(QWidget *parent = nullptr);

    std::function<void(const QString &address)> onContinue;
    std::function<void()> onSkip;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void readTexts();

    QLabel *title_;
    QLabel *subtitle_;
    QPushButton *skip_;
};
