// The one keeper of the session's secrets: access and refresh tokens, the device's app token
// and its id, the last workspace id seen and the app-token revocations still owed. Values are
// kept in the protected store and mirrored in memory; the app token is also published in the
// device-wide credential file for the suite's other desktop apps.
#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <utility>

class DeviceCredentialStore;
class SecureStore;

Q_DECLARE_LOGGING_CATEGORY(lcSecureStorage)

// Whether a stored token's header names the HS512 algorithm (such tokens are dropped when
// read from the store).
bool estJwtHs512(const std::optional<QString> &token);

class SecureTokenStorage {
public:
    static inline const QString kAccessTokenKey = QStringLiteral("mail.access_token");
    static inline const QString kRefreshTokenKey = QStringLiteral("mail.refresh_token");
    static inline const QString kAppTokenKey = QStringLiteral("mail.app_token");
    static inline const QString kAppTokenIdKey = QStringLiteral("mail.app_token_id");
    static inline const QString kWorkspaceIdKey = QStringLiteral("mail.workspace_id");
    static inline const QString kPendingRevocationsKey = QStringLiteral("mail.pending_app_token_revocations");
    // Entry name in the device credential file.
    static inline const QString kSharedAppTokenName = QStringLiteral("app_token");
    static constexpr int kMaxPendingRevocations = 50;

    // `store` null means the operating system's protected storage; `deviceStore` null means
    // nothing is shared with the suite's other apps.
    explicit SecureTokenStorage(std::shared_ptr<SecureStore> store = nullptr,
                                std::shared_ptr<DeviceCredentialStore> deviceStore = nullptr);
    ~SecureTokenStorage();
    SecureTokenStorage(const SecureTokenStorage &) = delete;
    SecureTokenStorage &operator=(const SecureTokenStorage &) = delete;

    QCoro::Task<std::optional<QString>> readAccessToken();
    QCoro::Task<> writeAccessToken(QString token);
    QCoro::Task<std::optional<QString>> readRefreshToken();
    QCoro::Task<> writeRefreshToken(QString token);
    QCoro::Task<std::optional<QString>> readAppToken();
    QCoro::Task<> writeAppToken(QString token);
    QCoro::Task<std::optional<QString>> readAppTokenId();
    QCoro::Task<> writeAppTokenId(QString id);
    QCoro::Task<std::optional<QString>> readWorkspaceId();
    QCoro::Task<> writeWorkspaceId(QString id);

    // Oldest first; never fails (an unreadable list reads as empty).
    QCoro::Task<QStringList> readPendingAppTokenRevocations();
    QCoro::Task<> enqueueAppTokenRevocation(QString id);
    QCoro::Task<> removePendingAppTokenRevocation(QString id);

    // Forgets the five session values in memory and in the store (the owed revocations stay)
    // and withdraws the shared app token. Until the next write, reads answer from memory.
    QCoro::Task<> clear();

    bool isCleared() const { return cleared_; }

private:
    struct Slot {
        std::optional<QString> value;
        quint64 generation = 0; // moves on every write and clear, so a read that overlapped
                                // one does not put back what the store held before it
        void set(std::optional<QString> v)
        {
            value = std::move(v);
            ++generation;
        }
    };
    struct SharedPair {
        QString token;
        std::optional<QString> id;
    };

    QCoro::Task<std::optional<QString>> readCached(Slot &slot, QString key);
    QCoro::Task<> writeValue(Slot &slot, QString key, QString value);
    // With the slot the value was written to: no second attempt once the slot has moved on.
    QCoro::Task<> writeBestEffort(QString key, QString value, const Slot *slot = nullptr);
    QCoro::Task<> writeShared();
    QCoro::Task<std::optional<SharedPair>> readShared();
    QCoro::Task<> writePendingRevocations(QStringList ids);

    std::shared_ptr<SecureStore> store_;
    std::shared_ptr<DeviceCredentialStore> deviceStore_;
    Slot access_;
    Slot refresh_;
    Slot appToken_;
    Slot appTokenId_;
    Slot workspace_;
    bool cleared_ = false;
};
