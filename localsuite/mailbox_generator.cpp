/*
 * Fills mailboxes with made-up mail: bulk messages drawn from fixed tables by a seeded random
 * engine, and hand-written ones for states the draws do not produce, such as pinned, snoozed,
 * bounced or scheduled mail. seed() picks a data set by name; the data sets use generate() for
 * bulk rows and MailboxStore for written ones, then have the folder counts refreshed. The account
 * rows must exist beforehand, and a missing account simply gets no mail. Rows of one generate()
 * call share one Dice, so the order of the draws shapes the result.
 */
#include "mailbox_generator.h"

#include "account_routes.h"
#include "database.h"
#include "local_suite_server.h"
#include "mailbox_store.h"

#include <QList>
#include <QStringList>

#include <random>

namespace localsuite {

namespace {

// Both strings are UTF-8 literals; read them with fromUtf8, since names hold accents.
struct Sender {
    const char *name;
    const char *address;
};

// The order matters: categoryOf() goes by index, so a sender inserted in the middle shifts the
// categories of those after it. Adding one also changes what a given random seed draws.
const Sender kSenders[] = {
    {"Camille Durand", "camille.durand@atelier-nord.example"},
    {"Julien Moreau", "julien.moreau@cabinet-moreau.example"},
    {"Sophie Laurent", "sophie.laurent@mairie-lyon.example"},
    {"Thomas Bernard", "t.bernard@transports-bernard.example"},
    {"Élodie Petit", "elodie.petit@studio-lumiere.example"},
    {"Nicolas Girard", "nicolas@girard-conseil.example"},
    {"Amélie Roux", "amelie.roux@ecole-jaures.example"},
    {"Hugo Fontaine", "hugo.fontaine@banque-rhone.example"},
    {"Priya Natarajan", "priya@northwind.example"},
    {"Daniel Okafor", "daniel.okafor@contoso.example"},
    {"Mei Chen", "mei.chen@fabrikam.example"},
    {"Lucas Martin", "lucas.martin@agence-horizon.example"},
    {"Service client Rail", "service-client@rail-voyages.example"},
    {"La Boutique Verte", "newsletter@boutique-verte.example"},
    {"Impôts en ligne", "ne-pas-repondre@impots.example"},
    {"GitForge", "notifications@gitforge.example"},
    {"Calendrier partagé", "agenda@suite.example"},
    {"Manon Lefebvre", "manon.lefebvre@clinique-saint-louis.example"},
};

// Inbox category by sender index: people write directly, shops promote, robots automate.
const char *categoryOf(int sender)
{
    if (sender == 13)
        return "PROMOTIONS";
    if (sender == 12 || (sender >= 14 && sender <= 16))
        return "AUTOMATED";
    // Of the senders left at this point, indexes 4 and 9 fall into OTHER and the others write
    // directly.
    return sender % 5 == 4 ? "OTHER" : "DIRECT";
}

// Markers filled by makeContent(): %1 month, %2 a four-digit number, %3 week number, %4 day, %5
// topic, %6 percentage. A subject may use some of them or none.
const char *const kSubjects[] = {
    "Réunion budget %1",
    "Facture n°%2 disponible",
    "Planning de la semaine %3",
    "Compte rendu du comité du %4",
    "Votre commande %2 a été expédiée",
    "Invitation : atelier %5",
    "Weekly report: week %3",
    "Question about the %5 proposal",
    "Relance : devis %2",
    "Photos de la sortie du %4",
    "[gitforge] Pull request #%2: fix %5",
    "Rappel : rendez-vous le %4",
    "Offre spéciale : -%6 % sur la collection d'été",
    "Your monthly statement is ready",
    "Déclaration de revenus : accusé de réception",
    "Ordre du jour – conseil d'école",
};

// Values for the %5 marker of the subjects.
const char *const kTopics[] = {"accessibilité", "migration",   "sécurité",  "design",    "onboarding",
                               "logistique",    "recrutement", "formation", "archivage", "facturation"};

// January first: looked up with month() - 1.
const char *const kMonths[] = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                               "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};
// Monday first, because QDate::dayOfWeek() counts from 1 for Monday.
const char *const kWeekdays[] = {"lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi", "dimanche"};

// A body takes two of these in separate draws, so the same sentence can appear twice in one
// message.
const char *const kSentences[] = {
    "Je te transmets les éléments dont nous avons parlé hier.",
    "Pourrais-tu relire le document et me faire un retour avant la fin de la semaine ?",
    "Le budget prévisionnel a été mis à jour avec les derniers chiffres.",
    "Merci pour ton aide précieuse sur ce dossier.",
    "Here are the notes from this morning's call.",
    "Let me know if the new timeline works for your team.",
    "Les inscriptions sont ouvertes jusqu'à vendredi midi.",
    "Nous avons bien reçu votre paiement, merci.",
    "Vous trouverez le détail en pièce jointe.",
    "Could you confirm the delivery address before we ship?",
};

// The day as French text. Written from the UTC date: converting each of 100,000 dates to
// local time would cost more than the rest of the generation.
QString frenchDay(const QDateTime &when)
{
    // 14 March 2025 has weekday 5 and month 3, so indexes 4 and 2 give "vendredi 14 mars". The
    // date must be valid: an invalid one yields 0 for both and would index before the tables.
    const QDate day = when.date();
    return QString::fromUtf8(kWeekdays[day.dayOfWeek() - 1]) + QLatin1Char(' ') + QString::number(day.day())
           + QLatin1Char(' ') + QString::fromUtf8(kMonths[day.month() - 1]);
}

// The one source of randomness for a batch. The same seed repeats the same draws within a build;
// the standard fixes the engine's output but leaves the distributions to the library, so another
// platform may draw differently.
class Dice {
public:
    explicit Dice(quint32 seed) : engine_(seed) {}
    // From 0 to n - 1; n must be at least 1.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine_); }
    // The draw lies in [0, 1), so a ratio of 0 never hits and a ratio of 1 always does.
    bool chance(double ratio) { return std::uniform_real_distribution<double>(0.0, 1.0)(engine_) < ratio; }

private:
    std::mt19937 engine_;
};

// makeContent() fills either html or text beside the subject, not both.
struct Content {
    QString subject;
    QString html;
    QString text;
};

// Draws a value for each random marker even when the chosen subject lacks it, so the subject
// picked does not change how many values are asked of the dice.
Content makeContent(Dice &dice, const Sender &sender, const QDateTime &received, bool html)
{
    // Two to eleven days after the message, at the same time of day.
    const QDateTime meeting = received.addDays(2 + dice.below(10));
    // Uses replace() and not arg(): arg() fills the lowest marker present, so a subject holding
    // just %5 would receive the month. The number runs from 1000 to 9999, the percentage from 10
    // to 45 in steps of 5.
    const QString subject = QString::fromUtf8(kSubjects[dice.below(std::size(kSubjects))])
                                .replace(QLatin1String("%1"),
                                         QString::fromUtf8(kMonths[received.date().month() - 1]))
                                .replace(QLatin1String("%2"), QString::number(1000 + dice.below(9000)))
                                .replace(QLatin1String("%3"), QString::number(received.date().weekNumber()))
                                .replace(QLatin1String("%4"), frenchDay(received))
                                .replace(QLatin1String("%5"),
                                         QString::fromUtf8(kTopics[dice.below(std::size(kTopics))]))
                                .replace(QLatin1String("%6"), QString::number(10 + 5 * dice.below(8)));
    const QString first = QString::fromUtf8(kSentences[dice.below(std::size(kSentences))]);
    const QString second = QString::fromUtf8(kSentences[dice.below(std::size(kSentences))]);
    // Minutes are rounded down to the quarter and padded: 14:52 becomes "14h45" and 9:07 becomes
    // "9h00". The hour is that of the UTC time passed in.
    const QString when = QStringLiteral("le %1 à %2h%3")
                             .arg(frenchDay(meeting))
                             .arg(meeting.time().hour())
                             .arg(meeting.time().minute() / 15 * 15, 2, 10, QLatin1Char('0'));
    const QString signature = QString::fromUtf8(sender.name);
    Content c;
    c.subject = subject;
    c.text = QStringLiteral("Bonjour,\n\n%1 %2\nNous pouvons en parler %3.\n\n%4")
                 .arg(first, second, when, signature);
    if (html) {
        const QString domain = QString::fromUtf8(sender.address).section(QLatin1Char('@'), 1);
        c.html = QStringLiteral(
                     "<html><body><p>Bonjour,</p><p>%1</p><p>%2</p><p>Nous pouvons en parler <b>%3</b>.</p>"
                     "<p><img src=\"https://cdn.%4/banner.png\" alt=\"\" width=\"600\"></p>"
                     "<p>Cordialement,<br>%5</p></body></html>")
                     .arg(first.toHtmlEscaped(), second.toHtmlEscaped(), when, domain,
                          signature.toHtmlEscaped());
        // Leaves the HTML as the sole body of the message.
        c.text.clear();
    }
    return c;
}

// The number n goes into the file name; generate() passes the row number, so a file can be traced
// to its message.
NewAttachment makeAttachment(Dice &dice, int n)
{
    // File name pattern and content type go together as one pair.
    static const char *const kinds[][2]
        = {{"facture-%1.pdf", "application/pdf"},
           {"photo-%1.jpg", "image/jpeg"},
           {"compte-rendu-%1.docx",
            "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
           {"tableau-%1.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
           {"notes-%1.txt", "text/plain"}};
    const auto &kind = kinds[dice.below(std::size(kinds))];
    NewAttachment a;
    a.filename = QString::fromLatin1(kind[0]).arg(n);
    a.contentType = QString::fromLatin1(kind[1]);
    // One line of plain text, repeated one to eight times so that sizes vary. The bytes are text
    // whatever the content type says, so a viewer for that type cannot be tried on them.
    a.bytes = QStringLiteral("Contenu de %1 (%2).\n")
                  .arg(a.filename)
                  .arg(dice.below(100000))
                  .toUtf8()
                  .repeated(1 + dice.below(8));
    return a;
}

// Counts calendar days in local time and returns UTC, so the hour given is the one on a local
// clock. A negative count looks ahead: -1 with 8 and 0 is tomorrow at 8:00.
QDateTime daysAgo(const QDateTime &now, int days, int hour, int minute)
{
    const QDateTime local = now.toLocalTime();
    return QDateTime(local.date().addDays(-days), QTime(hour, minute)).toUTC();
}

} // namespace

// Keeps a reference, so the server must outlive the generator.
MailboxGenerator::MailboxGenerator(LocalSuiteServer &server) : server_(server) {}

// Writes spec.count messages from the newest back in time and returns how many. An unknown account
// or a count of zero or less gives 0 and writes nothing.
int MailboxGenerator::generate(const MessageGenerationSpec &spec)
{
    Database &db = server_.db();
    const auto account = db.one(QStringLiteral("SELECT * FROM accounts WHERE id = ?"), {spec.accountId});
    if (!account || spec.count <= 0)
        return 0;
    // Without a folder in the spec the rows go to the account's inbox.
    const QString folderId = spec.folderId.isEmpty()
                                 ? systemFolderId(db, spec.accountId, QStringLiteral("INBOX"))
                                 : spec.folderId;
    const QString accountAddress = account->value(QStringLiteral("email_address")).toString();
    const QString userId = account->value(QStringLiteral("user_id")).toString();
    // Mail is addressed to the account itself unless the spec names someone else.
    const QString to = spec.to.isEmpty() ? accountAddress : spec.to;

    Dice dice(spec.randomSeed);
    MailboxStore store(server_);
    // A fresh prefix per call, so the ids of two batches for the same account do not collide.
    const QString batch = server_.mintId(QStringLiteral("g"));
    // At least six digits, and more once the count needs them: 1,000,000 rows use seven. The
    // padding makes the ids of a batch sort as text in the order they were generated.
    const int width = qMax(6, int(QString::number(spec.count).size()));
    // Without a given start the newest message is 1 to 30 minutes old by the server clock. This
    // takes a draw, so setting spec.newest also changes the later draws for the same seed.
    QDateTime received = spec.newest.isValid() ? spec.newest
                                               : server_.now().addSecs(-60 * (1 + dice.below(30)));
    // Put into UTC once, so the dates read in the loop need no time zone conversion.
    received = QDateTime::fromMSecsSinceEpoch(received.toMSecsSinceEpoch(), Qt::UTC);
    // Kept at 1 or more because the step below draws from twice this value.
    const int spacing = qMax(1, spec.averageSpacingMinutes);

    // The subject is kept beside the id so that a message joining the thread can take it over.
    struct ThreadStart {
        QString threadId;
        QString subject;
    };
    QList<ThreadStart> recent;

    // One transaction around the batch: SQLite would otherwise commit insert by insert, which is
    // slow for large counts.
    db.transaction([&] {
        for (int i = 0; i < spec.count; ++i) {
            if (i > 0 && i % 7 != 0) // every seventh row keeps the time of the one before
                received = received.addMSecs(-qint64(60'000) * (1 + dice.below(2 * spacing))
                                             - dice.below(60'000));
            const int senderIndex = dice.below(std::size(kSenders));
            const Sender &sender = kSenders[senderIndex];
            const Content content = makeContent(dice, sender, received, spec.htmlBodies);

            NewMessage m;
            // Batch "g-4" and row 1 give "g-4-000001".
            m.id = QStringLiteral("%1-%2").arg(batch).arg(i + 1, width, 10, QLatin1Char('0'));
            m.accountId = spec.accountId;
            m.folderId = folderId;
            m.subject = content.subject;
            m.bodyHtml = content.html;
            m.bodyText = content.text;
            // A fixed sender comes without a name. The sender drawn above still decides the
            // signature in the body and the category.
            if (spec.from.isEmpty()) {
                m.fromAddress = QString::fromUtf8(sender.address);
                m.fromName = QString::fromUtf8(sender.name);
            } else {
                m.fromAddress = spec.from;
            }
            // Generated newest first: a message joining a thread is an earlier one of it.
            if (!recent.isEmpty() && dice.chance(spec.threadRatio)) {
                const ThreadStart &t = recent.at(dice.below(recent.size()));
                // Takes over the thread and its subject; the body stays the one drawn for this
                // message.
                m.threadId = t.threadId;
                m.subject = t.subject;
            } else {
                // A new thread is named after its first generated message, the form seedDemo()
                // also relies on.
                m.threadId = QStringLiteral("t-") + m.id;
                recent.append({m.threadId, m.subject});
                // Keeps the last 20 thread starts, so a message joins a conversation near its own
                // date rather than one from the far end of the batch.
                if (recent.size() > 20)
                    recent.removeFirst();
            }
            m.isRead = !dice.chance(spec.unreadRatio);
            m.isFlagged = dice.chance(spec.flaggedRatio);
            m.receivedAt = received;
            // Sent 5 to 124 seconds before it was received.
            m.sentAt = received.addSecs(-5 - dice.below(120));
            m.category = QString::fromLatin1(categoryOf(senderIndex));
            NewRecipient rcpt;
            rcpt.address = to;
            // Compared without regard to case. The account's own address gets the display name and
            // the user id; a foreign one stays a bare address.
            if (to.compare(accountAddress, Qt::CaseInsensitive) == 0) {
                rcpt.displayName = account->value(QStringLiteral("display_name")).toString();
                rcpt.resolvedUserId = userId;
            }
            m.recipients.append(rcpt);
            // About 15 in 100 messages carry a copy recipient, drawn from the same table as the
            // sender and possibly the same person.
            if (dice.chance(0.15)) {
                const Sender &cc = kSenders[dice.below(std::size(kSenders))];
                m.recipients.append(NewRecipient{QStringLiteral("CC"),
                                                 QString::fromUtf8(cc.address),
                                                 QString::fromUtf8(cc.name),
                                                 {},
                                                 {},
                                                 {},
                                                 {},
                                                 std::nullopt});
            }
            if (dice.chance(spec.attachmentRatio))
                m.attachments.append(makeAttachment(dice, i + 1));
            store.insert(m);
        }
        // Once for the batch, after the last insert, instead of once per message.
        store.refreshCounts(spec.accountId, {folderId});
    });
    return spec.count;
}

// Any other name, "empty" included, adds no mail.
void MailboxGenerator::seed(const QString &seed)
{
    if (seed == QLatin1String("demo"))
        seedDemo();
    else if (seed == QLatin1String("minimal"))
        seedMinimal();
    else if (seed == QLatin1String("suggestions"))
        seedSuggestions();
}

void MailboxGenerator::seedMinimal()
{
    Database &db = server_.db();
    // The account is created elsewhere and has to be there first; without it the mailbox stays as
    // it is.
    if (!db.one(QStringLiteral("SELECT id FROM accounts WHERE id = 'acc-1'")))
        return;
    MessageGenerationSpec spec;
    spec.accountId = QStringLiteral("acc-1");
    spec.count = 3;
    // No threads and no attachments: the three messages form three separate conversations.
    spec.threadRatio = 0;
    spec.attachmentRatio = 0;
    generate(spec);
}

// The minimal mailbox, and one message out to the same two people written several ways: an
// address in other capitals, a quoted name in front of the address in brackets, the address
// alone in brackets. The suggestions list them as separate entries; a client shows one person
// per address.
void MailboxGenerator::seedSuggestions()
{
    seedMinimal();
    const QString acc = QStringLiteral("acc-1");
    // Checked again because seedMinimal() returns without a word when the account is missing.
    if (!server_.db().one(QStringLiteral("SELECT id FROM accounts WHERE id = ?"), {acc}))
        return;
    MailboxStore store(server_);
    // Shorthand for a direct recipient with an address and a name, the other fields left empty.
    const auto to = [](const QString &address, const QString &name) {
        return NewRecipient{QStringLiteral("TO"), address, name, {}, {}, {}, {}, std::nullopt};
    };
    NewMessage out;
    out.accountId = acc;
    out.folderId = store.folderOf(acc, QStringLiteral("SENT"));
    out.subject = QStringLiteral("Planning de l'atelier");
    out.fromName = QStringLiteral("Demo User");
    out.fromAddress = QStringLiteral("demo@example.test");
    out.direction = QStringLiteral("OUTBOUND");
    out.isRead = true;
    out.receivedAt = server_.now().addDays(-1);
    out.sentAt = out.receivedAt;
    out.bodyText = QStringLiteral("Voici le planning.");
    // The first three entries are one person and the last two another, once case, names and
    // brackets are set aside. Keep the spellings as they are, since the differences are what this
    // data set offers.
    out.recipients = {
        to(QStringLiteral("ines.martel@atelier-nord.example"), QStringLiteral("Inès Martel")),
        to(QStringLiteral("\"Inès Martel\" <Ines.Martel@atelier-nord.example>"), {}),
        to(QStringLiteral("<ines.martel@atelier-nord.example>"), {}),
        to(QStringLiteral("Bob Girard <bob.girard@x.example>"), {}),
        to(QStringLiteral("BOB.GIRARD@X.EXAMPLE"), QStringLiteral("Bob Girard")),
    };
    store.insert(out);
    // seedMinimal() has refreshed the inbox counts already, so the sent folder is the one left to
    // do.
    store.refreshCounts(acc, {out.folderId});
}

// Bulk rows come first, then the written messages, which date themselves relative to one reading
// of the server clock. Bodies mention fixed calendar days that do not move with it.
void MailboxGenerator::seedDemo()
{
    Database &db = server_.db();
    MailboxStore store(server_);
    const QDateTime now = server_.now();
    const QString acc = QStringLiteral("acc-1");
    if (!db.one(QStringLiteral("SELECT id FROM accounts WHERE id = ?"), {acc}))
        return;

    const QString inbox = store.folderOf(acc, QStringLiteral("INBOX"));
    const QString sent = store.folderOf(acc, QStringLiteral("SENT"));
    const QString drafts = store.folderOf(acc, QStringLiteral("DRAFTS"));
    const QString archive = store.folderOf(acc, QStringLiteral("ARCHIVE"));
    const QString spam = store.folderOf(acc, QStringLiteral("SPAM"));
    const QString trash = store.folderOf(acc, QStringLiteral("TRASH"));
    // The demo user as recipient, with the account's owner looked up so that the entry points to a
    // real user. Outbound messages replace it.
    const NewRecipient me{QStringLiteral("TO"),
                          QStringLiteral("demo@example.test"),
                          QStringLiteral("Demo User"),
                          db.scalar(QStringLiteral("SELECT user_id FROM accounts WHERE id = ?"), {acc})
                              .toString(),
                          {},
                          {},
                          {},
                          std::nullopt};

    // A few hundred inbox messages reaching back four months: every date group has rows.
    MessageGenerationSpec bulk;
    bulk.accountId = acc;
    // 188 of the 219 steps between the rows move the time, by 501 minutes on average, so the batch
    // covers about 65 days.
    bulk.count = 220;
    // Fixed seeds keep the drawn senders and sentences stable from one reset to the next; dates
    // still follow the clock.
    bulk.randomSeed = 2024;
    bulk.htmlBodies = true;
    bulk.averageSpacingMinutes = 500;
    bulk.attachmentRatio = 0.12;
    generate(bulk);

    // A copy, so HTML bodies, spacing and attachment ratio carry over from the bulk rows.
    MessageGenerationSpec filed = bulk;
    filed.count = 30;
    filed.randomSeed = 9;
    filed.folderId = archive;
    filed.newest = now.addDays(-20);
    generate(filed);
    // The spec is reused for spam, which therefore also starts 20 days back. An unread ratio of 1
    // leaves the six messages unread.
    filed.count = 6;
    filed.randomSeed = 10;
    filed.folderId = spam;
    filed.unreadRatio = 1;
    generate(filed);

    // Sets the fields shared by the written messages: received mail to the demo user, sent 30
    // seconds earlier. Callers change what differs before the insert; outbound ones must set
    // direction and recipients themselves.
    const auto message = [&](const QString &folder, const QString &subject, const QString &fromName,
                             const QString &fromAddress, const QDateTime &received) {
        NewMessage m;
        m.accountId = acc;
        m.folderId = folder;
        m.subject = subject;
        m.fromName = fromName;
        m.fromAddress = fromAddress;
        m.receivedAt = received;
        m.sentAt = received.addSecs(-30);
        m.recipients = {me};
        m.category = QStringLiteral("DIRECT");
        return m;
    };

    // Pinned rows above the list.
    NewMessage pinned = message(inbox, QStringLiteral("Codes d'accès du bâtiment B"),
                                QStringLiteral("Sophie Laurent"),
                                QStringLiteral("sophie.laurent@mairie-lyon.example"), daysAgo(now, 9, 8, 45));
    pinned.isPinned = true;
    pinned.isRead = true;
    pinned.bodyText = QStringLiteral(
        "Bonjour,\n\nLe digicode change le lundi 3 mars à 7h00 : 4821B.\n\nSophie");
    store.insert(pinned);
    NewMessage pinned2 = message(inbox, QStringLiteral("Numéros utiles – astreinte"),
                                 QStringLiteral("Thomas Bernard"),
                                 QStringLiteral("t.bernard@transports-bernard.example"),
                                 daysAgo(now, 30, 17, 5));
    pinned2.isPinned = true;
    pinned2.isRead = true;
    // Flagged as well as pinned, and with an HTML body, whereas the first pinned message is plain
    // text and unflagged.
    pinned2.isFlagged = true;
    pinned2.bodyHtml = QStringLiteral(
        "<p>Astreinte du <b>vendredi 14 mars</b> au <b>dimanche 16 mars</b> :</p>"
        "<ul><li>Thomas : 06 12 34 56 78</li><li>Manon : 06 98 76 54 32</li></ul>");
    store.insert(pinned2);

    // A snoozed message that comes back tomorrow morning.
    NewMessage snoozed = message(inbox, QStringLiteral("Renouvellement de l'assurance"),
                                 QStringLiteral("Hugo Fontaine"),
                                 QStringLiteral("hugo.fontaine@banque-rhone.example"),
                                 daysAgo(now, 2, 10, 12));
    snoozed.snoozedUntil = daysAgo(now, -1, 8, 0);
    snoozed.bodyText = QStringLiteral(
        "Votre contrat arrive à échéance le 31 mars. Souhaitez-vous un rendez-vous jeudi prochain à 14h30 ?");
    store.insert(snoozed);

    // A conversation: two messages in, one reply out.
    NewMessage first = message(inbox, QStringLiteral("Déménagement du service"),
                               QStringLiteral("Camille Durand"),
                               QStringLiteral("camille.durand@atelier-nord.example"), daysAgo(now, 1, 9, 30));
    first.bodyHtml = QStringLiteral(
        "<p>Bonjour à tous,</p><p>Le déménagement aura lieu le <b>samedi 22 mars</b>. "
        "Les cartons seront livrés mercredi après-midi.</p>"
        "<p><img src=\"http://intranet.atelier-nord.example/plan-etage.png\" alt=\"plan\"></p>");
    // Due two days from now at 9:00 local time.
    first.followUpAt = daysAgo(now, -2, 9, 0);
    first.categories = {QStringLiteral("Travail")};
    // Inserted before its answers because they need its id to name the thread.
    const QString firstId = store.insert(first);
    // first leaves threadId unset, so this joins the three messages as long as the store names a
    // new thread "t-" plus the message id. A change of that form has to be made here and in
    // generate().
    const QString thread = QStringLiteral("t-") + firstId;
    NewMessage reply = message(sent, QStringLiteral("Re: Déménagement du service"),
                               QStringLiteral("Demo User"), QStringLiteral("demo@example.test"),
                               daysAgo(now, 1, 11, 2));
    reply.threadId = thread;
    reply.direction = QStringLiteral("OUTBOUND");
    reply.isRead = true;
    reply.recipients = {NewRecipient{QStringLiteral("TO"),
                                     QStringLiteral("camille.durand@atelier-nord.example"),
                                     QStringLiteral("Camille Durand"),
                                     {},
                                     {},
                                     {},
                                     {},
                                     std::nullopt}};
    reply.bodyText = QStringLiteral("Merci Camille, je serai là dès 8h samedi.");
    store.insert(reply);
    // Forty minutes old, hence later than the reply of the day before.
    NewMessage answer = message(inbox, QStringLiteral("Re: Déménagement du service"),
                                QStringLiteral("Camille Durand"),
                                QStringLiteral("camille.durand@atelier-nord.example"), now.addSecs(-40 * 60));
    answer.threadId = thread;
    answer.bodyText = QStringLiteral(
        "Parfait, merci ! Rendez-vous samedi 22 mars à 8h devant l'entrée principale.");
    answer.attachments = {NewAttachment{QStringLiteral("plan d'accès.pdf"), QStringLiteral("application/pdf"),
                                        QByteArray("%PDF-1.4\n% plan d'accès\n"), -1}};
    store.insert(answer);

    // Outbound mail whose delivery failed or waits.
    NewMessage bounced = message(sent, QStringLiteral("Dossier de subvention"), QStringLiteral("Demo User"),
                                 QStringLiteral("demo@example.test"), daysAgo(now, 4, 15, 20));
    bounced.direction = QStringLiteral("OUTBOUND");
    bounced.isRead = true;
    bounced.bodyText = QStringLiteral("Veuillez trouver ci-joint le dossier complet.");
    // A 5.x status code stands for a permanent failure, in contrast to the 4.x code of the waiting
    // message below.
    bounced.recipients = {NewRecipient{QStringLiteral("TO"),
                                       QStringLiteral("secretariat@bounce.test"),
                                       QStringLiteral("Secrétariat"),
                                       {},
                                       QStringLiteral("FAILED"),
                                       QStringLiteral("5.1.1"),
                                       {},
                                       std::nullopt}};
    store.insert(bounced);
    NewMessage waiting = message(sent, QStringLiteral("Devis signé"), QStringLiteral("Demo User"),
                                 QStringLiteral("demo@example.test"), now.addSecs(-25 * 60));
    waiting.direction = QStringLiteral("OUTBOUND");
    waiting.isRead = true;
    waiting.bodyText = QStringLiteral("Voici le devis signé.");
    // Temporary failure: the recipient is still pending, with a time ten minutes ahead of the
    // server clock.
    waiting.recipients = {NewRecipient{QStringLiteral("TO"),
                                       QStringLiteral("compta@slow.test"),
                                       QStringLiteral("Comptabilité"),
                                       {},
                                       QStringLiteral("PENDING"),
                                       QStringLiteral("4.4.1"),
                                       now.addSecs(10 * 60),
                                       3}};
    store.insert(waiting);

    // A draft and a scheduled draft.
    NewMessage draft = message(drafts, QStringLiteral("Idées pour la fête de fin d'année"),
                               QStringLiteral("Demo User"), QStringLiteral("demo@example.test"),
                               now.addSecs(-3 * 3600));
    draft.isDraft = true;
    draft.isRead = true;
    draft.direction = QStringLiteral("OUTBOUND");
    draft.recipients = {NewRecipient{QStringLiteral("TO"),
                                     QStringLiteral("equipe@atelier-nord.example"),
                                     {},
                                     {},
                                     {},
                                     {},
                                     {},
                                     std::nullopt}};
    draft.bodyText = QStringLiteral("Proposition : vendredi 19 décembre à 18h30, salle polyvalente.");
    store.insert(draft);
    // Starts as a copy of the draft, so the draft flag, direction and recipient carry over;
    // subject, text and the scheduled time are what differ.
    NewMessage scheduled = draft;
    scheduled.subject = QStringLiteral("Rappel : réunion de rentrée");
    scheduled.bodyText = QStringLiteral("N'oubliez pas la réunion de lundi 1er septembre à 9h.");
    scheduled.scheduledAt = daysAgo(now, -1, 9, 0);
    store.insert(scheduled);

    // Something in the trash that remembers where it came from.
    NewMessage trashed = message(trash, QStringLiteral("Ancienne version du planning"),
                                 QStringLiteral("Lucas Martin"),
                                 QStringLiteral("lucas.martin@agence-horizon.example"),
                                 daysAgo(now, 12, 16, 40));
    trashed.isRead = true;
    trashed.bodyText = QStringLiteral("Version du 2 février, remplacée depuis.");
    const QString trashedId = store.insert(trashed);
    // The origin is written straight to the row after the insert, which is why the new id was
    // kept.
    db.exec(QStringLiteral("UPDATE messages SET origin_folder_id = ? WHERE id = ?"), {inbox, trashedId});

    // generate() refreshed its own folders, but the messages written here went to several more.
    // Leave this after the last insert and update for this account.
    store.refreshCounts(acc);

    // The other user's mailbox, so scoping has something to hide.
    MessageGenerationSpec other;
    // Needs no check of its own: generate() does nothing when this account is missing.
    other.accountId = QStringLiteral("acc-o1");
    other.count = 5;
    other.randomSeed = 99;
    generate(other);
}

} // namespace localsuite
