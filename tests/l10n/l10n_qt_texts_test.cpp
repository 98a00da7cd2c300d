// The program's catalogue carries Qt's own texts (the standard dialogs' labels and buttons) in
// its language, switches them with it, and takes them away when it goes; other catalogues
// (a view's own, the system's) leave them alone.
#include "l10n/l10n.h"
#include "support/test_group.h"

#include <QCoreApplication>
#include <QtTest>

namespace {

QString qtLookIn()
{
    return QCoreApplication::translate("QFileDialog", "Look in:");
}

L10n::SystemLanguages speaking(const QString &language)
{
    return [language] { return QStringList{language}; };
}

} // namespace

class L10nQtTextsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void followTheProgramLanguage()
    {
        L10n program(speaking(QStringLiteral("en")));
        program.makeProgramCatalogue();
        QCOMPARE(&L10n::program(), &program);
        QCOMPARE(qtLookIn(), QStringLiteral("Look in:"));
        program.setDisplayLanguage(QStringLiteral("fr"));
        QVERIFY2(qtLookIn() != u"Look in:", qPrintable(qtLookIn()));
        program.setDisplayLanguage(QStringLiteral("en"));
        QCOMPARE(qtLookIn(), QStringLiteral("Look in:"));
        // Back to the system's language, English here.
        program.setDisplayLanguage(QStringLiteral("fr"));
        program.setDisplayLanguage(QStringLiteral("system"));
        QCOMPARE(qtLookIn(), QStringLiteral("Look in:"));
    }

    void startFromAFrenchSystemAndEndWithTheCatalogue()
    {
        {
            L10n program(speaking(QStringLiteral("fr-CA")));
            program.makeProgramCatalogue();
            QVERIFY2(qtLookIn() != u"Look in:", qPrintable(qtLookIn()));
            // A second catalogue (a view's own) changes neither the program's nor Qt's texts.
            L10n own(speaking(QStringLiteral("en")));
            own.setDisplayLanguage(QStringLiteral("en"));
            QCOMPARE(&L10n::program(), &program);
            QVERIFY(qtLookIn() != u"Look in:");
        }
        QCOMPARE(qtLookIn(), QStringLiteral("Look in:"));
    }
};

RZ_TEST_CLASS(L10nQtTextsTest)
#include "l10n_qt_texts_test.moc"
