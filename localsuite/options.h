// How a local suite server is started.
#pragma once

#include <QString>
#include <QtGlobal>

namespace localsuite {

struct Options {
    quint16 port = 0;          // 0 = an ephemeral port
    QString databasePath;      // empty = a private in-memory database
    bool testControls = false; // serves /__test/... and allows fault injection
    QString seed = QStringLiteral(
        "demo"); // what an empty database is filled with: "demo", "minimal", "suggestions" or "empty"
    int accessTtlSeconds = 900; // lifetime of new access tokens
    QString releaseVersion;     // version in the default release manifest; empty = the client's own
    int releaseBuild = 0;
    // Every token issued is appended to this file, one a line, so a test run can check that
    // none of them ended up in a log or a file. Empty = not written.
    QString issuedTokensFile = qEnvironmentVariable("LOCALSUITE_ISSUED_TOKENS_FILE");
};

} // namespace localsuite
