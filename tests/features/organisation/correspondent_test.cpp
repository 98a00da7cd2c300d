// Reading one address text into a person, and merging the server's suggestions one per address.
#include "features/organisation/domain/correspondent.h"

#include <QtTest>

using CorrespondentSuggestions = QList<RecipientSuggestion>;
// Makes the list type known to Qt's meta-type system, so that dedupe_data() can hold it in a table
// column and dedupe() can take it back with QFETCH.
Q_DECLARE_METATYPE(CorrespondentSuggestions)

namespace {

// Blanks, capitals and quotes are passed on untouched, since cleaning them is the job of the code
// under test. Leaving `name` out gives no name at all, which is not the same input as a blank name
// such as "  ".
RecipientSuggestion correspondentSuggestion(const QString &address, std::optional<QString> name = std::nullopt)
{
    return RecipientSuggestion{kit::OutsideText(address), kit::outsideText(name)};
}

QString correspondentsText(const QList<Correspondent> &people)
{
    QStringList out;
    for (const Correspondent &c : people)
        out << c.address.rawForWire() + QLatin1Char('|')
                   + kit::rawForWire(c.displayName).value_or(QStringLiteral("-"));
    // An empty list joins to "", the value the row of empty addresses expects.
    return out.join(QStringLiteral(", "));
}

} // namespace

class CorrespondentTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("name"); // "-" for none
        // Without brackets the whole text is the address, and there is no name.
        QTest::newRow("bare, trimmed and lowered") << "  Leo@X.Test "
                                                   << "leo@x.test"
                                                   << "-";
        // Only the address is lowered; the name keeps its capitals.
        QTest::newRow("name and brackets") << "Léo Martin <Leo@X.test>"
                                           << "leo@x.test"
                                           << "Léo Martin";
        // Blanks are dropped outside the quotes and inside them, and the comma does not split the
        // name.
        QTest::newRow("quoted name") << " \" Martin, Léo \" <leo@x.test>"
                                     << "leo@x.test"
                                     << "Martin, Léo";
        QTest::newRow("one pair of quotes only") << "\"\"Léo\"\" <leo@x.test>"
                                                 << "leo@x.test"
                                                 << "\"Léo\"";
        QTest::newRow("name equal to the address") << "LEO@x.test <leo@x.test>"
                                                   << "leo@x.test"
                                                   << "-";
        // Brackets in the wrong order are no pair. The text is kept as the address rather than
        // refused, so a parsed address need not be a valid one.
        QTest::newRow("closing before opening: whole text") << "a>b<c"
                                                            << "a>b<c"
                                                            << "-";
        QTest::newRow("no closing: whole text") << "Leo <leo@x.test"
                                                << "leo <leo@x.test"
                                                << "-";
        // The split is at the last opening bracket: all that stands before it, the earlier
        // bracketed address included, becomes the name.
        QTest::newRow("last brackets win") << "A <a@x> B <b@x>"
                                           << "b@x"
                                           << "A <a@x> B";
        QTest::newRow("blanks") << "   "
                                << ""
                                << "-";
        // A single quote both starts and ends the name, so looking at the two ends alone would
        // take it for a pair and strip it.
        QTest::newRow("lone quote kept") << "\" <q@x>"
                                         << "q@x"
                                         << "\"";
    }
    void parse()
    {
        QFETCH(QString, raw);
        QFETCH(QString, address);
        QFETCH(QString, name);
        const Correspondent c = Correspondent::parse(raw);
        QCOMPARE(c.address.rawForWire(), address);
        // An empty name that is present would read "" here and fail against "-", so those rows
        // prove that the name is absent, not just blank.
        QCOMPARE(kit::rawForWire(c.displayName).value_or(QStringLiteral("-")), name);
    }

    void dedupe_data()
    {
        QTest::addColumn<CorrespondentSuggestions>("suggestions");
        QTest::addColumn<QString>("expected");
        // Ana comes first and third; the third entry joins the first, so Ana stays ahead of Bob.
        QTest::newRow("case-only difference: one, at the first place")
            << CorrespondentSuggestions{correspondentSuggestion(QStringLiteral("Ana@X.test")),
                                        correspondentSuggestion(QStringLiteral("bob@x.test")),
                                        correspondentSuggestion(QStringLiteral("ana@x.TEST"))}
            << "ana@x.test|-, bob@x.test|-";
        QTest::newRow("a later name fills a missing one")
            << CorrespondentSuggestions{correspondentSuggestion(QStringLiteral("ana@x.test")),
                                        correspondentSuggestion(QStringLiteral("ANA@x.test"),
                                                                QStringLiteral("Ana"))}
            << "ana@x.test|Ana";
        QTest::newRow("the first name wins")
            << CorrespondentSuggestions{correspondentSuggestion(QStringLiteral("ana@x.test"),
                                                                QStringLiteral("Ana")),
                                        correspondentSuggestion(QStringLiteral("ana@x.test"),
                                                                QStringLiteral("Anna"))}
            << "ana@x.test|Ana";
        // A blank name from the server counts as missing, so the name read from the address text
        // is used.
        QTest::newRow("blank display name takes the bracket name")
            << CorrespondentSuggestions{correspondentSuggestion(QStringLiteral("\"Ana B\" <ana@x.test>"),
                                                                QStringLiteral("  "))}
            << "ana@x.test|Ana B";
        // Unlike a name parsed from the text, the server's own name is not dropped for matching
        // the address; it is only trimmed.
        QTest::newRow("server name kept even when equal to the address")
            << CorrespondentSuggestions{correspondentSuggestion(QStringLiteral("ana@x.test"),
                                                                QStringLiteral(" ana@x.test "))}
            << "ana@x.test|ana@x.test";
        // "Nobody <>" has a name but nothing between its brackets, and even the server's name "N"
        // does not save it.
        QTest::newRow("empty addresses skipped")
            << CorrespondentSuggestions{correspondentSuggestion(QStringLiteral("  ")),
                                        correspondentSuggestion(QStringLiteral("Nobody <>"),
                                                                QStringLiteral("N"))}
            << "";
    }
    void dedupe()
    {
        QFETCH(CorrespondentSuggestions, suggestions);
        QFETCH(QString, expected);
        QCOMPARE(correspondentsText(dedupeCorrespondents(suggestions)), expected);
    }

    void labelFallsBackToTheAddress()
    {
        // Parsing drops the name that repeats the address, which leaves the label only the address
        // to show.
        QCOMPARE(Correspondent::parse(QStringLiteral("LEO@x.test <leo@x.test>")).label().rawForWire(),
                 QStringLiteral("leo@x.test"));
        QCOMPARE(Correspondent::parse(QStringLiteral("Léo <leo@x.test>")).label().rawForWire(),
                 QStringLiteral("Léo"));
    }
};

QTEST_GUILESS_MAIN(CorrespondentTest)
#include "correspondent_test.moc"
