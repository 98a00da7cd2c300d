// The full-page form of adding a mailbox (the route "/accounts/add"): one step at a time from
// its own AddAccountCubit, the manual server fields kept by the page, and the way out.
#pragma once

#include "features/account/application/add_account_cubit.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class SegmentedChoice;
namespace kit {
class Router;
}

class AddAccountScreen : public QWidget {
    Q_OBJECT
public:
    // `cubit` defaults to one over the registered repository (and realtime service, when
    // one is registered). Leaving pops `router` when it can, else goes to "/mail/INBOX".
    AddAccountScreen(kit::Router *router, std::optional<QString> initialAddress,
                     std::shared_ptr<AddAccountCubit> cubit = {}, QWidget *parent = nullptr);
    ~AddAccountScreen() override;

    AddAccountCubit *cubit() const { return cubit_.get(); }
    const QString &protocol() const { return protocol_; }
    const QString &socketType() const { return socketType_; }
    // The key of the section shown ("addAccountEmailStep", ...).
    QString currentSectionKey() const;

private:
    QWidget *buildEmailSection();
    QWidget *buildOAuthSection();
    QWidget *buildServerSection();
    QWidget *buildConsentSection();
    QWidget *buildDoneSection();
    QWidget *errorBanner(QWidget *parent);
    QWidget *providerHeader(QLabel *&address, QLabel *&detected, QWidget *parent);

    void onState();
    void render();
    void prefillFrom(const AddAccountState &state);
    void onProtocolChanged(const QString &protocol);
    void submitImap();
    void discover();
    void leave(const QVariant &result = {});
    QCoro::Task<> startHistoryImport();

    QPointer<kit::Router> router_;
    std::shared_ptr<AddAccountCubit> cubit_;
    QString socketType_ = QStringLiteral("SSL");
    QString protocol_ = QStringLiteral("IMAP");
    bool manualChosen_ = false;
    bool prefilled_ = false;
    bool historyStarted_ = false;

    QStackedWidget *sections_ = nullptr;
    QWidget *email_ = nullptr;
    QWidget *oauth_ = nullptr;
    QWidget *server_ = nullptr;
    QWidget *consent_ = nullptr;
    QWidget *done_ = nullptr;
    QList<QWidget *> banners_;
    QList<QWidget *> busyOff_;

    QLineEdit *address_ = nullptr;
    QPushButton *continue_ = nullptr;

    QLabel *oauthAddress_ = nullptr;
    QLabel *oauthDetected_ = nullptr;
    QLabel *oauthBody_ = nullptr;
    QPushButton *oauthButton_ = nullptr;
    QWidget *appPasswordGroup_ = nullptr;
    QLabel *appPasswordAdvice_ = nullptr;

    QLabel *serverAddress_ = nullptr;
    QLabel *serverDetected_ = nullptr;
    QWidget *nowhereBanner_ = nullptr;
    SegmentedChoice *protocolChoice_ = nullptr;
    QLabel *protocolDescription_ = nullptr;
    QLabel *hostLabel_ = nullptr;
    QLineEdit *host_ = nullptr;
    QLineEdit *port_ = nullptr;
    QComboBox *socket_ = nullptr;
    QLineEdit *user_ = nullptr;
    QLineEdit *password_ = nullptr;
    QToolButton *eye_ = nullptr;
    QPushButton *connect_ = nullptr;

    QLabel *consentBody_ = nullptr;
    QPushButton *consentDone_ = nullptr;

    QLabel *doneAddress_ = nullptr;
    QLabel *historyStartedText_ = nullptr;
    QPushButton *historyButton_ = nullptr;
};
