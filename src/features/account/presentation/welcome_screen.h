// The screen that greets, once, a user who has only the suite's own mailbox: an address of a
// mailbox kept elsewhere leads into the add-account page, or the user skips.
#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

class WelcomeScreen : public QWidget {
    Q_OBJECT
public:
    WelcomeScreen(std::function<void(const QString &address)> onContinue, std::function<void()> onSkip,
                  QWidget *parent = nullptr);

    // Only the presence of "@", not first and not last, is checked: the server's discovery
    // judges the rest.
    static bool isAcceptedAddress(const QString &trimmed);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void submit();
    void readTexts();

    std::function<void(const QString &)> onContinue_;
    std::function<void()> onSkip_;
    QLabel *title_ = nullptr;
    QLabel *subtitle_ = nullptr;
    QLabel *fieldLabel_ = nullptr;
    QLineEdit *address_ = nullptr;
    QLabel *error_ = nullptr;
    QPushButton *continue_ = nullptr;
    QPushButton *skip_ = nullptr;
    bool showsError_ = false;
};
