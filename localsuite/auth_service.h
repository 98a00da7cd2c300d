// Users, tokens and the authentication switches tests use. Access tokens are JWTs known
// by their jti; refresh and app tokens are opaque; only hashes of tokens and passwords
// are stored.
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace localsuite {

class LocalSuiteServer;
struct Request;

class AuthService {
public:
    static constexpr const char *kMfaCode = "123456";
    static constexpr const char *kDemoPassword = "demo1234";

    struct User {
        QString id;
        QString email;
        QString workspaceId;
        QString displayName;
        bool mfa = false;
    };
    struct AppToken {
        QString id;
        QString token; // only known when issued
        QString deviceName;
        QDateTime createdAt;
    };

    explicit AuthService(LocalSuiteServer &server);

    QString createUser(const QString &email, const QString &password, const QString &workspaceId,
                       const QString &displayName, bool mfa = false);
    std::optional<User> userById(const QString &id) const;
    std::optional<User> userByEmail(const QString &email) const;
    // The user when the password is right.
    std::optional<User> checkPassword(const QString &email, const QString &password) const;
    // True when this user must give the second factor now.
    bool needsMfa(const User &user) const { return user.mfa || mfaForEveryone_; }

    QString issueAccessToken(const QString &userId);
    QString issueRefreshToken(const QString &userId);
    AppToken issueAppToken(const QString &userId, const QString &deviceName);
    std::optional<QString> userOfRefreshToken(const QString &token) const;
    std::optional<QString> userOfAppToken(const QString &token) const;
    void revokeRefreshToken(const QString &token);
    void revokeAccessToken(const QString &jti);
    bool revokeAppToken(const QString &userId, const QString &id);

    // Checks the bearer of a request and fills its user, or throws 401 unauthorized /
    // token_expired.
    void authenticate(Request &request) const;

    // Switches, all undone by resetSwitches().
    // Every access token issued so far answers 401 token_expired; newer ones work.
    void expireAccessTokens();
    void revokeAllRefreshTokens();
    void revokeAllAppTokens();
    void setAccessTtlSeconds(int seconds) { accessTtlSeconds_ = seconds; }
    int accessTtlSeconds() const { return accessTtlSeconds_; }
    // "access_policy_denied" or "mfa_enrollment_required": login, refresh and exchange
    // answer 403 with it; empty = off.
    void setPolicyDenial(const QString &code) { policyDenial_ = code; }
    QString policyDenial() const { return policyDenial_; }
    // Every user must give the second factor at login.
    void setMfaForEveryone(bool on) { mfaForEveryone_ = on; }
    bool mfaForEveryone() const { return mfaForEveryone_; }
    // Delay before refresh and exchange answer, so that several 401s overlap a renewal.
    void setRenewalDelayMs(int ms) { renewalDelayMs_ = ms; }
    int renewalDelayMs() const { return renewalDelayMs_; }
    void resetSwitches();

    static QString hash(const QString &secret);

private:
    void noteIssued(const QString &token);

    LocalSuiteServer &server_;
    int accessTtlSeconds_;
    qint64 expiredUpToSeq_ = 0;
    QString policyDenial_;
    bool mfaForEveryone_ = false;
    int renewalDelayMs_ = 0;
};

} // namespace localsuite
