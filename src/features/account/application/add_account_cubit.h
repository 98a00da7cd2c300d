// The whole logic of adding a mailbox, shared by the add-account dialog and page: an address
// is discovered (or a provider picked by hand), then the account is created either with its
// server settings and a password, checked by a connection test, or by OAuth, whose consent
// the user gives in the system browser. The holder owns the half-created account: every
// failure after creation deletes it again, and so does leaving the consent step.
#pragma once

#include "core/error/app_error.h"
#include "features/account/domain/connection_test.h"
#include "features/account/domain/discovered_provider.h"
#include "features/account/domain/mail_account.h"
#include "kit/cubit.h"

#include <QCoroTask>
#include <QMetaObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class AccountRepository;
class MailRealtimeService;
struct MailRealtimeEvent;
namespace kit {
class Launcher;
}

enum class AddAccountStep { email, configure, consent, done };

struct AddAccountState {
    AddAccountStep step = AddAccountStep::email;
    bool busy = false;
    std::optional<DiscoveredProvider> provider;
    std::optional<QString> error; // the user text of the last failure
    std::optional<ConnectionTest> testResult;
    std::optional<MailAccount> added; // the account this flow created on the server
    std::optional<QUrl> consentUrl;

    struct Changes {
        std::optional<AddAccountStep> step = std::nullopt;
        std::optional<bool> busy = std::nullopt;
        std::optional<QString> error = std::nullopt;
        std::optional<ConnectionTest> testResult = std::nullopt;
        std::optional<MailAccount> added = std::nullopt;
        std::optional<QUrl> consentUrl = std::nullopt;
        bool clearError = false;
        bool clearTest = false;
    };
    // The provider always stays; an error is never carried over (a copy without one drops
    // it); the test result stays unless replaced or cleared.
    AddAccountState copyWith(const Changes &changes) const;

    bool operator==(const AddAccountState &) const = default;
};

// The optional outgoing settings of connectImap.
struct AddAccountSmtp {
    std::optional<QString> host = std::nullopt;
    std::optional<int> port = std::nullopt;
    std::optional<QString> username = std::nullopt;
    std::optional<QString> password = std::nullopt;
};

class AddAccountCubit : public kit::Cubit<AddAccountState> {
public:
    using Smtp = AddAccountSmtp;

    // `events`: the realtime service when one is registered, else null. `launcher`: the one
    // that opens the consent page (the process launcher when none is given).
    explicit AddAccountCubit(std::shared_ptr<AccountRepository> repository,
                             MailRealtimeService *events = nullptr,
                             std::shared_ptr<kit::Launcher> launcher = {});
    ~AddAccountCubit() override;

    QCoro::Task<> discover(QString address);
    void useProvider(const DiscoveredProvider &provider);
    QCoro::Task<> connectOAuth();
    // `protocol` "POP3" (any case) or anything else for IMAP.
    QCoro::Task<> connectImap(QString host, QString password, int port, QString protocol, QString socketType,
                              QString username, Smtp smtp = {});
    QCoro::Task<> verifyConsent();
    QCoro::Task<> reopenConsent();
    QCoro::Task<> abortConsent();
    void reset();
    // Works after close(): the dialog offers it in a notice once it went away.
    QCoro::Task<bool> startHistoryImport();
    void close() override;

    // The fixed user text of a failure.
    static QString messageFor(const AppError &error);
    // Only a secure page goes to the browser; plain http only on this machine (a local
    // server's consent page).
    static bool mayOpenInBrowser(const QUrl &url);

    static inline const QString kEmptyAddress = QStringLiteral("Renseignez votre adresse e-mail.");
    static inline const QString kBrowserRefused = QStringLiteral("Impossible d'ouvrir le navigateur.");
    static inline const QString kConsentPending = QStringLiteral(
        "Le consentement n'a pas encore abouti. Terminez l'autorisation dans le navigateur, "
        "puis reessayez.");

private:
    void onRealtimeEvent(const MailRealtimeEvent &event);
    // Builds from scratch: only the named fields, not busy.
    void emitFresh(AddAccountStep step, std::optional<MailAccount> added = std::nullopt,
                   std::optional<ConnectionTest> testResult = std::nullopt);
    void emitChanges(const AddAccountState::Changes &changes) { emitState(state().copyWith(changes)); }

    std::shared_ptr<AccountRepository> repository_;
    std::shared_ptr<kit::Launcher> launcher_;
    QMetaObject::Connection subscription_;
};
