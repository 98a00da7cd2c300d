/*
 * Checks the one-line description of a mail rule: its conditions, then an arrow, then the action.
 * A helper builds a rule with two complete conditions, and the data rows change or remove parts of
 * it to reach the fallbacks for missing folders, half conditions, unknown types and empty values.
 * Each row then goes through rule_summary::summary() with a list of one folder and the texts of
 * the row's language, and the whole line is compared.
 */
#include "features/account/presentation/rule_summary.h"
#include "l10n/l10n.h"

#include <QtTest>

Q_DECLARE_METATYPE(MailRule)

class RuleSummaryTest : public QObject {
    Q_OBJECT

    static MailRule rule(const QString &action, std::optional<QString> value)
    {
        MailRule r;
        r.id = QStringLiteral("r");
        r.conditionType = QStringLiteral("FROM_CONTAINS");
        r.conditionValue = kit::OutsideText(QStringLiteral("news"));
        r.condition2Type = QStringLiteral("SUBJECT_CONTAINS");
        r.condition2Value = kit::OutsideText(QStringLiteral("sale"));
        r.actionType = action;
        r.actionValue = value;
        return r;
    }

private Q_SLOTS:
    void summaries_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<MailRule>("rule");
        QTest::addColumn<QString>("expected");
        const MailRule move = rule(QStringLiteral("MOVE_TO_FOLDER"), QStringLiteral("f-promo"));
        // The id "f-promo" is looked up in the folder list and replaced by its name, “Promotions”.
        // Quotation marks come from the language's texts, as the French row shows.
        QTest::newRow("English move")
            << "en" << move << "From contains “news” AND Subject contains “sale” -> Move to “Promotions”";
        QTest::newRow("French move")
            << "fr" << move
            << "L'expediteur contient « news » ET L'objet contient « sale » -> Deplacer vers « Promotions »";
        QTest::newRow("missing folder gives the action label")
            << "en" << rule(QStringLiteral("MOVE_TO_FOLDER"), QStringLiteral("gone"))
            << "From contains “news” AND Subject contains “sale” -> Move to a folder";
        // The second type is still set, but without its value the whole second part goes, the AND
        // included.
        MailRule single = rule(QStringLiteral("APPLY_CATEGORY"), QStringLiteral("Finance"));
        single.condition2Value.reset();
        QTest::newRow("half a second condition left out")
            << "en" << single << "From contains “news” -> Apply category “Finance”";
        // This time the other half is missing: the value “sale” stays and the type is gone, with
        // the same result. The unknown condition and action types are printed raw.
        MailRule raw = rule(QStringLiteral("forward"), std::nullopt);
        raw.conditionType = QStringLiteral("BODY_HAS");
        raw.condition2Type.reset();
        QTest::newRow("unknown words as they are") << "en" << raw << "BODY_HAS “news” -> forward";
        // The optional does hold a string, but an empty one, and that is treated like no category
        // at all instead of giving empty quotation marks.
        QTest::newRow("empty category gives the label")
            << "en" << rule(QStringLiteral("APPLY_CATEGORY"), QString())
            << "From contains “news” AND Subject contains “sale” -> Apply a category";
    }
    void summaries()
    {
        QFETCH(QString, language);
        QFETCH(MailRule, rule);
        QFETCH(QString, expected);
        // Made anew for each row, so the language set for one row cannot leak into the next.
        L10n l10n;
        l10n.setDisplayLanguage(language);
        Folder promotions;
        promotions.id = QStringLiteral("f-promo");
        promotions.name = kit::OutsideText(QStringLiteral("Promotions"));
        const QList<Folder> folders{promotions};
        QCOMPARE(rule_summary::summary(rule, folders, l10n.current()), expected);
    }
};

QTEST_GUILESS_MAIN(RuleSummaryTest)
#include "rule_summary_test.moc"
