// Folder labels and icons, and the order of the folder pane's rows.
#include "features/account/presentation/folder_label.h"
#include "features/account/presentation/folder_tree.h"
#include "l10n/app_l10n_lookup.h"
#include "support/test_group.h"

#include <QtTest>

namespace {

// Sets only the fields the label and tree tests vary. An empty parent leaves parentId untouched,
// so the folder starts as a root.
Folder treeFolder(const QString &id, const QString &type, const QString &name, const QString &parent = {},
                  int position = 0)
{
    Folder f;
    f.id = id;
    f.type = type;
    f.name = kit::OutsideText(name);
    if (!parent.isEmpty())
        f.parentId = parent;
    f.position = position;
    return f;
}

// "id@depth" per row.
QString order(const QList<FolderTreeRow> &rows)
{
    // Gives the data rows one short string to compare: row "in" at depth 0 followed by "c" at
    // depth 1 becomes "in@0 c@1". Both the sequence and the nesting are checked at once.
    QStringList out;
    for (const FolderTreeRow &r : rows)
        out << QStringLiteral("%1@%2").arg(r.folder.id).arg(r.depth);
    return out.join(QLatin1Char(' '));
}

} // namespace

// The label and order checks are pure function calls on folders built by treeFolder, so no widget
// or server is involved. Slots ending in _data fill the table from which Qt Test runs the slot of
// the same name, once per row.
class FolderTreeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void labels_data()
    {
        // Each newRow streams its values in the order of these columns, and QFETCH looks them up
        // by name. A new column therefore needs a value at the same place in every row.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("depth");
        QTest::addColumn<QString>("label");
        // The type decides the label and its case does not matter: the French name is ignored and
        // the English catalogue text is shown.
        QTest::newRow("inbox in lower case, English") << "en"
                                                      << "inbox"
                                                      << "Boîte de réception" << 0 << "Inbox";
        QTest::newRow("sent, English") << "en"
                                       << "SENT"
                                       << "Envoyés" << 0 << "Sent items";
        // Unlike inbox and sent, JUNK does not get a catalogue label; the name given by the server
        // stays.
        QTest::newRow("junk keeps its name") << "en"
                                             << "JUNK"
                                             << "Bulk" << 0 << "Bulk";
        QTest::newRow("root keeps the whole path") << "en"
                                                   << "CUSTOM"
                                                   << "Clients/2024" << 0 << "Clients/2024";
        // Same name as in the row before. Under a parent the first part would only repeat what the
        // tree already shows, so "Clients/2024" shrinks to "2024".
        QTest::newRow("depth 1 shows the last part") << "en"
                                                     << "CUSTOM"
                                                     << "Clients/2024" << 1 << "2024";
        QTest::newRow("dot at depth 2") << "en"
                                        << "CUSTOM"
                                        << "Archives.old" << 2 << "old";
        // Nothing stands before the dot, so it does not count as a split and the name stays whole.
        QTest::newRow("leading separator") << "en"
                                           << "CUSTOM"
                                           << ".cache" << 1 << ".cache";
        // Taking what follows the last separator would leave an empty label here, so the full name
        // is kept.
        QTest::newRow("trailing separator") << "en"
                                            << "CUSTOM"
                                            << "notes/" << 1 << "notes/";
        // The C++ literal holds a single backslash, the third separator after slash and dot.
        QTest::newRow("backslash") << "en"
                                   << "CUSTOM"
                                   << "a\\b" << 1 << "b";
        // The server's name, split where it has its separators, then shown plain on one line.
        QTest::newRow("controls and a line break")
            << "en"
            << "CUSTOM" << QStringLiteral("\u2067Pa\u2069\r\nrent") << 0 << "Pa rent";
        // The part after the slash still carries two direction controls, U+202E and U+202C. Both
        // are dropped without leaving a space, while the line break in the row above becomes one
        // space.
        QTest::newRow("controls under a parent")
            << "en"
            << "CUSTOM" << QStringLiteral("Parent/Ch\u202Eild\u202C") << 1 << "Child";
    }
    void labels()
    {
        QFETCH(QString, language);
        QFETCH(QString, type);
        QFETCH(QString, name);
        QFETCH(int, depth);
        QFETCH(QString, label);
        const AppL10n l10n = lookupAppL10n(L10nLocale(language));
        QCOMPARE(folderLabel(l10n, treeFolder(QStringLiteral("x"), type, name), depth), label);
    }

    void frenchInboxLabelComesFromTheCatalogue()
    {
        const AppL10n fr = lookupAppL10n(L10nLocale(QStringLiteral("fr")));
        // The name is German, so it can match neither the French label nor an English one by
        // chance.
        const Folder inbox = treeFolder(QStringLiteral("x"), QStringLiteral("inbox"),
                                        QStringLiteral("Posteingang"));
        QCOMPARE(folderLabel(fr, inbox), fr.folderInbox());
        // Without this check, a catalogue text equal to the folder's name would let the comparison
        // above pass even if the name were simply returned.
        QVERIFY(fr.folderInbox() != QLatin1String("Posteingang"));
    }

    void icons()
    {
        // Two spellings of the type in different case share one icon, so both the alias and the
        // case folding are covered.
        QCOMPARE(iconeDeDossier(QStringLiteral("junk")), iconeDeDossier(QStringLiteral("SPAM")));
        QCOMPARE(iconeDeDossier(QStringLiteral("CUSTOM")), QStringLiteral("folder"));
        QCOMPARE(iconeDeDossier(QStringLiteral("trash")), QStringLiteral("delete"));
        QSet<QString> own;
        for (const char *t : {"INBOX", "SENT", "DRAFTS", "TRASH", "ARCHIVE", "SPAM", "CUSTOM"})
            own.insert(iconeDeDossier(QString::fromLatin1(t)));
        // A set drops duplicates, so seven entries prove that no two of these types share an icon.
        // JUNK is not in the list because it has the icon of SPAM.
        QCOMPARE(own.size(), 7);
    }

    void treeOrder_data()
    {
        QTest::addColumn<QList<Folder>>("folders");
        QTest::addColumn<QString>("expected");
        // Stands for "no parent", so that the position can be passed as the fifth argument.
        const QString none;
        // Rank wins over position for system folders: trash at 9 comes before spam at 7 and
        // archive at 0. Custom folders follow, and there the positions count, 1 before 3.
        QTest::newRow("system rank, then positions")
            << QList<Folder>{treeFolder("arc", "ARCHIVE", "A", none, 0),
                             treeFolder("c3", "CUSTOM", "C3", none, 3),
                             treeFolder("tr", "TRASH", "T", none, 9),
                             treeFolder("c1", "CUSTOM", "C1", none, 1),
                             treeFolder("sp", "SPAM", "S", none, 7),
                             treeFolder("in", "INBOX", "I", none, 5)}
            << "in@0 tr@0 sp@0 arc@0 c1@0 c3@0";
        // No folder has the id "gone", so "c" moves up to depth 0 instead of vanishing, and its
        // child "k" still hangs below it at depth 1.
        QTest::newRow("a missing parent makes a root")
            << QList<Folder>{treeFolder("c", "CUSTOM", "C", "gone", 2), treeFolder("in", "INBOX", "I"),
                             treeFolder("k", "CUSTOM", "K", "c", 0)}
            << "in@0 c@0 k@1";
        // "a" and "b" name each other as parent, so neither can be reached from a root. They must
        // still be listed, and the walk must end.
        QTest::newRow("a cycle comes last at depth 0")
            << QList<Folder>{treeFolder("a", "CUSTOM", "A", "b"), treeFolder("in", "INBOX", "I"),
                             treeFolder("b", "CUSTOM", "B", "a")}
            << "in@0 a@0 b@0";
        // Each folder hangs on the one before. Nesting goes down to depth 8 for f8; f9 would be at
        // 9 and is listed at depth 0 instead, so deep folders stay in the pane.
        QList<Folder> chain{treeFolder("f0", "CUSTOM", "F0")};
        for (int i = 1; i < 10; ++i)
            chain.append(
                treeFolder(QStringLiteral("f%1").arg(i), "CUSTOM", "F", QStringLiteral("f%1").arg(i - 1)));
        QTest::newRow("a chain of ten") << chain << "f0@0 f1@1 f2@2 f3@3 f4@4 f5@5 f6@6 f7@7 f8@8 f9@0";
    }
    void treeOrder()
    {
        QFETCH(QList<Folder>, folders);
        QFETCH(QString, expected);
        // The leading :: is needed because this slot has the same name as the function under test
        // and would hide it.
        QCOMPARE(order(::treeOrder(folders)), expected);
    }

    void paneRowsPlaceholdersAndLinks()
    {
        QList<Folder> folders{treeFolder("in", "INBOX", "Inbox"), treeFolder("sp", "SPAM", "Spam"),
                              treeFolder("arc", "ARCHIVE", "Archive"),
                              treeFolder("rss", "CUSTOM", "flux rss", "arc"),
                              treeFolder("j", "JUNK", "Junk")};
        // As a favourite the inbox is expected twice, once under the favourites header and once in
        // the tree.
        folders[0].isFavorite = true;
        // Each row becomes one word: the folder's id, else "ph" with the placeholder number, else
        // the number of its kind. A negative placeholder means the row has none.
        QStringList kinds;
        for (const FolderPaneRow &r : folderPaneRows(folders, true, true))
            kinds << (r.folder             ? r.folder->id
                      : r.placeholder >= 0 ? QStringLiteral("ph%1").arg(r.placeholder)
                                           : QString::number(int(r.kind)));
        // favourites header, inbox favourite, divider, folders header, the tree with Notes after
        // SPAM (not after JUNK), Outbox and the others after ARCHIVE but no RSS feeds, then the links.
        QCOMPARE(kinds.join(QLatin1Char(' ')),
                 QStringLiteral("0 in 2 3 in sp ph0 j arc ph1 ph3 ph4 rss 6 7 8"));
        // With both sections shut, the favourite and the whole tree disappear. Six rows remain:
        // two headers, the divider and three links.
        const auto collapsed = folderPaneRows(folders, false, false);
        QCOMPARE(collapsed.size(), 6);
        // Without folders there are no headers or links either, even with both sections open.
        QVERIFY(folderPaneRows({}, true, true).isEmpty());
    }

    // Mail waiting in the local outbox keeps its entry in sight, with or without an archive
    // folder to hang it on and with the tree collapsed; it is never listed twice.
    void outboxEntryWhileMailWaits_data()
    {
        QTest::addColumn<QList<Folder>>("folders");
        QTest::addColumn<bool>("expanded");
        QTest::addColumn<bool>("waiting");
        QTest::addColumn<QString>("expected");
        const QList<Folder> withArchive{treeFolder("in", "INBOX", "Inbox"),
                                        treeFolder("arc", "ARCHIVE", "Archive")};
        const QList<Folder> inboxOnly{treeFolder("in", "INBOX", "Inbox")};
        // The copy gets its own data on append, so withArchive stays as it is for the rows below.
        QList<Folder> namedLikeIt = withArchive;
        namedLikeIt.append(treeFolder("ob", "CUSTOM", "Boîte d'envoi"));
        QTest::newRow("no archive, nothing waits") << inboxOnly << true << false << "0 2 3 in 6 7 8";
        // With no archive to follow, ph1 comes at the end of the tree, before the links.
        QTest::newRow("no archive, mail waits") << inboxOnly << true << true << "0 2 3 in ph1 6 7 8";
        // Here ph1 already has its place after the archive, so waiting mail must not add a second
        // one.
        QTest::newRow("archive, mail waits")
            << withArchive << true << true << "0 2 3 in arc ph1 ph2 ph3 ph4 6 7 8";
        // The folders are hidden, yet ph1 stays directly below the folders header.
        QTest::newRow("collapsed tree, mail waits") << withArchive << false << true << "0 2 3 ph1 6 7 8";
        QTest::newRow("collapsed tree, nothing waits") << withArchive << false << false << "0 2 3 6 7 8";
        // The folder "ob" takes the name of the entry, so ph1 is missing from the group after the
        // archive. Since mail waits, it is added after the tree, so the expected row still holds
        // it exactly once.
        QTest::newRow("a folder of the same name, mail waits")
            << namedLikeIt << true << true << "0 2 3 in arc ph2 ph3 ph4 ob ph1 6 7 8";
    }
    void outboxEntryWhileMailWaits()
    {
        QFETCH(QList<Folder>, folders);
        QFETCH(bool, expanded);
        QFETCH(bool, waiting);
        QFETCH(QString, expected);
        QStringList kinds;
        for (const FolderPaneRow &r : folderPaneRows(folders, true, expanded, waiting))
            kinds << (r.folder             ? r.folder->id
                      : r.placeholder >= 0 ? QStringLiteral("ph%1").arg(r.placeholder)
                                           : QString::number(int(r.kind)));
        QCOMPARE(kinds.join(QLatin1Char(' ')), expected);
    }
};

// The class with Q_OBJECT lives in a .cpp file, so the generated .moc has to be included after it.
RZ_TEST_CLASS(FolderTreeTest)
#include "folder_tree_test.moc"
