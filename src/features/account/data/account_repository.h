// The gateway for every account-level call of the REST API: accounts and their folders,
// adding an account, account-level state, user settings, and the account-scoped calls whose
// models other features own (those are handed the answer's objects as they came).
#pragma once

#include "features/account/domain/auto_reply_settings.h"
#include "features/account/domain/contact.h"
#include "features/account/domain/history_import.h"
#include "features/account/domain/mail_account.h"
#include "features/account/domain/mail_rule.h"
#include "features/account/domain/server_drift_verdict.h"
#include "kit/ordered_json.h"
#include "kit/shared_task.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <exception>
#include <memory>
#include <optional>

class MailCacheStore;

class MailApiClient;

class AccountRepository {
public:
    using SettingsMap = QList<QPair<QString, QString>>;

    explicit AccountRepository(std::shared_ptr<MailApiClient> api);
    virtual ~AccountRepository() = default;

    // Single-flight: callers that arrive while a request runs share its outcome.
    QCoro::Task<QList<MailAccount>> loadAccounts();
    // Where each answer of the account list is kept, for a start without the service.
    void setOfflineCache(std::shared_ptr<MailCacheStore> cache) { offlineCache_ = std::move(cache); }
    // The last kept answer; empty without one or when it cannot be read.
    QCoro::Task<QList<MailAccount>> cachedAccounts();

    // Adding an account and account-level state.
    QCoro::Task<QJsonObject> discoverProvider(QString emailAddress);
    // `providerConfig` travels as one JSON text, not as a nested object.
    QCoro::Task<MailAccount> connectAccount(QString accountType, QString authType, QString emailAddress,
                                            kit::OrderedJson providerConfig, QString transportType);
    // A blank user name or SMTP password is left out; the values sent are never trimmed.
    QCoro::Task<> storeImapCredentials(QString accountId, QString password,
                                       std::optional<QString> username = std::nullopt,
                                       std::optional<QString> smtpPassword = std::nullopt);
    QCoro::Task<QJsonObject> testConnection(QString accountId);
    QCoro::Task<QUrl> startOAuth(QString accountId);
    QCoro::Task<QList<Folder>> syncFolders(QString accountId);
    QCoro::Task<> deleteAccount(QString accountId);
    QCoro::Task<MailAccount> connectSharedMailbox(QString parentId, QString emailAddress,
                                                  std::optional<QString> displayName = std::nullopt);
    QCoro::Task<ServerDriftVerdict> adoptDetectedServer(QString accountId, bool apply);
    QCoro::Task<HistoryImport> startHistoryImport(QString accountId);
    // Nothing when the server knows no import.
    QCoro::Task<std::optional<HistoryImport>> historyImportProgress(QString accountId);
    QCoro::Task<> cancelHistoryImport(QString accountId);

    // Folders.
    QCoro::Task<QList<Folder>> loadFolders(QString accountId);
    QCoro::Task<Folder> loadFolder(QString accountId, QString folderId);
    QCoro::Task<Folder> createFolder(QString accountId, QString name,
                                     std::optional<QString> parentId = std::nullopt);
    QCoro::Task<Folder> renameFolder(QString accountId, QString folderId, QString name);
    QCoro::Task<> deleteFolder(QString accountId, QString folderId);
    QCoro::Task<Folder> setFolderFavorite(QString accountId, QString folderId, bool favorite);

    // User settings: every value in its text form; a null value is left out of the map.
    // Single-flight too: the settings holder and the onboarding gate ask at the same start.
    QCoro::Task<SettingsMap> loadUserSettings();
    QCoro::Task<SettingsMap> updateUserSettings(SettingsMap settings);

    QCoro::Task<AutoReplySettings> loadAutoReply(QString accountId);
    QCoro::Task<AutoReplySettings> updateAutoReply(QString accountId, AutoReplySettings settings);
    // Nothing when there is no data or no signature.
    QCoro::Task<std::optional<QString>> loadSignature(QString accountId);
    // Nothing clears the signature.
    QCoro::Task<std::optional<QString>> updateSignature(QString accountId,
                                                        std::optional<QString> signatureHtml);
    QCoro::Task<QList<QJsonObject>> listApps(QString accountId);

    // Contacts and rules. Ids go into paths percent-encoded.
    QCoro::Task<QList<Contact>> listContacts(QString accountId, std::optional<QString> scope = std::nullopt);
    // With a card, its request JSON is sent; without, only the address.
    QCoro::Task<Contact> createContact(QString accountId, QString emailAddress,
                                       std::optional<Contact> fiche = std::nullopt);
    // A card of the address alone, as the server wrote it elsewhere (a message's sender).
    QCoro::Task<Contact> createContact(QString accountId, const kit::OutsideText &emailAddress);
    QCoro::Task<Contact> updateContact(QString accountId, QString contactId, Contact contact);
    QCoro::Task<Contact> setContactFavorite(QString accountId, QString contactId, bool value);
    QCoro::Task<> deleteContact(QString accountId, QString contactId);
    QCoro::Task<Contact> restoreContact(QString accountId, QString contactId);
    QCoro::Task<QList<MailRule>> listRules(QString accountId);
    // `rule` is a rule request body (MailRuleBody, MailRule::toBody or MailRule::blockingBody).
    QCoro::Task<MailRule> createRule(QString accountId, kit::OrderedJson rule);
    QCoro::Task<MailRule> updateRule(QString accountId, QString ruleId, kit::OrderedJson rule);
    QCoro::Task<> deleteRule(QString accountId, QString ruleId);

    // Trusted senders and mail import.
    QCoro::Task<QList<QJsonObject>> listTrustedSenders();
    QCoro::Task<QJsonObject> addTrustedSender(QString kind, QString value);
    QCoro::Task<> removeTrustedSender(QString trustedSenderId);
    // Both read the file from disk while it is sent, never whole: an archive may be several
    // gigabytes. The archive's answer is its report object ("data").
    QCoro::Task<> importEml(std::optional<QString> accountId, QString localPath, QString fileName);
    QCoro::Task<QJsonObject> importPst(std::optional<QString> accountId, QString localPath);

private:
    QCoro::Task<QList<MailAccount>> fetchAccounts();
    QCoro::Task<SettingsMap> fetchUserSettings();

    std::shared_ptr<MailApiClient> api_;
    std::shared_ptr<MailCacheStore> offlineCache_;
    kit::SharedTask<QList<MailAccount>> inFlightAccounts_;
    kit::SharedTask<SettingsMap> inFlightSettings_;
};
