// Drive files as links in a message: the link a file gives, its insertion into the editor, and
// the drive app's dialog content walked through its tabs and folders.
#include "features/apps/presentation/file_link.h"
#include "features/apps/presentation/files_insert_extension.h"
#include "features/files/data/files_repository.h"
#include "kit/richtext/editor/rich_text_edit.h"
#include "l10n/l10n.h"
#include "localsuite/drive_routes.h"
#include "support/api_client_for.h"
#include "support/hang_guard.h"
#include "support/rich_text_fixtures.h"
#include "support/table_editor_texts.h"
#include "support/test_group.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTabBar>
#include <QtTest>

// Follows a drive file on its way into a message: FileLink::pour() turns the item into a name and
// an address, insertFileLink() puts that link into the editor, and FilesInsertExtension lets the
// user find and click the file. The first two are tested with rows of data and need no server. The
// walk runs against a local suite with two added items and checks the link handed to the pick
// callback. Its steps build on each other, as each tab change or click sets up the list for the
// next one.
class FileLinkTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pour_data();
    void pour();
    void insertsAtTheCursorOrBeforeTheEnd_data();
    void insertsAtTheCursorOrBeforeTheEnd();
    void walksTheDriveAndPicks();
};

namespace {

const QString kHub = QStringLiteral("https://hub.example");

// An item with a fixed name; drive and parent are optional because a link can't be made without
// them.
DriveItem item(const QString &id, std::optional<QString> drive, std::optional<QString> parent)
{
    DriveItem i;
    i.id = id;
    i.name = kit::OutsideText(QStringLiteral("Budget.xlsx"));
    i.driveId = std::move(drive);
    i.parentId = std::move(parent);
    return i;
}

} // namespace

void FileLinkTest::pour_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("drive");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("url"); // empty: no link
    // In the query a blank becomes a plus: \"a b\" gives item=a+b.
    QTest::newRow("blank in the item id")
        << QStringLiteral("a b") << QStringLiteral("d1") << QStringLiteral("p1")
        << kHub + QStringLiteral("/drive/d1/folder/p1?item=a+b");
    // Ids are encoded so they can't change the shape of the address: the slash in \"d/1\" would
    // add a path segment, the question mark in \"p?1\" would start the query, and a bare plus in
    // the item id would read as a blank.
    QTest::newRow("plus and slash encoded")
        << QStringLiteral("a+b/c") << QStringLiteral("d/1") << QStringLiteral("p?1")
        << kHub + QStringLiteral("/drive/d%2F1/folder/p%3F1?item=a%2Bb%2Fc");
    // The address names both the drive and the parent folder, so lacking either one means no link
    // at all.
    QTest::newRow("no parent") << QStringLiteral("x") << QStringLiteral("d1") << QString() << QString();
    QTest::newRow("no drive") << QStringLiteral("x") << QString() << QStringLiteral("p1") << QString();
}

void FileLinkTest::pour()
{
    QFETCH(QString, id);
    QFETCH(QString, drive);
    QFETCH(QString, parent);
    QFETCH(QString, url);
    // An empty column stands for a missing value. The base is passed with a trailing slash while
    // the expected addresses have one slash there, so the two must not add up.
    const auto link = FileLink::pour(item(id, drive.isEmpty() ? std::nullopt : std::optional(drive),
                                          parent.isEmpty() ? std::nullopt : std::optional(parent)),
                                     kHub + QStringLiteral("/"));
    QCOMPARE(link.has_value(), !url.isEmpty());
    if (link) {
        QCOMPARE(link->url, url);
        QCOMPARE(link->name.rawForWire(), QStringLiteral("Budget.xlsx"));
    }
}

void FileLinkTest::insertsAtTheCursorOrBeforeTheEnd_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("cursor"); // -1: no selection
    QTest::addColumn<QByteArray>("expected");
    // \"Voir \" is five units long, so without a selection the link goes in at offset 5, ahead of
    // the closing line break.
    QTest::newRow("no cursor: before the final break")
        << "Doc" << -1
        << j("[{'insert':'Voir '},{'insert':'Doc','attributes':{'link':'https://h/x'}},{'insert':'\\n'}]");
    // Offset 2 splits the text into \"Vo\" and \"ir \", and both halves stay free of the link
    // attribute.
    QTest::newRow("cursor inside")
        << "Doc" << 2
        << j("[{'insert':'Vo'},{'insert':'Doc','attributes':{'link':'https://h/x'}},{'insert':'ir \\n'}]");
    // An override would also reverse what is typed after the name.
    QTest::newRow("bidirectional controls left out")
        << "\u202EDoc\u202C" << -1
        << j("[{'insert':'Voir '},{'insert':'Doc','attributes':{'link':'https://h/x'}},{'insert':'\\n'}]");
    // A line break would split the link over two lines of the mail.
    QTest::newRow("line break as a space")
        << "D\r\nc" << -1
        << j("[{'insert':'Voir '},{'insert':'D c','attributes':{'link':'https://h/x'}},{'insert':'\\n'}]");
}

void FileLinkTest::insertsAtTheCursorOrBeforeTheEnd()
{
    QFETCH(QString, name);
    QFETCH(int, cursor);
    QFETCH(QByteArray, expected);
    QWidget window;
    auto *edit = new kit::richtext::RichTextEdit({QStringLiteral("External image"), tableTexts()}, &window);
    edit->setRichDocument(doc("[{'insert':'Voir \\n'}]"));
    // Rows with -1 leave the new editor without a selection, which is the case that falls back to
    // the end.
    if (cursor >= 0)
        edit->setSelection({cursor, cursor});
    insertFileLink(*edit, FileLink{kit::OutsideText(name), QStringLiteral("https://h/x")});
    // The expected JSON goes through Delta as well, so quoting and spacing of the test text don't
    // matter.
    QCOMPARE(edit->document().delta().toJson(), kit::richtext::Delta::fromJson(expected)->toJson());
    // Every row inserts three units once cleaned (\"Doc\" or \"D c\"), so the caret ends at 2 + 3
    // = 5 for the cursor row and at 5 + 3 = 8 for the others.
    const qsizetype after = (cursor >= 0 ? cursor : 5) + 3;
    QCOMPARE(edit->selection().baseOffset, after);
    QCOMPARE(edit->selection().extentOffset, after);
}

void FileLinkTest::walksTheDriveAndPicks()
{
    LocalSuiteFixture suite;
    // The first drive is the team drive: a folder there holding a file whose id has a blank,
    // and one without a parent.
    localsuite::addDriveItem(suite.server(), {.id = QStringLiteral("f-dossier"),
                                              .driveId = QStringLiteral("drv-team"),
                                              .name = QStringLiteral("Dossier"),
                                              .type = QStringLiteral("FOLDER"),
                                              .parentId = QStringLiteral("itm-team-root"),
                                              .updatedAt = QDateTime::currentDateTimeUtc()});
    localsuite::addDriveItem(suite.server(), {.id = QStringLiteral("a b"),
                                              .driveId = QStringLiteral("drv-team"),
                                              .name = QStringLiteral("Note.txt"),
                                              .parentId = QStringLiteral("f-dossier"),
                                              .size = 2048,
                                              .updatedAt = QDateTime::currentDateTimeUtc()});
    auto repository = std::make_shared<FilesRepository>(apiClientFor(suite));
    // Declared before the window, so it outlives the extension whose callback writes to it by
    // reference.
    std::optional<FileLink> picked;
    QWidget window;
    window.resize(340, 480);
    auto *layout = new QVBoxLayout(&window);
    auto *extension = new FilesInsertExtension(
        repository, [&picked](FileLink l) { picked = l; }, &window);
    layout->addWidget(extension);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Recent files: never folders.
    QTRY_VERIFY(extension->list()->isVisible() && extension->list()->model()->rowCount() > 0);
    // An empty rectangle means that the item has no row in the list.
    QVERIFY(extension->itemRect(QStringLiteral("itm-projets")).isEmpty());
    auto *search = extension->findChild<QLineEdit *>(QStringLiteral("filesInsertSearch"));
    QTest::keyClicks(search, QStringLiteral("dossier"));
    // A folder called Dossier does exist in the drive, but this tab lists no folders, so the
    // search comes up empty.
    QTRY_VERIFY(extension->findChild<QLabel *>(QStringLiteral("filesInsertEmpty")));
    QCOMPARE(extension->findChild<QLabel *>(QStringLiteral("filesInsertEmpty"))->text(),
             L10n().current().filesInsertAucunCorrespond());
    search->clear();
    // My files: the first drive's root, then into the folder.
    extension->tabs()->setCurrentIndex(1);
    // Retried until the row is there, since the listing comes from the server and the click below
    // needs a real rectangle to aim at.
    QTRY_VERIFY(!extension->itemRect(QStringLiteral("f-dossier")).isEmpty());
    QCOMPARE(extension->breadcrumb().size(), 1);
    QCOMPARE(extension->breadcrumb().first().driveId, QStringLiteral("drv-team"));
    // Item views take mouse events on their viewport, so the click goes there and not to the list
    // itself.
    QTest::mouseClick(extension->list()->viewport(), Qt::LeftButton, {},
                      extension->itemRect(QStringLiteral("f-dossier")).center());
    QTRY_VERIFY(!extension->itemRect(QStringLiteral("a b")).isEmpty());
    // Two steps now: the drive's root and the folder just opened.
    QCOMPARE(extension->breadcrumb().size(), 2);
    QVERIFY(extension->findChild<QWidget *>(QStringLiteral("filesInsertUp"))->isVisible());
    QTest::mouseClick(extension->list()->viewport(), Qt::LeftButton, {},
                      extension->itemRect(QStringLiteral("a b")).center());
    // Checked without waiting: the callback has to run within the click itself.
    QVERIFY(picked);
    // The link is made of the drive, the folder the file lies in and its id with the blank as a
    // plus. Only the end is compared, which leaves the server's base address out.
    QVERIFY(picked->url.endsWith(QStringLiteral("/drive/drv-team/folder/f-dossier?item=a+b")));
    QCOMPARE(picked->name.rawForWire(), QStringLiteral("Note.txt"));
    // Up again: the root, and no way further up.
    QTest::mouseClick(extension->findChild<QWidget *>(QStringLiteral("filesInsertUp")), Qt::LeftButton);
    QTRY_VERIFY(!extension->itemRect(QStringLiteral("f-dossier")).isEmpty());
    // The button exists all the time and is hidden at the root, so visibility is what has to be
    // checked.
    QVERIFY(!extension->findChild<QWidget *>(QStringLiteral("filesInsertUp"))->isVisible());
}

RZ_TEST_CLASS(FileLinkTest)
#include "file_link_test.moc"
