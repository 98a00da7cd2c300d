// Replies, reply-all, forwards and reopened drafts made from a fetched message, the HTML to
// plain text conversion behind them, and the address texts of the compose window. Dates are
// read in Europe/Paris, as the test runs.
#include "features/messages/domain/compose_addresses.h"
#include "features/messages/domain/compose_prefill.h"

#include "support/test_group.h"

#include <QtTest>

#include <optional>

namespace {

// The type is stored exactly as passed, so the rows can mix "TO", "to", "cc" and "BCC" to check
// that letter case in the type doesn't matter.
MessageRecipient recipient(const QString &type, const QString &address)
{
    MessageRecipient r;
    r.type = type;
    r.address = kit::OutsideText(address);
    return r;
}

// Base message that each test takes by value and then changes in the fields it is about. Sent
// date, HTML body, recipients and importance are not set here, so a test that depends on one of
// them has to set it itself.
MessageDetail message()
{
    MessageDetail m;
    m.id = QStringLiteral("m1");
    m.accountId = QStringLiteral("acc-1");
    m.folderId = QStringLiteral("acc-1-inbox");
    m.fromAddress = kit::OutsideText(QStringLiteral("alice@example.test"));
    m.subject = kit::OutsideText(QStringLiteral("Budget"));
    // 5 March 2025 at 09:07 in Paris.
    m.receivedAt = QDateTime(QDate(2025, 3, 5), QTime(8, 7), Qt::UTC);
    m.bodyText = QStringLiteral("Hello\nBye");
    return m;
}

} // namespace

// Qt Test runs the private slots and pairs each one with the slot of the same name plus _data,
// calling it once per row. Renaming one half of a pair breaks the link, and the QFETCH calls then
// find no data.
class ComposePrefillTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void replySubject_data();
    void replySubject();
    void forwardSubject_data();
    void forwardSubject();
    void replyQuotesWithHeaderDate_data();
    void replyQuotesWithHeaderDate();
    void replyOfHtmlOnlyBodyQuotesItsText();
    void replyAllListsEachAddressOnceWithoutOwn_data();
    void replyAllListsEachAddressOnceWithoutOwn();
    void forwardBlock_data();
    void forwardBlock();
    void answersGoWhereTheServerSays_data();
    void answersGoWhereTheServerSays();
    void reopenedDraft_data();
    void reopenedDraft();
    void htmlToPlainText_data();
    void htmlToPlainText();
    void parseAddresses_data();
    void parseAddresses();
    void validEmail_data();
    void validEmail();
};

void ComposePrefillTest::replySubject_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "Budget"
                           << "Re: Budget";
    QTest::newRow("already a reply") << "Re: Budget"
                                     << "Re: Budget";
    // An existing prefix is recognised whatever its case and after leading blanks, and the subject
    // then comes back unchanged: the blanks stay and no space is added after the colon.
    QTest::newRow("upper case, leading blanks kept") << "  RE:Budget"
                                                     << "  RE:Budget";
    // The colon must follow "Re" directly. "Re :" counts as ordinary subject text, so a second
    // prefix goes in front of it.
    QTest::newRow("blank before the colon is not the prefix") << "Re : Budget"
                                                              << "Re: Re : Budget";
    QTest::newRow("forward gets a reply prefix") << "Tr: Budget"
                                                 << "Re: Tr: Budget";
    // An empty subject still gets the prefix, with its trailing space.
    QTest::newRow("empty") << ""
                           << "Re: ";
    // The direction marks U+202E and U+202C disappear, and the CR LF pair becomes one blank, not
    // two. The escape takes exactly four hex digits, so the "fdp" after 202E is text.
    QTest::newRow("the server's controls and line break: one plain line")
        << QStringLiteral("Inv\u202Efdp.exe\u202C\r\nL2") << "Re: Invfdp.exe L2";
}

void ComposePrefillTest::replySubject()
{
    QFETCH(QString, subject);
    QFETCH(QString, expected);
    MessageDetail m = message();
    m.subject = kit::OutsideText(subject);
    // Reply and reply-all share one subject rule, so each row is checked against both.
    QCOMPARE(ComposePrefill::reply(m).subject, expected);
    QCOMPARE(ComposePrefill::replyAll(m).subject, expected);
}

void ComposePrefillTest::forwardSubject_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "Budget"
                           << "Tr: Budget";
    // Matching ignores case here too, and the upper-case form is kept rather than rewritten as
    // "Tr:".
    QTest::newRow("upper-case forward kept") << "TR: Budget"
                                             << "TR: Budget";
    QTest::newRow("reply gets a forward prefix") << "Re: Budget"
                                                 << "Tr: Re: Budget";
    // Only "Tr:" counts as a forward prefix. "Fwd:" is treated like any other text and stays
    // behind the new prefix.
    QTest::newRow("other prefix") << "Fwd: Budget"
                                  << "Tr: Fwd: Budget";
    QTest::newRow("empty") << ""
                           << "Tr: ";
    QTest::newRow("the server's controls and line break: one plain line")
        << QStringLiteral("Inv\u202Efdp.exe\u202C\r\nL2") << "Tr: Invfdp.exe L2";
}

void ComposePrefillTest::forwardSubject()
{
    QFETCH(QString, subject);
    QFETCH(QString, expected);
    MessageDetail m = message();
    m.subject = kit::OutsideText(subject);
    QCOMPARE(ComposePrefill::forward(m).subject, expected);
}

void ComposePrefillTest::replyQuotesWithHeaderDate_data()
{
    QTest::addColumn<std::optional<QDateTime>>("receivedAt");
    QTest::addColumn<std::optional<QDateTime>>("sentAt");
    QTest::addColumn<std::optional<QString>>("bodyText");
    QTest::addColumn<QString>("expected");
    // A streamed value must have exactly the type of its column, hence these typed optionals
    // instead of bare dates and strings.
    const std::optional<QDateTime> none;
    const std::optional<QDateTime> received = QDateTime(QDate(2025, 3, 5), QTime(8, 7), Qt::UTC);
    const std::optional<QDateTime> sent = QDateTime(QDate(2025, 12, 24), QTime(22, 30), Qt::UTC);
    const std::optional<QString> twoLines = QStringLiteral("Hello\nBye");
    // Both dates are present and the received one wins: 08:07 UTC on 5 March is shown as 09:07,
    // Paris being one hour ahead in winter.
    QTest::newRow("received date") << received << sent << twoLines
                                   << "\n\nLe 05/03/2025 09:07, alice@example.test a ecrit :\n> Hello\n> Bye";
    // The sent date is only the fallback. 22:30 UTC on 24 December reads 23:30 in Paris, still the
    // same day.
    QTest::newRow("sent date when not received") << none << sent << twoLines
                                                 << "\n\nLe 24/12/2025 23:30, alice@example.test a ecrit :\n"
                                                    "> Hello\n> Bye";
    // Without a date the whole "Le ..., " part goes, so the line starts with the address and no
    // stray comma is left.
    QTest::newRow("no date") << none << none << twoLines
                             << "\n\nalice@example.test a ecrit :\n> Hello\n> Bye";
    // With nothing to quote, the attribution line and its line break remain, but no empty "> "
    // line follows.
    QTest::newRow("empty body") << received << none << std::optional<QString>()
                                << "\n\nLe 05/03/2025 09:07, alice@example.test a ecrit :\n";
    // A text of blanks and line breaks counts as no text. The base message has no HTML body to
    // fall back on, so the result equals that of the missing body above.
    QTest::newRow("blank body text") << received << none << std::optional<QString>(QStringLiteral("  \n "))
                                     << "\n\nLe 05/03/2025 09:07, alice@example.test a ecrit :\n";
}

void ComposePrefillTest::replyQuotesWithHeaderDate()
{
    QFETCH(std::optional<QDateTime>, receivedAt);
    QFETCH(std::optional<QDateTime>, sentAt);
    QFETCH(std::optional<QString>, bodyText);
    QFETCH(QString, expected);
    MessageDetail m = message();
    m.receivedAt = receivedAt;
    m.sentAt = sentAt;
    m.bodyText = bodyText;
    // Importance and a CC recipient are set only to prove that a plain reply takes over neither:
    // it goes to the sender alone, with importance back at NORMAL.
    m.importance = QStringLiteral("HIGH");
    m.recipients = {recipient(QStringLiteral("CC"), QStringLiteral("carol@example.test"))};
    const ComposePrefill reply = ComposePrefill::reply(m);
    QCOMPARE(reply.body, expected);
    QCOMPARE(reply.to, QStringLiteral("alice@example.test"));
    // A null and an empty QString compare equal, so this holds for either. The optional HTML body
    // below is stricter: an optional holding an empty string would not equal nullopt.
    QCOMPARE(reply.cc, QString());
    QCOMPARE(reply.bodyHtml, std::nullopt);
    QCOMPARE(reply.importance, QStringLiteral("NORMAL"));
}

void ComposePrefillTest::replyOfHtmlOnlyBodyQuotesItsText()
{
    MessageDetail m = message();
    // With no received date, and no sent date in the base message, the attribution has no date and
    // the test depends on the body alone.
    m.receivedAt.reset();
    m.bodyText.reset();
    // With no text body the quote is built from the HTML. The script must go together with its
    // content, and the break left by the closing paragraph must not add an empty quoted line.
    m.bodyHtml = QStringLiteral("<p>Bonjour&nbsp;&agrave; tous, d&eacute;j&agrave; l&agrave;</p>"
                                "<script>alert('x')</script>");
    QCOMPARE(ComposePrefill::reply(m).body,
             QStringLiteral(
                 "\n\nalice@example.test a ecrit :\n> Bonjour \u00E0 tous, d\u00E9j\u00E0 l\u00E0"));
}

void ComposePrefillTest::replyAllListsEachAddressOnceWithoutOwn_data()
{
    QTest::addColumn<QList<MessageRecipient>>("recipients");
    QTest::addColumn<std::optional<QString>>("own");
    QTest::addColumn<QString>("expected");
    const auto to = [](const char *a) { return recipient(QStringLiteral("TO"), QString::fromUtf8(a)); };
    // Lower case on purpose, unlike the other two helpers, so that the CC rows also check that the
    // type is matched without regard to case.
    const auto cc = [](const char *a) { return recipient(QStringLiteral("cc"), QString::fromUtf8(a)); };
    const auto bcc = [](const char *a) { return recipient(QStringLiteral("BCC"), QString::fromUtf8(a)); };
    const std::optional<QString> me = QStringLiteral(" Me@Example.test ");
    // After the sender, the recipients keep the order of the message and are not grouped by type:
    // dan, a CC, comes before bob, a TO.
    QTest::newRow("sender first, then TO and CC in order")
        << QList<MessageRecipient>{to("me@example.test"), cc("dan@example.test"), to("bob@example.test")}
        << me << "alice@example.test, dan@example.test, bob@example.test";
    // Duplicates are found on the trimmed address without case, but the list keeps the spelling
    // met first, here the sender's.
    QTest::newRow("sender again in CC, other case, with blanks: first form kept")
        << QList<MessageRecipient>{cc("  ALICE@example.test "), to("bob@example.test")} << me
        << "alice@example.test, bob@example.test";
    QTest::newRow("BCC ignored, empty addresses skipped")
        << QList<MessageRecipient>{bcc("eve@example.test"), to(""), to("   "), to("bob@example.test")} << me
        << "alice@example.test, bob@example.test";
    QTest::newRow("without own address everyone stays")
        << QList<MessageRecipient>{to("me@example.test")} << std::optional<QString>()
        << "alice@example.test, me@example.test";
    // The own address is removed even when it is the sender's, so answering one's own message goes
    // to bob only. The domain differs in case here.
    QTest::newRow("own address as sender")
        << QList<MessageRecipient>{to("bob@example.test")}
        << std::optional<QString>(QStringLiteral("alice@EXAMPLE.test")) << "bob@example.test";
    // Trimming removes outer white space only. U+202C is a format character, not a blank, so it
    // stays while the space after it goes.
    QTest::newRow("each address as the server wrote it, only trimmed")
        << QList<MessageRecipient>{to("b\u202Eob@example.test\u202C "),
                                   cc("carol@example.test\r\nBcc: eve@x.test\r\n")}
        << me
        << QStringLiteral(
               "alice@example.test, b\u202Eob@example.test\u202C, carol@example.test\r\nBcc: eve@x.test");
}

void ComposePrefillTest::replyAllListsEachAddressOnceWithoutOwn()
{
    QFETCH(QList<MessageRecipient>, recipients);
    QFETCH(std::optional<QString>, own);
    QFETCH(QString, expected);
    MessageDetail m = message();
    m.recipients = recipients;
    const ComposePrefill p = ComposePrefill::replyAll(m, kit::outsideText(own));
    QCOMPARE(p.to, expected);
    // Everyone, former CC recipients included, goes into the To field; the other two fields stay
    // empty.
    QCOMPARE(p.cc, QString());
    QCOMPARE(p.bcc, QString());
    // Only the recipients differ from a plain reply. The quoted body must be the same.
    QCOMPARE(p.body, ComposePrefill::reply(m).body);
}

// The mailbox an answer or a reopened draft goes to is the server's address as written: a
// shown form would drop characters and so name another one. A reply takes it as it is, a reply
// to all trimmed, a draft as stored.
void ComposePrefillTest::answersGoWhereTheServerSays_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("to");
    const QString stored = QStringLiteral(" b\u202Eob@example.test\r\n");
    QTest::newRow("reply") << QStringLiteral("reply") << stored;
    QTest::newRow("reply to all") << QStringLiteral("replyAll") << stored.trimmed();
    QTest::newRow("reopened draft") << QStringLiteral("draft") << stored;
}

void ComposePrefillTest::answersGoWhereTheServerSays()
{
    QFETCH(QString, kind);
    QFETCH(QString, to);
    const QString stored = QStringLiteral(" b\u202Eob@example.test\r\n");
    MessageDetail m = message();
    m.fromAddress = kit::OutsideText(stored);
    // The same address is put in both places because the answers read the sender while a draft
    // reads its recipients. For a reply to all, sender and TO recipient are then duplicates and
    // give one entry.
    m.recipients = {recipient(QStringLiteral("TO"), stored)};
    // A kind that is neither "reply" nor "replyAll" ends up as a draft, so a misspelt kind in a
    // new row would test the draft path without any warning.
    const ComposePrefill p = kind == u"reply"      ? ComposePrefill::reply(m)
                             : kind == u"replyAll" ? ComposePrefill::replyAll(m)
                                                   : ComposePrefill::draft(m);
    QCOMPARE(p.to, to);
}

void ComposePrefillTest::forwardBlock_data()
{
    QTest::addColumn<bool>("withDate");
    QTest::addColumn<QList<MessageRecipient>>("recipients");
    QTest::addColumn<QString>("expected");
    // The recipient line lists bob and dan, the second typed in lower case, and leaves out carol,
    // who is a CC.
    QTest::newRow("date and recipients")
        << true
        << QList<MessageRecipient>{recipient(QStringLiteral("TO"), QStringLiteral("bob@example.test")),
                                   recipient(QStringLiteral("CC"), QStringLiteral("carol@example.test")),
                                   recipient(QStringLiteral("to"), QStringLiteral("dan@example.test"))}
        << "\n\n---------- Message transfere ----------\nDe : alice@example.test\nDate : 05/03/2025 09:07\n"
           "Objet : Budget\nA : bob@example.test, dan@example.test\n\nHello\nBye";
    // A missing date or recipient list removes its whole line, label included, instead of leaving
    // an empty "Date :" or "A :".
    QTest::newRow("no date, no TO recipient") << false << QList<MessageRecipient>{}
                                              << "\n\n---------- Message transfere ----------\n"
                                                 "De : alice@example.test\nObjet : Budget\n\nHello\nBye";
}

void ComposePrefillTest::forwardBlock()
{
    QFETCH(bool, withDate);
    QFETCH(QList<MessageRecipient>, recipients);
    QFETCH(QString, expected);
    MessageDetail m = message();
    if (!withDate)
        m.receivedAt.reset();
    m.recipients = recipients;
    const ComposePrefill p = ComposePrefill::forward(m);
    QCOMPARE(p.body, expected);
    // A forward has no recipient of its own yet, so the field starts empty for the person to fill
    // in.
    QCOMPARE(p.to, QString());
    QCOMPARE(p.bodyHtml, std::nullopt);
}

void ComposePrefillTest::reopenedDraft_data()
{
    QTest::addColumn<std::optional<QString>>("bodyText");
    QTest::addColumn<std::optional<QString>>("bodyHtml");
    QTest::addColumn<QString>("body");
    QTest::addColumn<std::optional<QString>>("html");
    const std::optional<QString> none;
    // Both bodies are trimmed at their ends, and the text body is used as it is, not rebuilt from
    // the HTML.
    QTest::newRow("text kept, HTML trimmed") << std::optional<QString>(QStringLiteral("  Hi  "))
                                             << std::optional<QString>(QStringLiteral(" <b>Hi</b> ")) << "Hi"
                                             << std::optional<QString>(QStringLiteral("<b>Hi</b>"));
    // Blank text counts as missing, so the body is converted from the HTML, which is also kept as
    // the draft's HTML.
    QTest::newRow("blank text: body from the HTML")
        << std::optional<QString>(QStringLiteral("  "))
        << std::optional<QString>(QStringLiteral("<div>Salut</div>")) << "Salut"
        << std::optional<QString>(QStringLiteral("<div>Salut</div>"));
    // The result must be nullopt, not an optional with an empty string; the comparison tells them
    // apart.
    QTest::newRow("HTML of blanks reopens without HTML")
        << std::optional<QString>(QStringLiteral("Hi")) << std::optional<QString>(QStringLiteral("   "))
        << "Hi" << none;
    QTest::newRow("nothing at all") << none << none << "" << none;
}

void ComposePrefillTest::reopenedDraft()
{
    QFETCH(std::optional<QString>, bodyText);
    QFETCH(std::optional<QString>, bodyHtml);
    QFETCH(QString, body);
    QFETCH(std::optional<QString>, html);
    MessageDetail m = message();
    m.bodyText = bodyText;
    m.bodyHtml = bodyHtml;
    m.subject = kit::OutsideText(QStringLiteral("  Plan "));
    m.importance = QStringLiteral("LOW");
    // The empty TO entry must be skipped, or the joined list would hold an empty item between bob
    // and dan. The leading blank of bob's address stays, and "bcc" checks the type in lower case.
    m.recipients = {recipient(QStringLiteral("TO"), QStringLiteral(" bob@example.test")),
                    recipient(QStringLiteral("TO"), QString()),
                    recipient(QStringLiteral("bcc"), QStringLiteral("eve@example.test")),
                    recipient(QStringLiteral("TO"), QStringLiteral("dan@example.test")),
                    recipient(QStringLiteral("CC"), QStringLiteral("carol@example.test"))};
    const ComposePrefill p = ComposePrefill::draft(m);
    QCOMPARE(p.body, body);
    QCOMPARE(p.bodyHtml, html);
    QCOMPARE(p.to, QStringLiteral(" bob@example.test, dan@example.test"));
    QCOMPARE(p.cc, QStringLiteral("carol@example.test"));
    QCOMPARE(p.bcc, QStringLiteral("eve@example.test"));
    QCOMPARE(p.subject, QStringLiteral("  Plan "));
    // The subject field gives the stored subject back while the person leaves it as it is.
    QCOMPARE(p.storedSubject, std::optional(m.subject));
    // A draft keeps its stored importance, unlike a reply, which starts again at NORMAL.
    QCOMPARE(p.importance, QStringLiteral("LOW"));
}

void ComposePrefillTest::htmlToPlainText_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");
    // The script holds a tag inside a string. Script and style have to go as whole elements,
    // across lines, before single tags are stripped, or their code would be left in the text.
    QTest::newRow("script and style with their content, any case")
        << "<STYLE type=\"x\">p{}</STYLE><p>Hi</p><Script>\nvar a = '<p>';\n</sCRIPT>there"
        << "Hi\nthere";
    // A comment leaves nothing behind, not even a blank, so the letters around it join.
    QTest::newRow("comment across lines") << "a<!-- one\ntwo -->b"
                                          << "ab";
    // The break between "four" and "five" comes from the opening list tag. Nothing may follow
    // "five", so the end is trimmed.
    QTest::newRow("line breaks and blocks") << "one<br>two<BR/>three<br />four<li>five</li>"
                                            << "one\ntwo\nthree\nfour\nfive";
    // Blanks and tabs shrink to one blank, while three or more line breaks shrink to two, which
    // keeps one empty line between paragraphs.
    QTest::newRow("blank runs and three or more breaks") << "<p>a \t  b</p>\n\n\n\n<p>c</p>"
                                                         << "a b\n\nc";
    // Tags are stripped before entities are decoded, or the b in decoded angle brackets would
    // vanish as a tag. The escaped ampersand is decoded ahead of the less-than entity, so the
    // second sample ends as a single "<".
    QTest::newRow("entities in table order")
        << "&lt;b&gt; &amp;lt; &quot;x&quot; &#39;y&apos; &laquo;&hellip;&raquo;"
        << "<b> < \"x\" 'y' \u00AB\u2026\u00BB";
    QTest::newRow("accents")
        << "&eacute;&egrave;&ecirc;&euml;&agrave;&acirc;&ccedil;&ocirc;&icirc;&iuml;&ugrave;&ucirc;"
        << "\u00E9\u00E8\u00EA\u00EB\u00E0\u00E2\u00E7\u00F4\u00EE\u00EF\u00F9\u00FB";
    // Two in a row give one blank, so they take part in the shrinking of blank runs.
    QTest::newRow("non-breaking space becomes a plain blank") << "a&nbsp;&nbsp;b"
                                                              << "a b";
    // 233 is U+00E9. 128512 is U+1F600, beyond 16 bits, so it must become a surrogate pair in the
    // QString rather than one cut-off unit.
    QTest::newRow("decimal reference decoded, hexadecimal kept") << "&#233;t&#233; &#x41; &#128512;"
                                                                 << "\u00E9t\u00E9 &#x41; \U0001F600";
    // Three ways to be out of range: a number too large for 32 bits, 1114112, which is one past
    // the last code point U+10FFFF, and 55296, which is U+D800, the first surrogate. The source
    // text stays in each case.
    QTest::newRow("references that name no character kept") << "&#99999999999; &#1114112; &#55296;"
                                                            << "&#99999999999; &#1114112; &#55296;";
    // Two separate cases: a name that is not in the table, and a known name without its closing
    // semicolon.
    QTest::newRow("unknown named entity kept") << "&copy; &eacute"
                                               << "&copy; &eacute";
    // "pre" begins like "p" but must not be taken for it; just one break may stand between the two
    // letters.
    QTest::newRow("block tag with attributes, not a prefix") << "<div class=\"x\">a</div><pre>b</pre>"
                                                             << "a\nb";
}

void ComposePrefillTest::htmlToPlainText()
{
    QFETCH(QString, html);
    QFETCH(QString, expected);
    QCOMPARE(ComposePrefill::htmlToPlainText(html), expected);
}

void ComposePrefillTest::parseAddresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    // Parts are trimmed and empty ones dropped, so neither "; ;" nor the trailing comma yields an
    // entry.
    QTest::newRow("commas and semicolons") << "a@x.fr; ;b@y.fr," << QStringList{"a@x.fr", "b@y.fr"};
    QTest::newRow("separators only") << " ;; , ," << QStringList{};
    // Parsing does not remove duplicates, unlike the list built for a reply to all.
    QTest::newRow("duplicates and order kept")
        << "b@y.fr,a@x.fr ; b@y.fr" << QStringList{"b@y.fr", "a@x.fr", "b@y.fr"};
}

void ComposePrefillTest::parseAddresses()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QCOMPARE(ComposeAddresses::parse(text), expected);
}

void ComposePrefillTest::validEmail_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << "bob@example.test" << true;
    QTest::newRow("no dot after the at sign") << "bob@localhost" << false;
    QTest::newRow("space") << "bob smith@example.test" << false;
    // Only a bare address passes; the form with a display name is refused even though the address
    // inside the brackets is valid alone.
    QTest::newRow("display name with brackets") << "Bob <bob@example.test>" << false;
    QTest::newRow("two at signs") << "bob@x@example.test" << false;
    QTest::newRow("nothing after the dot") << "bob@example." << false;
}

void ComposePrefillTest::validEmail()
{
    QFETCH(QString, address);
    QFETCH(bool, valid);
    QCOMPARE(ComposeAddresses::isValidEmail(address), valid);
}

// The class with Q_OBJECT is declared in this .cpp, so the generated moc file has to be included
// after it, or its meta-object code would be missing at link time.
RZ_TEST_CLASS(ComposePrefillTest)
#include "compose_prefill_test.moc"
