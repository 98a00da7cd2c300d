// localsuite --port N --db FILE --demo [--test-controls] [--access-ttl S]
//            [--release-version V] [--release-build N] [--generate COUNT]
// Serves the local suite on 127.0.0.1 and prints its origin.
#include "localsuite/local_suite_server.h"
#include "localsuite/mailbox_generator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

// Exits with 2 for a bad option value, with 1 when the server cannot listen, and otherwise with
// the result of the event loop.
int main(int argc, char **argv)
{
    // Must exist before the parser processes the arguments and before the event loop runs.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("localsuite"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local stand-in of the suite's services, on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port (0 = any free one)."),
                                  QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption db(QStringLiteral("db"), QStringLiteral("SQLite file (default: in memory)."),
                                QStringLiteral("FILE"));
    const QCommandLineOption demo(QStringLiteral("demo"),
                                  QStringLiteral("Fill an empty database with the demo data."));
    const QCommandLineOption testControls(QStringLiteral("test-controls"),
                                          QStringLiteral("Serve the /__test/ controls."));
    const QCommandLineOption accessTtl(QStringLiteral("access-ttl"),
                                       QStringLiteral("Access token lifetime in seconds."),
                                       QStringLiteral("S"), QStringLiteral("900"));
    const QCommandLineOption releaseVersion(QStringLiteral("release-version"),
                                            QStringLiteral(
                                                "Version in the release manifest (default: the client's)."),
                                            QStringLiteral("V"));
    const QCommandLineOption releaseBuild(QStringLiteral("release-build"),
                                          QStringLiteral("Build number in the release manifest."),
                                          QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption generate(QStringLiteral("generate"),
                                      QStringLiteral(
                                          "Add COUNT generated messages to the demo user's inbox."),
                                      QStringLiteral("COUNT"), QStringLiteral("0"));
    const QCommandLineOption
        issuedTokens(QStringLiteral("issued-tokens-file"),
                     QStringLiteral(
                         "Append every token issued to FILE (default: $LOCALSUITE_ISSUED_TOKENS_FILE)."),
                     QStringLiteral("FILE"));
    // All options have to be registered before process(), which prints an error and ends the
    // program when it meets an unknown one. The code below therefore sees only known options.
    parser.addOptions(
        {port, db, demo, testControls, accessTtl, releaseVersion, releaseBuild, generate, issuedTokens});
    parser.process(app);

    QTextStream err(stderr);
    bool ok = false;
    localsuite::Options options;
    // The conversion does the range check too: 65536, -1 and plain text all clear ok, while 0
    // passes.
    options.port = parser.value(port).toUShort(&ok);
    if (!ok) {
        err << "localsuite: --port needs a number from 0 to 65535\n";
        return 2;
    }
    // Two tests are needed, since 0 and negative numbers convert without error.
    options.accessTtlSeconds = parser.value(accessTtl).toInt(&ok);
    if (!ok || options.accessTtlSeconds < 1) {
        err << "localsuite: --access-ttl needs a positive number of seconds\n";
        return 2;
    }
    options.releaseBuild = parser.value(releaseBuild).toInt(&ok);
    if (!ok) {
        err << "localsuite: --release-build needs a number\n";
        return 2;
    }
    options.databasePath = parser.value(db);
    options.testControls = parser.isSet(testControls);
    // The seed name decides what the seeders do; the one in AuthService creates no users for
    // "empty".
    options.seed = parser.isSet(demo) ? QStringLiteral("demo") : QStringLiteral("empty");
    options.releaseVersion = parser.value(releaseVersion);
    // Assigned only when the option was given, so that the default already held by Options
    // survives.
    if (parser.isSet(issuedTokens))
        options.issuedTokensFile = parser.value(issuedTokens);

    // The options must be complete at this point, because AuthService copies the token lifetime
    // from them in its constructor.
    localsuite::LocalSuiteServer server(options);
    if (!server.start()) {
        err << "localsuite: cannot listen on 127.0.0.1:" << options.port << "\n";
        return 1;
    }
    // Without the option the default "0" converts cleanly and the block below is skipped.
    const int extra = parser.value(generate).toInt(&ok);
    if (!ok || extra < 0) {
        err << "localsuite: --generate needs a count\n";
        return 2;
    }
    // Runs after start() and before the event loop, so the messages are in place before app.exec()
    // begins to process requests. No folder is set, which leaves the choice to the default of the
    // spec.
    if (extra > 0) {
        localsuite::MessageGenerationSpec spec;
        spec.accountId = QStringLiteral("acc-1");
        spec.count = extra;
        spec.htmlBodies = true;
        localsuite::MailboxGenerator(server).generate(spec);
    }
    // Printed last, so a script waiting for this line knows that the server listens and the
    // generated mail is stored. Qt::endl flushes the line even when the output is a pipe.
    QTextStream(stdout) << server.origin().toString() << Qt::endl;
    return app.exec();
}
