// Lists whose length a server or a mail decides, each at 10,000 entries (by default) in the real
// window signed in against the local server on a thread of its own: the attachments strip of a
// received message, the conversation of a message's thread (unfolded), the template picker and
// the drive's people view. The answers are written out beforehand through the server's test
// controls, so that what is measured is the window's own work. Per list it prints
//   `<list>: shown in <ms> ms, longest pause <ms> ms; scrolling <turns> notches, longest pause <ms> ms`
// the time from the click that opens it until it shows, the longest time the window went without
// answering meanwhile (a 5 ms tick; the 300 ms of frames after it shows included), and the same
// pause while the wheel turns over it. Exits 1 when a pause reaches 1 s.
//   QT_QPA_PLATFORM=offscreen bench_long_lists [count]
#include "bench_answers.h"
#include "bench_measure.h"

#include "features/messages/presentation/compose/mail_template_picker.h"
#include "localsuite/local_suite_server.h"
#include "localsuite/mailbox_store.h"
#include "support/journey_harness.h"
#include "support/wheel_input.h"
#include "tests/journeys/shell/shell_journey_support.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <cstdio>
#include <functional>

namespace {

using J = JourneyHarness;
using bench::answering;
using bench::enveloped;

constexpr double kGoalMs = 1000;
constexpr int kNotches = 40;

// The server's own answer to a GET of `path`: the shape the long answers copy.
QJsonArray listAt(const QUrl &origin, const QString &token, const QString &path)
{
    QNetworkAccessManager nam;
    QNetworkRequest request(origin.resolved(QUrl(path)));
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    QNetworkReply *reply = nam.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QJsonArray list
        = QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("data")).toArray();
    reply->deleteLater();
    return list;
}

QByteArray attachments(const QString &messageId, int count)
{
    static const char *const types[] = {"application/pdf", "image/png", "application/zip", "text/plain",
                                        "application/vnd.ms-excel"};
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("att-%1").arg(i)},
                                {QStringLiteral("messageId"), messageId},
                                {QStringLiteral("filename"), QStringLiteral("Piece jointe %1.dat").arg(i)},
                                {QStringLiteral("contentType"), QLatin1String(types[i % 5])},
                                {QStringLiteral("sizeBytes"), 1000 + 37 * i}});
    return enveloped(list);
}

// `count` messages of the thread: the server's own first, then copies under other ids, senders
// and dates, half of them read.
QByteArray threadMessages(const QJsonArray &own, int count)
{
    QJsonArray list = own;
    const QJsonObject model = own.first().toObject();
    for (int i = int(own.size()); i < count; ++i) {
        QJsonObject m = model;
        m.insert(QStringLiteral("id"), QStringLiteral("m-long-%1").arg(i));
        m.insert(QStringLiteral("fromAddress"), QStringLiteral("sender%1@example.test").arg(i));
        m.insert(QStringLiteral("preview"), QStringLiteral("Reply number %1 of the long conversation").arg(i));
        m.insert(QStringLiteral("isRead"), i % 2 == 0);
        m.insert(QStringLiteral("receivedAt"),
                 QDateTime::currentDateTimeUtc().addSecs(-600LL * i).toString(Qt::ISODate));
        list.append(m);
    }
    return enveloped(list);
}

QByteArray templates(int count)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(
            QJsonObject{{QStringLiteral("id"), QStringLiteral("tpl-%1").arg(i)},
                        {QStringLiteral("name"), QStringLiteral("Template %1").arg(i)},
                        {QStringLiteral("subject"), i % 3 ? QStringLiteral("Subject %1").arg(i) : QString()},
                        {QStringLiteral("body"), QStringLiteral("Hello,\nbody %1").arg(i)}});
    return enveloped(list);
}

// Each entry from a sharer of its own: as many people as entries.
QByteArray shares(int count)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
        const QString at
            = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC).addSecs(-60LL * i).toString(Qt::ISODate);
        const QJsonObject item{{QStringLiteral("id"), QStringLiteral("gen-%1").arg(i)},
                               {QStringLiteral("name"), QStringLiteral("Fichier %1.pdf").arg(i)},
                               {QStringLiteral("type"), QStringLiteral("FILE")},
                               {QStringLiteral("driveId"), QStringLiteral("drv-perso")},
                               {QStringLiteral("parentId"), QStringLiteral("itm-root")},
                               {QStringLiteral("size"), 1000 + i},
                               {QStringLiteral("mimeType"), QStringLiteral("application/pdf")},
                               {QStringLiteral("updatedAt"), at},
                               {QStringLiteral("createdAt"), at}};
        list.append(QJsonObject{{QStringLiteral("item"), item},
                                {QStringLiteral("sharedByUserId"), QStringLiteral("usr-%1").arg(i)},
                                {QStringLiteral("sharedAt"), at}});
    }
    return enveloped(list);
}

// Lets the window run `ms` with nothing asked of it.
void settle(int ms)
{
    J::waitFor([] { return false; }, ms);
}

struct Figures {
    double shownMs = -1;
    double openPause = 0;
    double scrollPause = 0;
};

// Opens the list (`open` gives the click), waits until `shown` holds, then turns the wheel
// over what `scrolled` names.
Figures measure(const std::function<bool()> &open, const std::function<bool()> &shown,
                const std::function<QWidget *()> &scrolled)
{
    Figures figures;
    bench::PauseWatch opening;
    opening.start();
    QElapsedTimer clock;
    clock.start();
    if (!open() || !J::waitFor(shown, 120000))
        return figures;
    figures.shownMs = bench::elapsedMs(clock);
    settle(300);
    opening.stop();
    figures.openPause = opening.longest();
    QWidget *viewport = scrolled();
    if (!viewport)
        return figures;
    bench::PauseWatch scrolling;
    scrolling.start();
    for (int i = 0; i < kNotches; ++i) {
        wheel_input::turn(viewport, -120);
        settle(10);
    }
    settle(100);
    scrolling.stop();
    figures.scrollPause = scrolling.longest();
    return figures;
}

// The viewport of the scroll area around `widget` (the widget's own when it is one).
QWidget *scrollingViewportOf(QWidget *widget)
{
    for (QWidget *up = widget; up; up = up->parentWidget())
        if (auto *area = qobject_cast<QAbstractScrollArea *>(up))
            return area->viewport();
    return nullptr;
}

QWidget *visibleNamed(const QString &name)
{
    QWidget *found = J::find(name);
    return found && found->isVisible() ? found : nullptr;
}

bool openTemplatePicker()
{
    QWidget *newButton = J::find(QStringLiteral("ribbonComposeButton"));
    auto *chevron = newButton ? newButton->findChild<QAbstractButton *>(QStringLiteral("ribbonSplitChevron"))
                              : nullptr;
    if (!chevron || !J::waitFor([chevron] { return chevron->isEnabled(); }) || !J::click(chevron))
        return false;
    if (!J::waitFor([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()) != nullptr; }))
        return false;
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QAction *entry = menu->findChild<QAction *>(QStringLiteral("nouveauMenu-modele"));
    return entry && J::waitFor([entry] { return entry->data().isValid(); }, 2000)
           && J::click(menu, {}, menu->actionGeometry(entry).center());
}

} // namespace

int main(int argc, char **argv)
{
    bench::zoneAsAUserHasIt();
    qputenv("REZADAZED_AUTOMATED_TEST", "1");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(2, QString::fromLocal8Bit(argv[1]).toInt()) : 10000;

    JourneyHarness::Options options;
    options.serverOnItsOwnThread = true;
    JourneyHarness journey(options);
    if (!journey.signIn()) {
        std::fprintf(stderr, "sign-in failed\n");
        return 2;
    }
    const FolderListLoaded *loaded = shelljourney::folders();
    const std::optional<Folder> archive = loaded ? loaded->folderByType(QStringLiteral("ARCHIVE"))
                                                 : std::nullopt;
    if (!loaded || !loaded->accountId || !archive) {
        std::fprintf(stderr, "no archive folder\n");
        return 2;
    }
    const QString accountId = *loaded->accountId;
    const QString archiveId = archive->id;
    // Two messages in the archive: one whose attachments are listed long, one whose thread is.
    const std::pair<QString, QString> ids = journey.server().onServer(
        [&](localsuite::LocalSuiteServer &server) {
            localsuite::MailboxStore store(server);
            localsuite::NewMessage m;
            m.accountId = accountId;
            m.folderId = archiveId;
            m.subject = QStringLiteral("Many attachments");
            m.fromAddress = QStringLiteral("many@example.test");
            m.bodyHtml = QStringLiteral("<p>See attached.</p>");
            m.receivedAt = QDateTime::currentDateTimeUtc();
            m.attachments = {
                {QStringLiteral("one.pdf"), QStringLiteral("application/pdf"), QByteArray("%PDF-1.4")}};
            const QString attached = store.insert(m);
            localsuite::NewMessage t;
            t.accountId = accountId;
            t.folderId = archiveId;
            t.threadId = QStringLiteral("t-long");
            t.subject = QStringLiteral("Long conversation");
            t.fromAddress = QStringLiteral("talk@example.test");
            t.bodyHtml = QStringLiteral("<p>And again.</p>");
            t.receivedAt = QDateTime::currentDateTimeUtc().addSecs(-60);
            const QString threaded = store.insert(t);
            t.subject = QStringLiteral("Re: Long conversation");
            t.receivedAt = QDateTime::currentDateTimeUtc().addSecs(-120);
            store.insert(t);
            store.refreshCounts(accountId);
            return std::pair{attached, threaded};
        });
    const QString attachedId = ids.first;
    const QString threadedId = ids.second;
    const QUrl origin = journey.server().origin();
    const QString token = journey.server().accessTokenFor();
    const QString api = QStringLiteral("/api/v1/accounts/%1").arg(accountId);
    const QJsonArray ownThread = listAt(origin, token, api + QStringLiteral("/threads/t-long/messages"));
    if (ownThread.isEmpty()) {
        std::fprintf(stderr, "no thread listed\n");
        return 2;
    }
    journey.server().addFault(answering(api + QStringLiteral("/messages/%1/attachments").arg(attachedId),
                                        attachments(attachedId, count)));
    journey.server().addFault(
        answering(api + QStringLiteral("/threads/t-long/messages"), threadMessages(ownThread, count)));
    journey.server().addFault(answering(QStringLiteral("/api/v1/mail-templates"), templates(count)));
    journey.server().addFault(answering(QStringLiteral("/api/v1/drives/shared-with-me"), shares(count)));

    if (!shelljourney::clickFolder(archiveId) || !J::waitFor([&] {
            auto *rows = J::find<MessageRowsView>(QStringLiteral("messageRows"));
            return rows && shelljourney::rowOf(rows, attachedId) >= 0
                   && shelljourney::rowOf(rows, threadedId) >= 0;
        })) {
        std::fprintf(stderr, "the archive does not list the messages\n");
        return 2;
    }
    settle(300);

    bool met = true;
    const auto report = [&met, count](const char *name, const Figures &f) {
        if (f.shownMs < 0) {
            std::printf("%s: not shown\n", name);
            met = false;
            return;
        }
        std::printf("%s (%d entries): shown in %.0f ms, longest pause %.0f ms; scrolling %d notches, longest "
                    "pause %.0f ms\n",
                    name, count, f.shownMs, f.openPause, kNotches, f.scrollPause);
        std::fflush(stdout);
        met = met && f.openPause < kGoalMs && f.scrollPause < kGoalMs;
    };

    report("attachments strip",
           measure([&] { return shelljourney::clickMessage(attachedId); },
                   [] { return visibleNamed(QStringLiteral("attachmentsStrip")) != nullptr; },
                   [] { return scrollingViewportOf(J::find(QStringLiteral("attachmentsStrip"))); }));

    // The thread's messages come with the message (listed, folded); the conversation unfolds on
    // a click.
    report("conversation, message opened",
           measure([threadedId] { return shelljourney::clickMessage(threadedId); },
                   [] { return visibleNamed(QStringLiteral("conversationTileHeader")) != nullptr; },
                   [] { return scrollingViewportOf(J::find(QStringLiteral("conversationTile"))); }));
    report("conversation, unfolded",
           measure([] { return J::click(QStringLiteral("conversationTileHeader")); },
                   [] { return visibleNamed(QStringLiteral("cleanConversationButton")) != nullptr; },
                   [] { return scrollingViewportOf(J::find(QStringLiteral("conversationTile"))); }));

    report("template picker",
           measure(
               openTemplatePicker,
               [] {
                   auto *picker = J::find<MailTemplatePicker>(QStringLiteral("templatePickerDialog"));
                   return picker && !picker->isLoading() && visibleNamed(QStringLiteral("templatesList"));
               },
               [] { return scrollingViewportOf(J::find(QStringLiteral("templatesList"))); }));
    J::press(Qt::Key_Escape);
    if (!J::waitFor([] { return !J::find(QStringLiteral("templatePickerDialog")); })) {
        std::fprintf(stderr, "the picker stays\n");
        return 2;
    }

    if (!J::click(QStringLiteral("railFiles"))
        || !J::waitFor([] { return visibleNamed(QStringLiteral("filesSection_personnes")) != nullptr; },
                       20000)) {
        std::fprintf(stderr, "no files page\n");
        return 2;
    }
    settle(300);
    report("files people",
           measure([] { return J::click(QStringLiteral("filesSection_personnes")); },
                   [] { return visibleNamed(QStringLiteral("filesPeople")) != nullptr; },
                   [] { return scrollingViewportOf(J::find(QStringLiteral("filesPeople"))); }));
    return met ? 0 : 1;
}
