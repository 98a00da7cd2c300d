// Hostile texts as a server may send them, beside what a list row keeps of each: one line,
// without the bidirectional controls, markup shown as itself, no longer than the rows' cap.
// A table test adds the rows with addOutsideTextRows() and reads the columns "raw" and "shown".
#pragma once

#include <QString>
#include <QtTest>

inline void addOutsideTextRows()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("shown");
    QTest::newRow("override") << QStringLiteral("Invoices\u202Efdp.exe") << QStringLiteral("Invoicesfdp.exe");
    QTest::newRow("isolates") << QStringLiteral("a\u2066b\u2067c\u2068d\u2069e") << QStringLiteral("abcde");
    QTest::newRow("embeddings") << QStringLiteral("x\u202Ay\u202Bz\u202C!\u202D?") << QStringLiteral("xyz!?");
    QTest::newRow("CR LF") << QStringLiteral("Line one\r\nLine two") << QStringLiteral("Line one Line two");
    QTest::newRow("markup") << QStringLiteral("<b>Bold</b> &amp; <img src=\"file:///etc/passwd\">")
                            << QStringLiteral("<b>Bold</b> &amp; <img src=\"file:///etc/passwd\">");
    QTest::newRow("a million characters")
        << QString(1000000, QLatin1Char('x')) << QString(1000, QLatin1Char('x'));
}
