// The settings dialog's long lists, each page opened in the real window as a person does (the
// gear, then the page's category and entry, clicks through the window system's queue) against
// the local server on a thread of its own holding 10,000 entries: rules, trusted senders, mail
// domains; and, for the accounts page, values of 1,000,000 characters (an account's address and
// a history import's failure text). Per page it prints
//   `<page>: longest pause <ms> ms, GET + parse <ms> ms`
// the longest time the window went without answering from the click on the page until its list
// shows, beside the bare HTTP round trip of the page's data with its JSON parse. Then, with a
// window and a server of their own, the other pages that show a value of 1,000,000 characters
// (the signature, the automatic reply, a rule's name, a trusted sender, a mail domain), each
// stored on the server:
//   `huge <value>: shown in <ms> ms, longest pause <ms> ms`
// from the click on the page (on the gear for the first) until the value shows. Exits 1 when a
// pause reaches 1 s, 2 when a page does not show.
//   QT_QPA_PLATFORM=offscreen bench_settings_lists [count] [all|lists|huge]
#include "bench_answers.h"
#include "bench_measure.h"

#include "core/widgets/row_list_view.h"
#include "localsuite/local_suite_server.h"
#include "support/journey_harness.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

using J = JourneyHarness;
using bench::answering;
using bench::enveloped;

constexpr double kGoalMs = 1000;
constexpr int kHuge = 1000000;

QByteArray rules(int count)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(
            QJsonObject{{QStringLiteral("id"), QStringLiteral("rule-%1").arg(i)},
                        {QStringLiteral("name"), QStringLiteral("Rule number %1").arg(i)},
                        {QStringLiteral("enabled"), i % 3 != 0},
                        {QStringLiteral("conditionType"), QStringLiteral("FROM_CONTAINS")},
                        {QStringLiteral("conditionValue"), QStringLiteral("sender%1@example.test").arg(i)},
                        {QStringLiteral("actionType"), QStringLiteral("MARK_AS_READ")},
                        {QStringLiteral("stopProcessing"), false},
                        {QStringLiteral("position"), i}});
    return enveloped(list);
}

QByteArray trustedSenders(int count)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("ts-%1").arg(i)},
                                {QStringLiteral("kind"),
                                 i % 4 == 0 ? QStringLiteral("DOMAIN") : QStringLiteral("ADDRESS")},
                                {QStringLiteral("value"), QStringLiteral("person%1@example.test").arg(i)}});
    return enveloped(list);
}

QByteArray mailDomains(int count)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("md-%1").arg(i)},
                                {QStringLiteral("domain"), QStringLiteral("domain-%1.example").arg(i)},
                                {QStringLiteral("status"),
                                 i % 2 ? QStringLiteral("VERIFIED") : QStringLiteral("PENDING")},
                                {QStringLiteral("createdAt"), QStringLiteral("2026-01-01T00:00:00Z")}});
    return enveloped(list);
}

// The median time of a GET of each path with its JSON parse, in the window's thread.
double getAndParseMs(const QUrl &origin, const QString &token, const QStringList &paths)
{
    QNetworkAccessManager nam;
    return bench::medianMs(5, [&] {
        for (const QString &path : paths) {
            QNetworkRequest request(origin.resolved(QUrl(path)));
            request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
            QNetworkReply *reply = nam.get(request);
            QEventLoop loop;
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
            const QJsonDocument parsed = QJsonDocument::fromJson(reply->readAll());
            if (parsed.isNull())
                std::fprintf(stderr, "%s: no JSON\n", qPrintable(path));
            reply->deleteLater();
        }
    });
}

RowListView *listWithRows(const QString &key, int rows)
{
    auto *list = J::find<RowListView>(key);
    return list && list->rowModel()->rowCount() == rows ? list : nullptr;
}

struct Page {
    const char *name;
    int category;
    int sub;
    QStringList paths;
    std::function<bool()> shown;
};

bool clickWhenShown(const QString &key)
{
    return J::waitFor([&key] { return J::find(key) != nullptr; }) && J::click(key);
}

// 0 when every pause stayed under the goal, 1 when one did not, 2 when a page did not show.
int longLists(int count)
{
    JourneyHarness::Options options;
    options.serverOnItsOwnThread = true;
    JourneyHarness journey(options);
    if (!journey.signIn()) {
        std::fprintf(stderr, "sign-in failed\n");
        return 2;
    }
    const QString accountId = journey.server().onServer([](localsuite::LocalSuiteServer &server) {
        return server.db()
            .scalar(QStringLiteral("SELECT id FROM accounts WHERE is_default = 1 AND email_address = ?"),
                    {QStringLiteral("demo@example.test")})
            .toString();
    });
    const QString rulesPath = QStringLiteral("/api/v1/accounts/%1/rules").arg(accountId);
    journey.server().addFault(answering(rulesPath, rules(count)));
    journey.server().addFault(answering(QStringLiteral("/api/v1/trusted-senders"), trustedSenders(count)));
    journey.server().addFault(answering(QStringLiteral("/api/v1/mail-domains"), mailDomains(count)));
    // The accounts: a non-default one's address and a failed import's cause of a million characters.
    const QString huge(kHuge, QLatin1Char('w'));
    const QString failedImport = journey.server().onServer([&huge](localsuite::LocalSuiteServer &server) {
        const QString failed = server.db()
                                   .scalar(
                                       QStringLiteral("SELECT account_id FROM account_history_imports WHERE "
                                                      "status = 'FAILED' LIMIT 1"))
                                   .toString();
        server.db().exec(QStringLiteral(
                             "UPDATE account_history_imports SET last_error = ? WHERE account_id = ?"),
                         {huge, failed});
        server.db().exec(QStringLiteral(
                             "UPDATE accounts SET email_address = ? || '@example.test' WHERE id = ?"),
                         {huge, failed});
        return failed;
    });

    const QUrl origin = journey.server().origin();
    const QString token = journey.server().accessTokenFor();
    const QList<Page> pages{
        {"rules",
         1,
         2,
         {rulesPath},
         [count] { return listWithRows(QStringLiteral("rulesList"), count) != nullptr; }},
        {"trusted-senders",
         1,
         3,
         {QStringLiteral("/api/v1/trusted-senders")},
         [count] { return listWithRows(QStringLiteral("trustedSendersList"), count) != nullptr; }},
        {"mail-domains",
         2,
         0,
         {QStringLiteral("/api/v1/mail-domains")},
         [count] { return listWithRows(QStringLiteral("mailDomainsList"), count) != nullptr; }},
        {"accounts",
         0,
         0,
         {QStringLiteral("/api/v1/accounts"),
          QStringLiteral("/api/v1/accounts/%1/history-import").arg(failedImport)},
         [failedImport] {
             return J::find(QStringLiteral("settingsAccountAddress-") + failedImport)
                    && J::find(QStringLiteral("historyImportError-") + failedImport)
                    && J::find(QStringLiteral("settingsAddAccountTile"));
         }},
    };

    if (!J::click(QStringLiteral("headerSettingsButton"))
        || !J::waitFor([] { return J::find(QStringLiteral("settingsDialog")) != nullptr; })) {
        std::fprintf(stderr, "no settings dialog\n");
        return 2;
    }
    bool met = true;
    for (const Page &page : pages) {
        // From another page, settled.
        if (!clickWhenShown(QStringLiteral("settingsDialogCategory-3"))) {
            std::fprintf(stderr, "no way away from the page\n");
            return 2;
        }
        J::waitFor([] { return false; }, 300);
        bench::PauseWatch pauses;
        pauses.start();
        const bool opened = clickWhenShown(QStringLiteral("settingsDialogCategory-%1").arg(page.category))
                            && clickWhenShown(QStringLiteral("settingsDialogSub-%1").arg(page.sub))
                            && J::waitFor(page.shown, 60000);
        // The frames that follow the list's arrival belong to the opening too.
        J::waitFor([] { return false; }, 300);
        pauses.stop();
        if (!opened) {
            std::fprintf(stderr, "%s: the page did not show its list\n", page.name);
            J::saveScreenshot(QStringLiteral("bench-settings-lists-%1").arg(QLatin1String(page.name)));
            return 2;
        }
        const double floorMs = getAndParseMs(origin, token, page.paths);
        std::printf("%s: longest pause %.0f ms, GET + parse %.0f ms\n", page.name, pauses.longest(), floorMs);
        std::fflush(stdout);
        met = met && pauses.longest() < kGoalMs;
    }
    return met ? 0 : 1;
}

// The list `key` holds a row whose title starts with the huge value.
bool listShowsHuge(const QString &key)
{
    auto *list = J::find<RowListView>(key);
    if (!list || !list->isVisible())
        return false;
    for (int i = 0; i < list->rowModel()->rowCount(); ++i)
        if (list->rowModel()->entry(i).title.startsWith(QStringLiteral("wwwwwwwwww")))
            return true;
    return false;
}

struct HugePage {
    const char *name;
    QString sql; // binds the huge value and the default account's id
    int category;
    int sub;
    std::function<bool()> shown;
};

// One value of a million characters on each of the other pages that show one, stored on the
// server before the sign-in: the pages' own data, not canned answers. The mail settings
// (signature, automatic reply) are read as the dialog opens: the first page's pause runs from
// the click on the gear. 0, 1 or 2 as longLists().
int hugeValues()
{
    JourneyHarness::Options options;
    options.serverOnItsOwnThread = true;
    JourneyHarness journey(options);
    const QList<HugePage> pages{
        {"huge signature",
         QStringLiteral(
             "INSERT OR REPLACE INTO account_signatures (signature_html, account_id) VALUES (?, ?)"),
         1, 0,
         [] {
             return J::findByNamePrefix(J::find(QStringLiteral("settingsDialog")),
                                        QStringLiteral("signatureFieldCut"))
                    != nullptr;
         }},
        {"huge automatic reply",
         QStringLiteral("INSERT OR REPLACE INTO account_auto_replies (message, account_id, enabled) "
                        "VALUES (?, ?, 1)"),
         1, 1,
         [] {
             return J::findByNamePrefix(J::find(QStringLiteral("settingsDialog")),
                                        QStringLiteral("autoReplyMessageCut"))
                    != nullptr;
         }},
        {"huge rule name",
         QStringLiteral("UPDATE mail_rules SET name = ? WHERE id = (SELECT id FROM mail_rules WHERE "
                        "account_id = ? ORDER BY position LIMIT 1)"),
         1, 2, [] { return listShowsHuge(QStringLiteral("rulesList")); }},
        {"huge trusted sender",
         QStringLiteral("INSERT INTO trusted_senders (value, user_id, id, kind, position) VALUES "
                        "(? || '@example.test', (SELECT user_id FROM accounts WHERE id = ?), 'ts-huge', "
                        "'ADDRESS', 99)"),
         1, 3, [] { return listShowsHuge(QStringLiteral("trustedSendersList")); }},
        {"huge mail domain",
         QStringLiteral("INSERT INTO mail_domains (domain, user_id, id, status, created_at, position) "
                        "VALUES (? || '.example', (SELECT user_id FROM accounts WHERE id = ?), 'md-huge', "
                        "'PENDING', '2026-01-01T00:00:00Z', 99)"),
         2, 0, [] { return listShowsHuge(QStringLiteral("mailDomainsList")); }},
    };
    journey.server().onServer([&pages](localsuite::LocalSuiteServer &server) {
        const QString account = server.db()
                                    .scalar(QStringLiteral("SELECT id FROM accounts WHERE is_default = 1 AND "
                                                           "email_address = ?"),
                                            {QStringLiteral("demo@example.test")})
                                    .toString();
        const QString huge(kHuge, QLatin1Char('w'));
        for (const HugePage &page : pages)
            server.db().exec(page.sql, {huge, account});
        // The rule's condition holds the value too: its summary shows it.
        server.db().exec(
            QStringLiteral("UPDATE mail_rules SET condition_value = name WHERE length(name) > 100000"));
    });
    if (!journey.signIn()) {
        std::fprintf(stderr, "sign-in failed\n");
        return 2;
    }
    bool met = true;
    bool first = true;
    for (const HugePage &page : pages) {
        if (!first) {
            // From another page, settled.
            if (!clickWhenShown(QStringLiteral("settingsDialogCategory-3"))) {
                std::fprintf(stderr, "no way away from the page\n");
                return 2;
            }
            J::waitFor([] { return false; }, 300);
        }
        bench::PauseWatch pauses;
        QElapsedTimer shownIn;
        pauses.start();
        shownIn.start();
        const bool opened = (!first || (J::click(QStringLiteral("headerSettingsButton")) && J::waitFor([] {
                                            return J::find(QStringLiteral("settingsDialog")) != nullptr;
                                        })))
                            && clickWhenShown(QStringLiteral("settingsDialogCategory-%1").arg(page.category))
                            && clickWhenShown(QStringLiteral("settingsDialogSub-%1").arg(page.sub))
                            && J::waitFor(page.shown, 60000);
        const double shownMs = bench::elapsedMs(shownIn);
        J::waitFor([] { return false; }, 300);
        pauses.stop();
        first = false;
        if (!opened) {
            std::fprintf(stderr, "%s: the page did not show the value\n", page.name);
            J::saveScreenshot(
                QStringLiteral("bench-settings-%1").arg(QLatin1String(page.name)).replace(' ', '-'));
            return 2;
        }
        std::printf("%s: shown in %.0f ms, longest pause %.0f ms\n", page.name, shownMs, pauses.longest());
        std::fflush(stdout);
        met = met && pauses.longest() < kGoalMs;
    }
    return met ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    bench::zoneAsAUserHasIt();
    qputenv("REZADAZED_AUTOMATED_TEST", "1");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 10000;
    const QString which = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("all");
    int result = 0;
    if (which == u"all" || which == u"lists")
        result = std::max(result, longLists(count));
    if (result < 2 && (which == u"all" || which == u"huge"))
        result = std::max(result, hugeValues());
    return result;
}
