// A person formatting the body of a new message with the keys and the ribbon in the running
// application; the sent message carries what was shown.
#include "compose_journey.h"
#include "support/test_group.h"

using namespace compose_journey;

class ComposeFormattingJourneyTest : public QObject, protected Steps {
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        J::saveScreenshotIfFailed();
        journey.reset();
    }

    // Control+B, typed text, Control+B: the sent HTML has that text in bold and the rest not.
    void formattingKeysInTheBody_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("tag");
        QTest::newRow("bold") << int(Qt::Key_B) << QStringLiteral("strong|b");
        QTest::newRow("italic") << int(Qt::Key_I) << QStringLiteral("em|i");
        QTest::newRow("underline") << int(Qt::Key_U) << QStringLiteral("u");
    }

    void formattingKeysInTheBody()
    {
        QFETCH(int, key);
        QFETCH(QString, tag);
        QVERIFY(signIn());
        QVERIFY(openNewMessage());
        QVERIFY(addressToSelf());
        QVERIFY(J::click(composeWindow()->body()));
        J::press(Qt::Key(key), Qt::ControlModifier);
        J::type(QStringLiteral("loud"));
        J::press(Qt::Key(key), Qt::ControlModifier);
        J::type(QStringLiteral(" quiet"));
        J::press(Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(J::waitFor([this] { return !matching(journey->server().requests(), isSend).isEmpty(); }));
        const QString body = QString::fromUtf8(matching(journey->server().requests(), isSend).first().body);
        const QRegularExpression formatted(QStringLiteral("<(%1)>loud</(%1)> quiet").arg(tag));
        QVERIFY2(formatted.match(body).hasMatch(), qPrintable(body));
    }

    // The Bold button with nothing selected leaves the caret in the body: what is typed next
    // is bold and lands there.
    void boldButtonKeepsTheCaret()
    {
        QVERIFY(signIn());
        QVERIFY(openNewMessage());
        kit::richtext::RichTextEdit *body = composeWindow()->body();
        QVERIFY(J::click(body));
        J::type(QStringLiteral("plain "));
        QVERIFY(J::click(QStringLiteral("toolbarBold")));
        QCOMPARE(J::focusWidget(), body);
        J::type(QStringLiteral("strong"));
        QVERIFY(body->toPlainText().startsWith(QLatin1String("plain strong")));
        QTextCursor cursor(body->textDocument());
        cursor.setPosition(int(QStringLiteral("plain s").size()));
        QVERIFY(cursor.charFormat().fontWeight() >= QFont::Bold);
    }

    // The ribbon's colour menu colours the selected words, and its indent button moves the line.
    void ribbonColourAndIndent()
    {
        QVERIFY(signIn());
        QVERIFY(openNewMessage());
        kit::richtext::RichTextEdit *body = composeWindow()->body();
        QVERIFY(J::click(body));
        J::type(QStringLiteral("warm"));
        J::press(Qt::Key_Home, Qt::ShiftModifier);
        QVERIFY(
            J::pickFromButtonMenu(QStringLiteral("toolbarColor"), QStringLiteral("toolbarColor-#e60000")));
        QTextCursor cursor(body->textDocument());
        cursor.setPosition(2);
        QCOMPARE(cursor.charFormat().foreground().color(), QColor(QStringLiteral("#e60000")));

        QVERIFY(J::click(QStringLiteral("toolbarIndent")));
        QCOMPARE(J::focusWidget(), body);
        const auto line = kit::richtext::RichTextFormats::lineAttributes(
            body->textDocument()->firstBlock().blockFormat());
        QVERIFY(std::any_of(line.entries().cbegin(), line.entries().cend(), [](const auto &entry) {
            return entry.first == QLatin1String("indent") && entry.second.toInt() == 1;
        }));
    }

    // The size menu of the Message tab: "Large" picked with the mouse on a selection, "Normal"
    // then takes the size away again.
    void ribbonTextSize()
    {
        QVERIFY(signIn());
        QVERIFY(openNewMessage());
        kit::richtext::RichTextEdit *body = composeWindow()->body();
        QVERIFY(J::click(body));
        J::type(QStringLiteral("loud"));
        J::press(Qt::Key_Home, Qt::ShiftModifier);
        const auto pick = [](const QString &entry) {
            return J::pickFromButtonMenu(QStringLiteral("toolbarSize"), entry);
        };
        const auto sizeAt = [body](int position) {
            QTextCursor cursor(body->textDocument());
            cursor.setPosition(position);
            return kit::richtext::RichTextFormats::inlineAttributes(cursor.charFormat())
                .value(QStringLiteral("size"));
        };
        QVERIFY(pick(QStringLiteral("toolbarSize-large")));
        QCOMPARE(sizeAt(2), QJsonValue(QStringLiteral("large")));
        QCOMPARE(J::focusWidget(), body);
        J::press(Qt::Key_End);
        J::press(Qt::Key_Home, Qt::ShiftModifier);
        QVERIFY(pick(QStringLiteral("toolbarSize-none")));
        QVERIFY(sizeAt(2).isNull() || sizeAt(2).isUndefined());
    }

    // Sizes, colours and typefaces picked by mouse with nothing selected apply to what is typed
    // next, and the sent HTML carries them on that text.
    void pickedStylesReachTheSentMessage_data()
    {
        QTest::addColumn<QStringList>("entries"); // "button/entry"
        QTest::addColumn<QStringList>("styles");
        QTest::newRow("huge and blue")
            << QStringList{QStringLiteral("toolbarSize/toolbarSize-huge"),
                           QStringLiteral("toolbarColor/toolbarColor-#0066cc")}
            << QStringList{QStringLiteral("font-size: 2.5em"), QStringLiteral("color:#0066cc")};
        QTest::newRow("small serif on yellow")
            << QStringList{QStringLiteral("toolbarSize/toolbarSize-small"),
                           QStringLiteral("toolbarBackground/toolbarBackground-#ffff00"),
                           QStringLiteral("toolbarFont/toolbarFont-serif")}
            << QStringList{QStringLiteral("font-size: 0.75em"), QStringLiteral("background-color:#ffff00"),
                           QStringLiteral("font-family: Georgia, Times New Roman, serif")};
    }

    void pickedStylesReachTheSentMessage()
    {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, styles);
        QVERIFY(signIn());
        QVERIFY(openNewMessage());
        QVERIFY(addressToSelf());
        kit::richtext::RichTextEdit *body = composeWindow()->body();
        QVERIFY(J::click(body));
        J::type(QStringLiteral("plain "));
        for (const QString &entry : entries)
            QVERIFY2(pickFromToolbarMenu(entry.section(QLatin1Char('/'), 0, 0),
                                         entry.section(QLatin1Char('/'), 1)),
                     qPrintable(entry));
        QCOMPARE(J::focusWidget(), body);
        J::type(QStringLiteral("styled"));
        J::press(Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(J::waitFor([this] { return !matching(journey->server().requests(), isSend).isEmpty(); }));
        // The HTML travels inside JSON: its quotes come escaped.
        const QString sent = QString::fromUtf8(matching(journey->server().requests(), isSend).first().body)
                                 .replace(QStringLiteral("\\\""), QStringLiteral("\""));
        const QRegularExpression span(QStringLiteral("<span style=\"([^\"]*)\">styled</span>"));
        const QRegularExpressionMatch found = span.match(sent);
        QVERIFY2(found.hasMatch(), qPrintable(sent));
        for (const QString &style : styles)
            QVERIFY2(found.captured(1).contains(style), qPrintable(found.captured(1)));
        // What was typed before stays as it was.
        QVERIFY2(!sent.contains(QRegularExpression(QStringLiteral("<span[^>]*>plain"))), qPrintable(sent));
    }
};

RZ_TEST_CLASS(ComposeFormattingJourneyTest)
#include "compose_formatting_journey_test.moc"
