/*
 * Opens the suite's other applications, first by a link with their own URL scheme and, when that
 * is not taken, by the matching page of the web hub. The public actions build both addresses and
 * give them to natifPuisHub, which tries each through essayer, where a launch error counts as not
 * opened. Most actions then answer with a French sentence for the user.
 */
#include "core/hub/suite_links.h"

#include "core/hub/desktop_hand_off.h"
#include "core/hub/hub_links.h"
#include "kit/http/http_client.h"

namespace {

QUrl schemeUri(const QString &scheme, const QString &host, const kit::QueryParams &query)
{
    QUrl url;
    url.setScheme(scheme);
    url.setHost(host);
    if (!query.isEmpty())
        url.setQuery(QString::fromLatin1(kit::HttpClient::encodeQuery(query)), QUrl::StrictMode);
    return url;
}

// share is sent even when the subject is empty, text just when there is some. Subject "Plan" with
// text "hi" gives share=Plan followed by text=hi; with no text, share=Plan alone.
kit::QueryParams shareQuery(const QString &text, const QString &subject)
{
    kit::QueryParams query{{QStringLiteral("share"), subject}};
    if (!text.isEmpty())
        query.append({QStringLiteral("text"), text});
    return query;
}

const QString kTalkFailure = QStringLiteral("Impossible d'ouvrir RerurOvur.");
const QString kDriveFailure = QStringLiteral("Impossible d'ouvrir DozozAdove.");

} // namespace

QUrl SuiteLinks::talkShare(const QString &text, const QString &subject)
{
    return schemeUri(QStringLiteral("rerurovur"), QStringLiteral("chat"), shareQuery(text, subject));
}

QUrl SuiteLinks::talkConversation(const QString &address)
{
    return schemeUri(QStringLiteral("rerurovur"), QStringLiteral("chat"), {{QStringLiteral("to"), address}});
}

QUrl SuiteLinks::drive(const std::optional<QString> &create)
{
    kit::QueryParams query;
    if (create)
        query.append({QStringLiteral("create"), *create});
    return schemeUri(QStringLiteral("dozozadove"), QStringLiteral("drive"), query);
}

// Translates the French kind shown to the user into the value the link carries: "feuille de
// calcul" becomes spreadsheet. An unlisted kind goes through unchanged.
QString SuiteLinks::createValueFor(const QString &kind)
{
    if (kind == QLatin1String("document"))
        return QStringLiteral("document");
    if (kind == QLatin1String("feuille de calcul"))
        return QStringLiteral("spreadsheet");
    // QStringLiteral is needed for the accent: QLatin1String would read the UTF-8 bytes of é as
    // two characters and the comparison would fail.
    if (kind == QStringLiteral("présentation"))
        return QStringLiteral("presentation");
    return kind;
}

std::shared_ptr<kit::Launcher> SuiteLinks::lanceurParDefaut()
{
    return kit::Launcher::current();
}

QCoro::Task<bool> SuiteLinks::lancer(QUrl uri)
{
    const auto launcher = lanceurParDefaut();
    co_return co_await launcher->openUrl(uri, kit::LaunchMode::externalApplication);
}

QCoro::Task<bool> SuiteLinks::essayer(QUrl uri)
{
    co_return co_await DesktopHandOff::attempt(lancer(uri));
}

// The order matters: the hub is tried after the native link has answered false or failed, so one
// press does not open both. False means that neither was taken.
QCoro::Task<bool> SuiteLinks::natifPuisHub(QUrl native, QUrl hub)
{
    const bool opened = co_await essayer(native);
    if (opened)
        co_return true;
    co_return co_await essayer(hub);
}

QCoro::Task<QString> SuiteLinks::partagerDansTalk(QString text, QString subject)
{
    // Both addresses carry the same pairs from shareQuery, so the share is the same whichever one
    // opens.
    const bool opened = co_await natifPuisHub(talkShare(text, subject),
                                              HubLinks::uri(QStringLiteral("/talk"),
                                                            shareQuery(text, subject)));
    co_return opened ? QStringLiteral("Partagé dans RerurOvur : « ") + subject + QStringLiteral(" ».")
                     : kTalkFailure;
}

QCoro::Task<QString> SuiteLinks::conversationAvec(QString address, QString label)
{
    const kit::QueryParams query{{QStringLiteral("to"), address}};
    const bool opened = co_await natifPuisHub(talkConversation(address),
                                              HubLinks::uri(QStringLiteral("/talk"), query));
    co_return opened ? QStringLiteral("Conversation RerurOvur ouverte avec ") + label + QLatin1Char('.')
                     : kTalkFailure;
}

// Not a coroutine itself: the raw address is copied out before the task is made, so the task does
// not hold the caller's reference while it waits.
QCoro::Task<QString> SuiteLinks::conversationAvec(const kit::OutsideText &address, QString label)
{
    return conversationAvec(address.rawForWire(), std::move(label));
}

QCoro::Task<bool> SuiteLinks::ouvrirDrive()
{
    co_return co_await natifPuisHub(drive(), HubLinks::uri(QStringLiteral("/drive")));
}

QCoro::Task<QString> SuiteLinks::creerDocument(QString kind)
{
    // The native link carries the value from createValueFor, while the hub address has none and
    // opens the drive as it is. The answer therefore tells the user where to create the document,
    // using the kind as it was given.
    const bool opened = co_await natifPuisHub(drive(createValueFor(kind)),
                                              HubLinks::uri(QStringLiteral("/drive")));
    co_return opened
        ? QStringLiteral("DozozAdove ouvert : créez votre ") + kind + QStringLiteral(" depuis « Nouveau ».")
        : kDriveFailure;
}
