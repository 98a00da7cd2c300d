/*
 * Turns calls about accounts, folders, settings, contacts, rules and imports into requests to the
 * mail API and their JSON answers into models. The helpers at the top build paths and convert
 * lists; a value of the wrong kind raises JsonTypeError, which reaches the caller. Request methods
 * copy api_ to a local before they wait, so the client stays alive even if the repository goes
 * away meanwhile. Loading accounts and loading settings are each shared by concurrent callers. The
 * account list is also copied to the optional offline store, from which cachedAccounts reads it
 * back.
 */
#include "features/account/data/account_repository.h"

#include "core/storage/mail_cache_store.h"

#include <QJsonDocument>

#include "core/api/api_path.h"
#include "core/api/mail_api_client.h"
#include "kit/json/json_type_error.h"
#include "kit/run_aside.h"
#include "kit/server_writes.h"
#include "kit/start_detached.h"

#include <QJsonArray>

#include <cmath>
#include <exception>

// Handed to startDetached with the cache write, which no caller waits for.
Q_LOGGING_CATEGORY(lcAccountRepository, "RezadAzedAccountRepository")

namespace {

// The server's settings values in their text form: true -> "true", 5 -> "5".
QString textForm(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // Below 2^53 whole numbers are exact in a double and fit qint64, so they print without
        // exponent or fraction. The rest take the shortest text that reads back as the same
        // double: 2.5 gives "2.5" and 1e20 gives "1e+20".
        if (std::floor(d) == d && std::abs(d) < 9007199254740992.0)
            return QString::number(qint64(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    default:
        // Arrays and objects end up here and become their JSON text; settingsOf has already
        // dropped null.
        return QString::fromUtf8(kit::OrderedJson::fromQJson(value).toJson());
    }
}

// A null value is left out rather than turned into the text "null": a getter reading
// "null" would take it for a set value and flip its default (remote images shown).
AccountRepository::SettingsMap settingsOf(const QJsonObject &data)
{
    AccountRepository::SettingsMap map;
    for (auto it = data.begin(); it != data.end(); ++it) {
        if (it.value().isNull())
            continue;
        map.append({it.key(), textForm(it.value())});
    }
    return map;
}

// One element that is not an object fails the whole list, so a caller does not get a shortened
// list that looks complete.
QList<QJsonObject> objectsOf(const QJsonArray &list)
{
    QList<QJsonObject> objects;
    objects.reserve(list.size());
    for (const QJsonValue &element : list) {
        if (!element.isObject())
            throw JsonTypeError("list element is not an object");
        objects.append(element.toObject());
    }
    return objects;
}

// Checks all elements through objectsOf before the first model is built, and keeps the order of
// the list. An exception from a model's fromJson also gives up the whole list.
template<class Model>
QList<Model> modelsOf(const QJsonArray &list)
{
    QList<Model> models;
    models.reserve(list.size());
    for (const QJsonObject &object : objectsOf(list))
        models.append(Model::fromJson(object));
    return models;
}

// The account list as read off the window's thread, or why it could not be read.
struct ReadAccounts {
    QList<MailAccount> accounts;
    // Compact JSON for the offline store; stays empty when there is no store.
    QString copy;
    // Carries an exception back as a value, so that fetchAccounts can throw it again on its own
    // side of the wait.
    std::exception_ptr failure;
};

QString accountPath(const QString &accountId, const QString &suffix = QString())
{
    // The suffix joins the template before the id is filled in: "/sync" makes
    // "/api/v1/accounts/%1/sync". It may hold a query, but no placeholder of its own.
    return apiPath(QStringLiteral("/api/v1/accounts/%1") + suffix, {accountId});
}

QString folderPath(const QString &accountId, const QString &folderId, const QString &suffix = QString())
{
    // The order of the ids matters: the account fills %1 and the folder %2.
    return apiPath(QStringLiteral("/api/v1/accounts/%1/folders/%2") + suffix, {accountId, folderId});
}

// An item of an account's collection: "/api/v1/accounts/{id}/contacts/{contactId}".
QString itemPath(const QString &accountId, const QString &collection, const QString &itemId,
                 const QString &suffix = QString())
{
    // The collection and suffix are fixed text from the callers, and just the two ids are filled
    // in. With "contacts" and "/favorite?value=true" the template is
    // "/api/v1/accounts/%1/contacts/%2/favorite?value=true".
    return apiPath(QStringLiteral("/api/v1/accounts/%1/") + collection + QStringLiteral("/%2") + suffix,
                   {accountId, itemId});
}

QString trueOrFalse(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Absent, empty and whitespace-only text all count as blank.
bool isBlank(const std::optional<QString> &text)
{
    return !text || text->trimmed().isEmpty();
}

// "signatureHtml" of an optional data object: text, null or absent.
std::optional<QString> signatureOf(const std::optional<QJsonObject> &data)
{
    if (!data)
        return std::nullopt;
    // A missing key reads as undefined, so it ends like an explicit null: no signature. Empty text
    // is still text and comes back as an empty string, not as nullopt.
    const QJsonValue html = data->value(QStringLiteral("signatureHtml"));
    if (html.isNull() || html.isUndefined())
        return std::nullopt;
    if (!html.isString())
        throw JsonTypeError("signatureHtml must be text");
    return html.toString();
}

// Without an account the parameter is left out altogether, not sent empty.
QueryParams accountQuery(const std::optional<QString> &accountId)
{
    QueryParams query;
    if (accountId)
        query.append({QStringLiteral("accountId"), *accountId});
    return query;
}

} // namespace

// The offline store is not set here; fetchAccounts and cachedAccounts both work without one.
AccountRepository::AccountRepository(std::shared_ptr<MailApiClient> api) : api_(std::move(api)) {}

QCoro::Task<QList<MailAccount>> AccountRepository::loadAccounts()
{
    // Callers that arrive while a request runs share its answer or its error. A finished task is
    // not reused, so the next call asks the server again: this joins requests but does not cache
    // results.
    if (!inFlightAccounts_.isValid() || inFlightAccounts_.isFinished())
        inFlightAccounts_ = kit::SharedTask<QList<MailAccount>>::start([this] { return fetchAccounts(); });
    // A later call may put a new task into the member; the local handle keeps the one this caller
    // waits for.
    auto shared = inFlightAccounts_;
    co_return co_await shared.get();
}

QCoro::Task<QList<MailAccount>> AccountRepository::fetchAccounts()
{
    // Both members are copied before the first wait; after it this coroutine no longer reads the
    // repository.
    auto api = api_;
    auto cache = offlineCache_;
    QJsonArray list = dataList(co_await api->getJson(QStringLiteral("/api/v1/accounts")));
    // A server may hold thousands of accounts: reading them and writing out their copy on the
    // window's thread would hold the window still for as long, on the way to the first window.
    auto readList = [list = std::move(list), keep = cache != nullptr] {
        // Works on the moved list and a plain flag, without touching the repository or the store,
        // because it runs on another thread. The copy is made from the server's own JSON, not from
        // the models, so cachedAccounts can read it with the same modelsOf.
        ReadAccounts out;
        try {
            out.accounts = modelsOf<MailAccount>(list);
            if (keep)
                out.copy = QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
        } catch (...) {
            out.failure = std::current_exception();
        }
        return out;
    };
    ReadAccounts read = co_await kit::runAside(std::move(readList));
    if (read.failure)
        std::rethrow_exception(read.failure);
    // Kept only once it reads as accounts: a damaged answer must not replace a good one. The
    // copy is for a later start without the server; the callers (the welcome check on the way
    // to the first window among them) have the list without waiting for the disk. The database
    // runs its statements in turn, so a later read of the copy finds this one.
    if (cache)
        kit::startDetached(cache, cache->cacheAccounts(std::move(read.copy)), lcAccountRepository());
    // A member of a local is not moved implicitly on return; without the move the whole list would
    // be copied.
    co_return std::move(read.accounts);
}

// Gives an empty list when there is no store, nothing was kept, or the kept text does not read as
// accounts, so callers cannot tell these cases apart. An exception from the store's own read lies
// outside the try and reaches the caller.
QCoro::Task<QList<MailAccount>> AccountRepository::cachedAccounts()
{
    auto cache = offlineCache_;
    if (!cache)
        co_return QList<MailAccount>{};
    const std::optional<QString> payload = co_await cache->cachedAccounts();
    if (!payload)
        co_return QList<MailAccount>{};
    try {
        const QJsonDocument document = QJsonDocument::fromJson(payload->toUtf8());
        // Text that is not JSON gives a null document, which fails this test without an exception.
        // The catch is for an array whose elements do not read as accounts.
        if (!document.isArray())
            co_return QList<MailAccount>{};
        co_return modelsOf<MailAccount>(document.array());
    } catch (...) {
        co_return QList<MailAccount>{};
    }
}

// Hands back the answer's data object as it is, without a model, so the caller has to check the
// fields it reads.
QCoro::Task<QJsonObject> AccountRepository::discoverProvider(QString emailAddress)
{
    kit::OrderedJson request = kit::OrderedJson::object();
    request.insert(QStringLiteral("emailAddress"), emailAddress);
    auto api = api_;
    co_return dataMap(co_await api->postJson(QStringLiteral("/api/v1/accounts/discover"), std::move(request)));
}

QCoro::Task<MailAccount> AccountRepository::connectAccount(QString accountType, QString authType,
                                                           QString emailAddress,
                                                           kit::OrderedJson providerConfig,
                                                           QString transportType)
{
    kit::OrderedJson request = kit::OrderedJson::object();
    request.insert(QStringLiteral("emailAddress"), emailAddress);
    request.insert(QStringLiteral("accountType"), accountType);
    request.insert(QStringLiteral("transportType"), transportType);
    request.insert(QStringLiteral("authType"), authType);
    // The provider settings travel as JSON text inside a string, not as a nested object:
    // {"port":993} is sent as "{\"port\":993}".
    request.insert(QStringLiteral("providerConfig"), QString::fromUtf8(providerConfig.toJson()));
    auto api = api_;
    co_return MailAccount::fromJson(
        dataMap(co_await api->postJson(QStringLiteral("/api/v1/accounts"), std::move(request))));
}

QCoro::Task<> AccountRepository::storeImapCredentials(QString accountId, QString password,
                                                      std::optional<QString> username,
                                                      std::optional<QString> smtpPassword)
{
    kit::OrderedJson request = kit::OrderedJson::object();
    // A blank user name or SMTP password is left out of the request, while the password is sent as
    // given, even when empty. The blank test trims, but the value sent is untrimmed.
    if (!isBlank(username))
        request.insert(QStringLiteral("username"), *username);
    request.insert(QStringLiteral("password"), password);
    if (!isBlank(smtpPassword))
        request.insert(QStringLiteral("smtpPassword"), *smtpPassword);
    auto api = api_;
    co_await api->postJson(accountPath(accountId, QStringLiteral("/credentials")), std::move(request));
}

// Needs just the account id, so the posted body is an empty object; the answer's data comes back
// unparsed.
QCoro::Task<QJsonObject> AccountRepository::testConnection(QString accountId)
{
    auto api = api_;
    co_return dataMap(
        co_await api->postJson(accountPath(accountId, QStringLiteral("/test")), kit::OrderedJson::object()));
}

QCoro::Task<QUrl> AccountRepository::startOAuth(QString accountId)
{
    auto api = api_;
    const QJsonObject data = dataMap(
        co_await api->postJson(accountPath(accountId, QStringLiteral("/oauth/start")),
                               kit::OrderedJson::object()));
    const QJsonValue text = data.value(QStringLiteral("authorizationUrl"));
    if (!text.isString())
        throw JsonTypeError("authorizationUrl must be text");
    // Strict mode refuses malformed text instead of repairing it. The scheme is tested separately
    // because a relative reference such as "/login" is a valid QUrl, yet names no page that could
    // be opened.
    const QUrl url(text.toString(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        throw JsonTypeError("authorizationUrl is not a valid URL");
    co_return url;
}

// The sync request itself answers with the folders, so the caller needs no loadFolders afterwards.
QCoro::Task<QList<Folder>> AccountRepository::syncFolders(QString accountId)
{
    auto api = api_;
    co_return modelsOf<Folder>(dataList(
        co_await api->postJson(accountPath(accountId, QStringLiteral("/sync")), kit::OrderedJson::object())));
}

// Completes without a value; a failed request shows as an exception from the wait.
QCoro::Task<> AccountRepository::deleteAccount(QString accountId)
{
    auto api = api_;
    co_await api->deleteRequest(accountPath(accountId));
}

QCoro::Task<MailAccount> AccountRepository::connectSharedMailbox(QString parentId, QString emailAddress,
                                                                 std::optional<QString> displayName)
{
    kit::OrderedJson request = kit::OrderedJson::object();
    request.insert(QStringLiteral("emailAddress"), emailAddress);
    // Just an absent or empty name is left out; a name made of spaces is sent, unlike in
    // storeImapCredentials.
    if (displayName && !displayName->isEmpty())
        request.insert(QStringLiteral("displayName"), *displayName);
    auto api = api_;
    co_return MailAccount::fromJson(
        dataMap(co_await api->postJson(accountPath(parentId, QStringLiteral("/shared-mailboxes")),
                                       std::move(request))));
}

QCoro::Task<ServerDriftVerdict> AccountRepository::adoptDetectedServer(QString accountId, bool apply)
{
    auto api = api_;
    // The flag travels in the query and the body stays empty: apply false gives
    // "/adopt-detected-server?apply=false".
    const QString path = accountPath(accountId,
                                     QStringLiteral("/adopt-detected-server?apply=") + trueOrFalse(apply));
    // Without apply it only asks what the server would do: nothing is written, and the dialog
    // that shows the answer is not held by it.
    const auto post = [&api, &path] { return api->postJson(path, kit::OrderedJson::object()); };
    // The lambda refers to api and path, which live in this coroutine's frame. They must outlast
    // the request, so the answer is awaited here and not handed out.
    QCoro::Task<QJsonObject> answer = apply ? post() : kit::startInBackground(post);
    co_return ServerDriftVerdict::fromJson(dataMap(co_await std::move(answer)));
}

// The three history import methods share one path and differ by verb: POST starts the import, GET
// reads its progress and DELETE cancels it.
QCoro::Task<HistoryImport> AccountRepository::startHistoryImport(QString accountId)
{
    auto api = api_;
    co_return HistoryImport::fromJson(
        dataMap(co_await api->postJson(accountPath(accountId, QStringLiteral("/history-import")),
                                       kit::OrderedJson::object())));
}

QCoro::Task<std::optional<HistoryImport>> AccountRepository::historyImportProgress(QString accountId)
{
    auto api = api_;
    const auto data = dataMapOrNull(
        co_await api->getJson(accountPath(accountId, QStringLiteral("/history-import"))));
    // An answer without data is a normal case here and gives nullopt instead of an error.
    if (!data)
        co_return std::nullopt;
    co_return HistoryImport::fromJson(*data);
}

QCoro::Task<> AccountRepository::cancelHistoryImport(QString accountId)
{
    auto api = api_;
    co_await api->deleteRequest(accountPath(accountId, QStringLiteral("/history-import")));
}

// Reads the folders with a GET, where syncFolders posts a sync request and takes the folders from
// its answer.
QCoro::Task<QList<Folder>> AccountRepository::loadFolders(QString accountId)
{
    auto api = api_;
    co_return modelsOf<Folder>(
        dataList(co_await api->getJson(accountPath(accountId, QStringLiteral("/folders")))));
}

// Fetches one folder, which spares reloading the whole list when a single one changed.
QCoro::Task<Folder> AccountRepository::loadFolder(QString accountId, QString folderId)
{
    auto api = api_;
    co_return Folder::fromJson(dataMap(co_await api->getJson(folderPath(accountId, folderId))));
}

QCoro::Task<Folder> AccountRepository::createFolder(QString accountId, QString name,
                                                    std::optional<QString> parentId)
{
    kit::OrderedJson request = kit::OrderedJson::object();
    request.insert(QStringLiteral("name"), name);
    // Without a parent the key is missing from the request, not null.
    if (parentId)
        request.insert(QStringLiteral("parentId"), *parentId);
    auto api = api_;
    co_return Folder::fromJson(dataMap(
        co_await api->postJson(accountPath(accountId, QStringLiteral("/folders")), std::move(request))));
}

// The patch holds the name alone. The folder returned is built from the server's answer, so it may
// differ from what was asked.
QCoro::Task<Folder> AccountRepository::renameFolder(QString accountId, QString folderId, QString name)
{
    kit::OrderedJson request = kit::OrderedJson::object();
    request.insert(QStringLiteral("name"), name);
    auto api = api_;
    co_return Folder::fromJson(
        dataMap(co_await api->patchJson(folderPath(accountId, folderId), std::move(request))));
}

// The answer's body is ignored; reaching the end without an exception is the success.
QCoro::Task<> AccountRepository::deleteFolder(QString accountId, QString folderId)
{
    auto api = api_;
    co_await api->deleteJson(folderPath(accountId, folderId));
}

QCoro::Task<Folder> AccountRepository::setFolderFavorite(QString accountId, QString folderId, bool favorite)
{
    const QString path = folderPath(accountId, folderId, QStringLiteral("/favorite"));
    auto api = api_;
    // The verb carries the value: PUT marks the folder and DELETE unmarks it, on the same path.
    // Both answers are read as the updated folder, so callers treat the two cases alike.
    const QJsonObject body = favorite ? co_await api->putJson(path, kit::OrderedJson::object())
                                      : co_await api->deleteJson(path);
    co_return Folder::fromJson(dataMap(body));
}

// Shares a running request in the way loadAccounts does: concurrent callers get one answer, and a
// call after it has finished fetches again.
QCoro::Task<AccountRepository::SettingsMap> AccountRepository::loadUserSettings()
{
    if (!inFlightSettings_.isValid() || inFlightSettings_.isFinished())
        inFlightSettings_ = kit::SharedTask<SettingsMap>::start([this] { return fetchUserSettings(); });
    auto shared = inFlightSettings_;
    co_return co_await shared.get();
}

// Does the request behind loadUserSettings; the values arrive as text through settingsOf, with
// null ones missing.
QCoro::Task<AccountRepository::SettingsMap> AccountRepository::fetchUserSettings()
{
    auto api = api_;
    const QJsonObject body = co_await api->getJson(QStringLiteral("/api/v1/settings"));
    co_return settingsOf(dataMapOrEmpty(body));
}

// Sends just the entries given, wrapped under "settings" and with their values as text:
// {"settings":{"onboardingSeen":"true"}}. The returned map is read from the server's answer, not
// from the argument.
QCoro::Task<AccountRepository::SettingsMap> AccountRepository::updateUserSettings(SettingsMap settings)
{
    kit::OrderedJson map = kit::OrderedJson::object();
    for (const auto &entry : settings)
        map.insert(entry.first, entry.second);
    kit::OrderedJson request = kit::OrderedJson::object();
    request.insert(QStringLiteral("settings"), std::move(map));
    auto api = api_;
    const QJsonObject body = co_await api->putJson(QStringLiteral("/api/v1/settings"), std::move(request));
    co_return settingsOf(dataMapOrEmpty(body));
}

QCoro::Task<AutoReplySettings> AccountRepository::loadAutoReply(QString accountId)
{
    auto api = api_;
    co_return AutoReplySettings::fromJson(
        dataMap(co_await api->getJson(accountPath(accountId, QStringLiteral("/auto-reply")))));
}

// Returns the settings as the server answers them, so a caller should show these and not the ones
// it sent.
QCoro::Task<AutoReplySettings> AccountRepository::updateAutoReply(QString accountId,
                                                                  AutoReplySettings settings)
{
    auto api = api_;
    co_return AutoReplySettings::fromJson(dataMap(
        co_await api->putJson(accountPath(accountId, QStringLiteral("/auto-reply")), settings.toJson())));
}

// Gives nullopt when the answer has no data, no "signatureHtml" or a null one; other non-text
// values throw.
QCoro::Task<std::optional<QString>> AccountRepository::loadSignature(QString accountId)
{
    auto api = api_;
    co_return signatureOf(
        dataMapOrNull(co_await api->getJson(accountPath(accountId, QStringLiteral("/signature")))));
}

QCoro::Task<std::optional<QString>> AccountRepository::updateSignature(QString accountId,
                                                                       std::optional<QString> signatureHtml)
{
    kit::OrderedJson request = kit::OrderedJson::object();
    // The key is sent in both cases, with a default-constructed value when there is no signature.
    // Leaving it out, as is done for optional fields elsewhere, would not tell the server that the
    // signature is meant to change.
    request.insert(QStringLiteral("signatureHtml"),
                   signatureHtml ? kit::OrderedJson(*signatureHtml) : kit::OrderedJson());
    auto api = api_;
    co_return signatureOf(dataMapOrNull(
        co_await api->putJson(accountPath(accountId, QStringLiteral("/signature")), std::move(request))));
}

// The entries stay plain JSON objects; the one check made is that each is an object.
QCoro::Task<QList<QJsonObject>> AccountRepository::listApps(QString accountId)
{
    auto api = api_;
    co_return objectsOf(
        dataList(co_await api->getJson(accountPath(accountId, QStringLiteral("/apps"))), AbsentList::empty));
}

QCoro::Task<QList<Contact>> AccountRepository::listContacts(QString accountId, std::optional<QString> scope)
{
    QueryParams query;
    // Without a scope the parameter is left out and the choice is the server's.
    if (scope)
        query.append({QStringLiteral("scope"), *scope});
    auto api = api_;
    co_return modelsOf<Contact>(
        dataList(co_await api->getJson(accountPath(accountId, QStringLiteral("/contacts")), std::move(query)),
                 AbsentList::empty));
}

// Not a coroutine itself: the reference is read at once and the other overload takes its strings
// by value, so the caller's address need not outlive the call. The raw text is sent, not a form
// prepared for display.
QCoro::Task<Contact> AccountRepository::createContact(QString accountId, const kit::OutsideText &emailAddress)
{
    return createContact(std::move(accountId), emailAddress.rawForWire());
}

QCoro::Task<Contact> AccountRepository::createContact(QString accountId, QString emailAddress,
                                                      std::optional<Contact> fiche)
{
    kit::OrderedJson request = kit::OrderedJson::object();
    // A given fiche supplies the whole request and emailAddress is then not used; without one the
    // address is the single field sent.
    if (fiche) {
        request = fiche->toRequestJson();
    } else {
        request.insert(QStringLiteral("emailAddress"), emailAddress);
    }
    auto api = api_;
    co_return Contact::fromJson(dataMap(
        co_await api->postJson(accountPath(accountId, QStringLiteral("/contacts")), std::move(request))));
}

// The path takes its id from contactId, not from the contact, so the caller must pass the two as a
// matching pair.
QCoro::Task<Contact> AccountRepository::updateContact(QString accountId, QString contactId, Contact contact)
{
    auto api = api_;
    co_return Contact::fromJson(
        dataMap(co_await api->putJson(itemPath(accountId, QStringLiteral("contacts"), contactId),
                                      contact.toRequestJson())));
}

// Both values go out as a PUT with the flag in the query, unlike setFolderFavorite, where the verb
// decides.
QCoro::Task<Contact> AccountRepository::setContactFavorite(QString accountId, QString contactId, bool value)
{
    auto api = api_;
    co_return Contact::fromJson(
        dataMap(co_await api->putJson(itemPath(accountId, QStringLiteral("contacts"), contactId,
                                               QStringLiteral("/favorite?value=") + trueOrFalse(value)),
                                      kit::OrderedJson::object())));
}

QCoro::Task<> AccountRepository::deleteContact(QString accountId, QString contactId)
{
    auto api = api_;
    co_await api->deleteRequest(itemPath(accountId, QStringLiteral("contacts"), contactId));
}

// Addresses the contact by the id it had when deleted, so a caller offering to undo a deletion
// must keep that id.
QCoro::Task<Contact> AccountRepository::restoreContact(QString accountId, QString contactId)
{
    auto api = api_;
    co_return Contact::fromJson(dataMap(co_await api->postJson(itemPath(accountId, QStringLiteral("contacts"),
                                                                        contactId, QStringLiteral("/restore")),
                                                               kit::OrderedJson::object())));
}

// Rules keep the order of the server's list, and a single malformed rule fails the whole call.
QCoro::Task<QList<MailRule>> AccountRepository::listRules(QString accountId)
{
    auto api = api_;
    co_return modelsOf<MailRule>(
        dataList(co_await api->getJson(accountPath(accountId, QStringLiteral("/rules"))), AbsentList::empty));
}

// The body is passed on unchecked, so its shape is the caller's responsibility; the result is the
// rule as the server answers it.
QCoro::Task<MailRule> AccountRepository::createRule(QString accountId, kit::OrderedJson rule)
{
    auto api = api_;
    co_return MailRule::fromJson(
        dataMap(co_await api->postJson(accountPath(accountId, QStringLiteral("/rules")), std::move(rule))));
}

// Takes a complete body for the rule in the path, sent as a PUT and not as a patch of single
// fields.
QCoro::Task<MailRule> AccountRepository::updateRule(QString accountId, QString ruleId, kit::OrderedJson rule)
{
    auto api = api_;
    co_return MailRule::fromJson(dataMap(
        co_await api->putJson(itemPath(accountId, QStringLiteral("rules"), ruleId), std::move(rule))));
}

QCoro::Task<> AccountRepository::deleteRule(QString accountId, QString ruleId)
{
    auto api = api_;
    co_await api->deleteRequest(itemPath(accountId, QStringLiteral("rules"), ruleId));
}

// These entries hang on no account: the path has no account id, unlike those for rules and
// contacts.
QCoro::Task<QList<QJsonObject>> AccountRepository::listTrustedSenders()
{
    auto api = api_;
    co_return objectsOf(
        dataList(co_await api->getJson(QStringLiteral("/api/v1/trusted-senders")), AbsentList::empty));
}

// Kind and value are sent as given, without trimming or checking.
QCoro::Task<QJsonObject> AccountRepository::addTrustedSender(QString kind, QString value)
{
    kit::OrderedJson request = kit::OrderedJson::object();
    request.insert(QStringLiteral("kind"), kind);
    request.insert(QStringLiteral("value"), value);
    auto api = api_;
    co_return dataMap(co_await api->postJson(QStringLiteral("/api/v1/trusted-senders"), std::move(request)));
}

// Needs the id of the stored entry, not the sender's kind or value.
QCoro::Task<> AccountRepository::removeTrustedSender(QString trustedSenderId)
{
    const QString path = apiPath(QStringLiteral("/api/v1/trusted-senders/%1"), {trustedSenderId});
    auto api = api_;
    co_await api->deleteRequest(path);
}

QCoro::Task<> AccountRepository::importEml(std::optional<QString> accountId, QString localPath,
                                           QString fileName)
{
    auto api = api_;
    // The file is named by its local path and not read here. Without an account the request has no
    // accountId parameter.
    co_await api->postMultipartFile(QStringLiteral("/api/v1/mail-import/eml"), std::move(localPath),
                                    std::move(fileName), QStringLiteral("message/rfc822"),
                                    accountQuery(accountId));
}

QCoro::Task<QJsonObject> AccountRepository::importPst(std::optional<QString> accountId, QString localPath)
{
    auto api = api_;
    // No path is named here, unlike in importEml: postFile receives just the file and the query.
    // The answer's data object goes back to the caller unparsed.
    co_return dataMap(co_await api->postFile(std::move(localPath), accountQuery(accountId)));
}
