// Reading drive JSON, the document family and media tests, and the French size text.
#include "features/files/domain/drive_models.h"
#include "kit/json/json_type_error.h"
#include "support/test_group.h"

#include <QJsonDocument>
#include <QtTest>

// QTest pairs each _data slot with the slot of the same name, so the two must be renamed together.
// The bodies are defined further down, after the json helper that some of them use.
class DriveModelsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsAnItem();
    void refusesWrongTypes_data();
    void refusesWrongTypes();
    void readsDates_data();
    void readsDates();
    void sharedEntryWithoutItem();
    void folderTest_data();
    void folderTest();
    void family_data();
    void family();
    void isMedia_data();
    void isMedia();
    void formatTaille_data();
    void formatTaille();
};

namespace {

// Malformed text, or JSON that is not an object, gives an empty object without any error. A typo
// in a literal therefore shows up as missing fields.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace

void DriveModelsTest::readsAnItem()
{
    // The id alone is enough for an item. An absent name gets a French placeholder and an absent
    // type becomes FILE, while dates and parent ids stay unset.
    const DriveItem bare = DriveItem::fromJson(json(R"({"id":"i1"})"));
    QCOMPARE(bare.name.rawForWire(), QStringLiteral("(sans nom)"));
    QCOMPARE(bare.type, QStringLiteral("FILE"));
    QCOMPARE(bare.size, 0);
    QVERIFY(!bare.shared);
    QVERIFY(!bare.updatedAt && !bare.createdAt && !bare.driveId && !bare.parentId);

    // An empty name stays empty; a fraction is cut, a null size is 0.
    QCOMPARE(DriveItem::fromJson(json(R"({"id":"i1","name":""})")).name.rawForWire(), QString());
    QCOMPARE(DriveItem::fromJson(json(R"({"id":"i1","size":12.9})")).size, 12);
    QCOMPARE(DriveItem::fromJson(json(R"({"id":"i1","size":null})")).size, 0);

    const Drive drive = Drive::fromJson(json(R"({"id":"d1","type":"TEAM","quotaBytes":5})"));
    // A missing root item is an empty string, not an error, whereas the drive's type is optional.
    QCOMPARE(drive.rootItemId, QString());
    QCOMPARE(drive.type, std::optional<QString>(QStringLiteral("TEAM")));
}

// Every row spoils one field. The id must be present and be text; the name, size and shared flag
// may be absent but not of another type, so "12" is not converted to a number.
void DriveModelsTest::refusesWrongTypes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("no id") << QByteArray(R"({"name":"a"})");
    QTest::newRow("number id") << QByteArray(R"({"id":3})");
    QTest::newRow("number name") << QByteArray(R"({"id":"a","name":3})");
    QTest::newRow("text size") << QByteArray(R"({"id":"a","size":"12"})");
    QTest::newRow("text shared") << QByteArray(R"({"id":"a","shared":"true"})");
}

void DriveModelsTest::refusesWrongTypes()
{
    QFETCH(QByteArray, text);
    // Only a JsonTypeError passes: another exception type, or none, fails the row.
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, DriveItem::fromJson(QJsonDocument::fromJson(text).object()));
}

void DriveModelsTest::readsDates_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QDateTime>("expected");
    QTest::newRow("utc instant") << QByteArray(R"({"id":"a","updatedAt":"2025-03-05T08:07:00Z"})")
                                 << QDateTime(QDate(2025, 3, 5), QTime(8, 7), Qt::UTC);
    // Dates are more lenient than the other fields: text that is not a date, or a number, leaves
    // the field unset and the item is still read.
    QTest::newRow("not a date") << QByteArray(R"({"id":"a","updatedAt":"hier"})") << QDateTime();
    QTest::newRow("a number") << QByteArray(R"({"id":"a","updatedAt":1700000000})") << QDateTime();
}

void DriveModelsTest::readsDates()
{
    QFETCH(QByteArray, text);
    QFETCH(QDateTime, expected);
    const DriveItem item = DriveItem::fromJson(QJsonDocument::fromJson(text).object());
    // An invalid date in the table stands for "no date expected". Returning here keeps the lines
    // below from dereferencing an empty optional.
    if (!expected.isValid()) {
        QVERIFY(!item.updatedAt);
        return;
    }
    QVERIFY(item.updatedAt);
    QCOMPARE(*item.updatedAt, expected); // the same instant
    // Comparing instants ignores the offset, so this checks separately that the date was converted
    // to local time.
    QCOMPARE(item.updatedAt->offsetFromUtc(), expected.toLocalTime().offsetFromUtc());
    // 08:07 UTC reads 09:07 only where local time is one hour ahead on 5 March, so this line
    // depends on the time zone the test runs in.
    QCOMPARE(item.updatedAt->time(), QTime(9, 7)); // Paris in March
}

void DriveModelsTest::sharedEntryWithoutItem()
{
    // An entry without its item is accepted, although DriveItem::fromJson refuses an object with
    // no id. The name is then empty instead of "(sans nom)", and the unreadable sharedAt is left
    // unset.
    const SharedItem entry = SharedItem::fromJson(json(R"({"sharedByUserId":"u1","sharedAt":"x"})"));
    QCOMPARE(entry.item.id, QString());
    QCOMPARE(entry.item.name.rawForWire(), QString());
    QCOMPARE(entry.item.type, QStringLiteral("FILE"));
    QCOMPARE(entry.sharedByUserId, std::optional<QString>(QStringLiteral("u1")));
    QVERIFY(!entry.sharedAt);
}

void DriveModelsTest::folderTest_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("folder");
    QTest::newRow("upper") << QStringLiteral("FOLDER") << true;
    QTest::newRow("lower") << QStringLiteral("folder") << true;
    // Case is ignored but blanks are not trimmed, so this type counts as a file.
    QTest::newRow("trailing blank") << QStringLiteral("folder ") << false;
    QTest::newRow("file") << QStringLiteral("FILE") << false;
}

void DriveModelsTest::folderTest()
{
    QFETCH(QString, type);
    QFETCH(bool, folder);
    DriveItem item;
    item.type = type;
    QCOMPARE(item.isFolder(), folder);
}

void DriveModelsTest::family_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mime");
    QTest::addColumn<QString>("family");
    // The order of the tests decides when name and MIME type disagree: PDF is tried before Word,
    // so the MIME type wins over .docx here.
    QTest::newRow("pdf mime before docx name")
        << QStringLiteral("a.docx") << QStringLiteral("application/pdf") << QStringLiteral("PDF");
    // Word comes before Excel, so the .doc suffix wins over the spreadsheet MIME type.
    QTest::newRow("doc name before spreadsheet mime")
        << QStringLiteral("a.doc") << QStringLiteral("x-spreadsheet") << QStringLiteral("Word");
    // This MIME type is not recognised on its own, and the name has no suffix to help.
    QTest::newRow("excel mime without suffix")
        << QStringLiteral("tableau") << QStringLiteral("application/vnd.ms-excel")
        << QStringLiteral("Autres");
    QTest::newRow("upper-case pdf name")
        << QStringLiteral("RAPPORT.PDF") << QString() << QStringLiteral("PDF");
    QTest::newRow("name exactly .doc") << QStringLiteral(".doc") << QString() << QStringLiteral("Word");
    // The dot is part of the suffix: ".doc" alone matches, "doc" does not.
    QTest::newRow("three letters doc") << QStringLiteral("doc") << QString() << QStringLiteral("Autres");
    QTest::newRow("upper-case xlsx") << QStringLiteral("VENTES.XLSX") << QString() << QStringLiteral("Excel");
    // The MIME type is cut short of its usual ending, so a match on part of it has to be enough.
    QTest::newRow("wordprocessing mime")
        << QStringLiteral("x")
        << QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml")
        << QStringLiteral("Word");
    QTest::newRow("pptx") << QStringLiteral("deck.pptx") << QString() << QStringLiteral("PowerPoint");
    QTest::newRow("presentation mime")
        << QStringLiteral("deck") << QStringLiteral("x-presentation") << QStringLiteral("PowerPoint");
    QTest::newRow("plain text") << QStringLiteral("notes.txt") << QStringLiteral("text/plain")
                                << QStringLiteral("Autres");
    // Drawn with its override, the name ends in "exe.pdf"; the file it names is no PDF.
    QTest::newRow("override drawing a pdf suffix")
        << QStringLiteral("invoice\u202Efdp.exe") << QString() << QStringLiteral("Autres");
}

void DriveModelsTest::family()
{
    QFETCH(QString, name);
    QFETCH(QString, mime);
    QFETCH(QString, family);
    DriveItem item;
    item.name = kit::OutsideText(name);
    // An empty column leaves the MIME type unset, so those rows test an absent type and not an
    // empty one.
    if (!mime.isEmpty())
        item.mimeType = mime;
    QCOMPARE(item.family(), family);
}

void DriveModelsTest::isMedia_data()
{
    QTest::addColumn<QString>("mime");
    QTest::addColumn<bool>("media");
    QTest::newRow("upper-case image") << QStringLiteral("IMAGE/PNG") << true;
    QTest::newRow("video") << QStringLiteral("video/mp4") << true;
    // Audio is not media here; images and videos are, whatever the case of the MIME type.
    QTest::newRow("audio") << QStringLiteral("audio/mpeg") << false;
    QTest::newRow("absent") << QString() << false;
}

void DriveModelsTest::isMedia()
{
    QFETCH(QString, mime);
    QFETCH(bool, media);
    DriveItem item;
    if (!mime.isEmpty())
        item.mimeType = mime;
    QCOMPARE(item.isMedia(), media);
}

void DriveModelsTest::formatTaille_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    // Zero and negative sizes show a dash instead of a number.
    QTest::newRow("zero") << qint64(0) << QStringLiteral("—");
    QTest::newRow("negative") << qint64(-5) << QStringLiteral("—");
    // Bytes are written without a decimal; from 1024 up, one decimal follows a comma.
    QTest::newRow("one byte") << qint64(1) << QStringLiteral("1 o");
    QTest::newRow("1023") << qint64(1023) << QStringLiteral("1023 o");
    QTest::newRow("1024") << qint64(1024) << QStringLiteral("1,0 Ko");
    // 1280 / 1024 is exactly 1.25, a true tie: it must go up to 1,3, where rounding to even would
    // give 1,2.
    QTest::newRow("half up") << qint64(1280) << QStringLiteral("1,3 Ko");
    QTest::newRow("1536") << qint64(1536) << QStringLiteral("1,5 Ko");
    // 1048575 is one byte short of a Mo, so the unit stays Ko. The value 1023.999 is rounded
    // afterwards and shows as 1024,0 Ko, not 1,0 Mo.
    QTest::newRow("unit before rounding") << qint64(1048575) << QStringLiteral("1024,0 Ko");
    QTest::newRow("one Mo") << qint64(1048576) << QStringLiteral("1,0 Mo");
    QTest::newRow("5.3 Go") << qint64(5.3 * 1024 * 1024 * 1024) << QStringLiteral("5,3 Go");
    // The parentheses keep the shift apart from the row's own << operator. 2^50 bytes are 1024 To,
    // and with no larger unit the number simply grows.
    QTest::newRow("no unit past To") << (qint64(1) << 50) << QStringLiteral("1024,0 To");
}

void DriveModelsTest::formatTaille()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    // The leading :: is required: inside the class, the slot of the same name hides the free
    // function.
    QCOMPARE(::formatTaille(bytes), text);
}

RZ_TEST_CLASS(DriveModelsTest)
#include "drive_models_test.moc"
