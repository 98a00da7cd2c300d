/*
 * Checks what compose::prepareSignature makes of a stored signature. Text written by
 * SignatureModel::toHtml comes back as the model's rendered HTML together with a plain text, other
 * stored text comes back as it was, and a model with nothing filled in gives no value at all. No
 * case needs a window, so the tests run without a GUI application.
 */
#include "features/messages/presentation/compose/compose_signature.h"
#include "features/settings/domain/signature_model.h"

#include <QtTest>

class ComposeStoredSignatureTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void structuredSignatureSendsItsRenderedHtml()
    {
        SignatureModel m;
        m.fullName = QStringLiteral("Jean Dupont");
        m.email = QStringLiteral("jean@x.test");
        const auto prepared = compose::prepareSignature(m.toHtml());
        QVERIFY(prepared);
        QCOMPARE(prepared->html, m.renderHtml());
        // Neither the name in the marker comment nor the keys of its JSON may reach the plain
        // text.
        QVERIFY(!prepared->text.contains(QStringLiteral("velbomail")));
        QVERIFY(!prepared->text.contains(QStringLiteral("fullName")));
        QVERIFY2(prepared->text.contains(QStringLiteral("Jean Dupont")), qPrintable(prepared->text));
    }

    void otherStoredTextIsSentUnchanged_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain html") << QStringLiteral("<p>Jean <b>Dupont</b></p>");
        // Here fullName is a number, not a string, so the JSON gives no model and the text is kept
        // whole, marker included.
        QTest::newRow("marker with unreadable json")
            << QStringLiteral("<!--velbomail-signature:{\"fullName\":3}-->\n<p>Jean</p>");
    }
    void otherStoredTextIsSentUnchanged()
    {
        QFETCH(QString, stored);
        const auto prepared = compose::prepareSignature(stored);
        QVERIFY(prepared);
        QCOMPARE(prepared->html, stored);
    }

    void emptyStructuredSignatureInsertsNothing()
    {
        QVERIFY(!compose::prepareSignature(SignatureModel{}.toHtml()));
    }
};

QTEST_GUILESS_MAIN(ComposeStoredSignatureTest)
#include "compose_stored_signature_test.moc"
