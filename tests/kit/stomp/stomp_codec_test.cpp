// The STOMP 1.2 frame codec: writing, reading from a stream, escaping, heart-beats and
// refusals of input that is not STOMP.
#include "kit/stomp/stomp_codec.h"
#include "kit/stomp/stomp_decoder.h"
#include "support/test_group.h"

#include <QtTest>

using kit::StompCodec;
using kit::StompDecoder;
using kit::StompFrame;

using Chunks = QList<QByteArray>;

// The bytes of a literal, embedded NULs included (without the terminating one).
template<size_t N>
QByteArray raw(const char (&text)[N])
{
    // N counts the terminating NUL the compiler adds, so N - 1 drops that one and keeps those
    // written out. raw("a\0b") has N = 4 and gives 3 bytes, where a conversion that stops at the
    // first NUL would give 1.
    return QByteArray(text, N - 1);
}
// Lets QTest carry a StompFrame as a column value and fetch it back.
Q_DECLARE_METATYPE(StompFrame)

class StompCodecTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void encodes_data();
    void encodes();
    void decodes_data();
    void decodes();
    void refusesInput_data();
    void refusesInput();
    void roundTrip();
    void refusesEndlessFrame();
};

void StompCodecTest::encodes_data()
{
    QTest::addColumn<StompFrame>("frame");
    QTest::addColumn<QByteArray>("wire");

    // CONNECT headers go out unescaped, so the colon in the host value stays a colon; in the next
    // row, a SUBSCRIBE, it is written as \c.
    QTest::newRow("connect keeps header text as is")
        << StompFrame{QStringLiteral("CONNECT"),
                      {{QStringLiteral("host"), QStringLiteral("127.0.0.1:80")},
                       {QStringLiteral("heart-beat"), QStringLiteral("15000,15000")}},
                      {}}
        << raw("CONNECT\nhost:127.0.0.1:80\nheart-beat:15000,15000\n\n\0");
    // One value holds the four characters that need an escape: colon, backslash, line feed and
    // carriage return.
    QTest::newRow("subscribe escapes values")
        << StompFrame{QStringLiteral("SUBSCRIBE"),
                      {{QStringLiteral("id"), QStringLiteral("a:b\\c\nd\re")}},
                      {}}
        << raw("SUBSCRIBE\nid:a\\cb\\\\c\\nd\\re\n\n\0");
    // The length counts bytes, not letters: "h" is one and "é" two, hence 3. The frames above have
    // no body and get no such header.
    QTest::newRow("body gets a content-length")
        << StompFrame{QStringLiteral("SEND"),
                      {{QStringLiteral("destination"), QStringLiteral("/q")}},
                      "h\xc3\xa9"}
        << raw("SEND\ndestination:/q\ncontent-length:3\n\nh\xc3\xa9\0");
    // The encoder must not add a second content-length beside the caller's own.
    QTest::newRow("a given content-length is kept")
        << StompFrame{QStringLiteral("SEND"), {{QStringLiteral("content-length"), QStringLiteral("2")}}, "ab"}
        << raw("SEND\ncontent-length:2\n\nab\0");
}

void StompCodecTest::encodes()
{
    QFETCH(StompFrame, frame);
    QFETCH(QByteArray, wire);
    QCOMPARE(StompCodec::encode(frame), wire);
}

void StompCodecTest::decodes_data()
{
    QTest::addColumn<Chunks>("chunks");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<int>("heartBeats");
    QTest::addColumn<QString>("header");  // name of a header to check in the last frame
    QTest::addColumn<QString>("value");   // its expected value
    QTest::addColumn<QByteArray>("body"); // body of the last frame

    // The last byte of this frame is its closing NUL; several rows below reuse, cut up or shorten
    // it.
    const QByteArray message = raw(
        "MESSAGE\ndestination:/user/queue/mail\nsubscription:sub-0\n\n{\"a\":1}\0");
    QTest::newRow("one frame") << Chunks{message} << QStringList{QStringLiteral("MESSAGE")} << 0
                               << "subscription"
                               << "sub-0" << QByteArray("{\"a\":1}");
    QTest::newRow("CRLF lines") << Chunks{raw("MESSAGE\r\nsubscription:sub-1\r\n\r\nbody\0")}
                                << QStringList{QStringLiteral("MESSAGE")} << 0 << "subscription"
                                << "sub-1" << QByteArray("body");
    // The four beats are the line feed in front, the CR LF and the LF between the frames, and the
    // LF after the second NUL. A CR LF pair counts once.
    QTest::newRow("two frames and heart-beats in one message")
        << Chunks{QByteArray("\n") + message + QByteArray("\r\n\n") + raw("RECEIPT\nreceipt-id:7\n\n\0\n")}
        << QStringList{QStringLiteral("MESSAGE"), QStringLiteral("RECEIPT")} << 4 << "receipt-id"
        << "7" << QByteArray();
    // The cuts fall at bytes 5, 35 and 55: inside the command, before the last letter of the
    // destination, and just before the line feed that ends the subscription line.
    QTest::newRow("split across chunks")
        << Chunks{message.left(5), message.mid(5, 30), message.mid(35, 20), message.mid(55)}
        << QStringList{QStringLiteral("MESSAGE")} << 0 << "destination"
        << "/user/queue/mail" << QByteArray("{\"a\":1}");
    // With a content-length the body is taken by count, so the NUL in the middle is data and only
    // the one after the third byte ends the frame.
    QTest::newRow("content-length body holding a NUL")
        << Chunks{raw("MESSAGE\ncontent-length:3\n\na\0b\0")} << QStringList{QStringLiteral("MESSAGE")} << 0
        << "content-length"
        << "3" << raw("a\0b");
    // The last two chunks are one CR LF split in two, so four chunks make three beats. The decoder
    // has to remember a CR across calls.
    QTest::newRow("heart-beats only") << Chunks{"\n", "\r\n", "\r", "\n"} << QStringList{} << 3 << ""
                                      << "" << QByteArray();
    // Names are unescaped as well as values: x\cy is looked up as "x:y".
    QTest::newRow("escaped header") << Chunks{raw("MESSAGE\nx\\cy:a\\cb\\\\c\\nd\n\n\0")}
                                    << QStringList{QStringLiteral("MESSAGE")} << 0 << "x:y"
                                    << "a:b\\c\nd" << QByteArray();
    // The \c stays two characters here, the reading side of the CONNECT rule.
    QTest::newRow("CONNECTED headers are not unescaped")
        << Chunks{raw("CONNECTED\nserver:a\\cb\nversion:1.2\n\n\0")}
        << QStringList{QStringLiteral("CONNECTED")} << 0 << "server"
        << "a\\cb" << QByteArray();
    QTest::newRow("repeated header: the first wins")
        << Chunks{raw("MESSAGE\neventType:first\neventType:second\n\n\0")}
        << QStringList{QStringLiteral("MESSAGE")} << 0 << "eventType"
        << "first" << QByteArray();
    // The line is split at its first colon; later ones belong to the value.
    QTest::newRow("colon in a value")
        << Chunks{raw("ERROR\nmessage:a:b\n\n\0")} << QStringList{QStringLiteral("ERROR")} << 0 << "message"
        << "a:b" << QByteArray();
    // Only the closing NUL is missing. That is not an error: the decoder reports no frame and
    // waits for more.
    QTest::newRow("incomplete frame waits")
        << Chunks{message.left(message.size() - 1)} << QStringList{} << 0 << ""
        << "" << QByteArray();
}

void StompCodecTest::decodes()
{
    QFETCH(Chunks, chunks);
    QFETCH(QStringList, commands);
    QFETCH(int, heartBeats);
    QFETCH(QString, header);
    QFETCH(QString, value);
    QFETCH(QByteArray, body);

    // One decoder takes the chunks of a row in order, since it holds the unfinished part between
    // calls.
    StompDecoder decoder;
    QList<StompFrame> frames;
    int beats = 0;
    for (const QByteArray &chunk : chunks) {
        const StompDecoder::Result result = decoder.feed(chunk);
        QCOMPARE(result.error, QString());
        frames += result.frames;
        beats += result.heartBeats;
    }
    QStringList seen;
    for (const StompFrame &f : frames)
        seen << f.command;
    QCOMPARE(seen, commands);
    QCOMPARE(beats, heartBeats);
    // Rows without a frame stop here. There is no last frame to look at, and the incomplete one
    // still has bytes waiting, so the empty-buffer check below would not hold for it.
    if (frames.isEmpty())
        return;
    if (!header.isEmpty())
        QCOMPARE(frames.last().header(header), std::optional<QString>(value));
    QCOMPARE(frames.last().body, body);
    // After complete input nothing may remain, not even the line ends that followed the last
    // frame.
    QCOMPARE(decoder.buffered(), 0);
}

void StompCodecTest::refusesInput_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown escape") << raw("MESSAGE\na:b\\tc\n\n\0") << "bad header escape";
    // The backslash is the last character of the header line, so there is nothing left to pair it
    // with.
    QTest::newRow("trailing backslash") << raw("MESSAGE\na:bc\\\n\n\0") << "bad header escape";
    QTest::newRow("header without colon") << raw("MESSAGE\nnocolon\n\n\0") << "bad header line";
    QTest::newRow("header with empty name") << raw("MESSAGE\n:v\n\n\0") << "bad header line";
    QTest::newRow("content-length not a number")
        << raw("MESSAGE\ncontent-length:x\n\n\0") << "bad content-length";
    QTest::newRow("negative content-length")
        << raw("MESSAGE\ncontent-length:-1\n\n\0") << "bad content-length";
    // After the one announced byte the decoder expects the closing NUL and finds "b" instead.
    QTest::newRow("body longer than content-length")
        << raw("MESSAGE\ncontent-length:1\n\nab\0") << "body longer than its content-length";
}

void StompCodecTest::refusesInput()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, error);
    StompDecoder decoder;
    StompDecoder::Result result = decoder.feed(input);
    QCOMPARE(result.error, error);
    QVERIFY(result.frames.isEmpty());
    // The refused bytes are dropped, so they cannot be read as the start of what comes next.
    QCOMPARE(decoder.buffered(), 0);
    // The decoder reads the next frame normally.
    result = decoder.feed(raw("RECEIPT\nreceipt-id:1\n\n\0"));
    QCOMPARE(result.error, QString());
    QCOMPARE(result.frames.size(), 1);
}

void StompCodecTest::roundTrip()
{
    // The subject holds a colon, a backslash and a line feed, so it comes back equal only if
    // writing and reading agree on the escapes.
    StompFrame frame{QStringLiteral("MESSAGE"),
                     {{QStringLiteral("destination"), QStringLiteral("/user/queue/mail")},
                      {QStringLiteral("subject"), QStringLiteral("Re: a\\b\nc")}},
                     QByteArray("{\"subject\":\"R\xc3\xa9union\"}")};
    StompDecoder decoder;
    const StompDecoder::Result result = decoder.feed(StompCodec::encode(frame) + StompCodec::heartBeat());
    QCOMPARE(result.frames.size(), 1);
    QCOMPARE(result.heartBeats, 1);
    // The encoder puts content-length after the given headers, so the expected frame gets it last
    // too. The body is 22 bytes, "é" counting as two.
    frame.addHeader(QStringLiteral("content-length"), QString::number(frame.body.size()));
    QCOMPARE(result.frames.first(), frame);
}

void StompCodecTest::refusesEndlessFrame()
{
    StompDecoder decoder;
    // The headers are complete but there is no content-length and no NUL, so the body could go on
    // for ever.
    QByteArray chunk = QByteArray("MESSAGE\n\n") + QByteArray(1024 * 1024, 'x');
    StompDecoder::Result result;
    // Feeds 1 MiB at a time and stops at the first error. The nine rounds bound the loop, so a
    // decoder that accepted everything would fail the check below instead of running on.
    for (int i = 0; i < 9 && result.error.isEmpty(); ++i) {
        result = decoder.feed(chunk);
        chunk = QByteArray(1024 * 1024, 'x');
    }
    QCOMPARE(result.error, QStringLiteral("frame too large"));
    // Refusing the frame must also let go of the megabytes gathered so far.
    QCOMPARE(decoder.buffered(), 0);
}

RZ_TEST_CLASS(StompCodecTest)
#include "stomp_codec_test.moc"
