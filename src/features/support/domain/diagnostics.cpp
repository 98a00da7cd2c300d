/*
 * Formats the diagnostic block as labelled lines of text, and offers a coroutine that first awaits
 * the package reader for the version; a reader that throws leads to the same block with its
 * placeholder.
 */
#include "features/support/domain/diagnostics.h"

#include <QLocale>
#include <QSysInfo>

QString construireDiagnostic(const std::optional<QString> &version, const QDateTime &now)
{
    const QString nl = QStringLiteral("\n");
    QString text;
    text += QStringLiteral("--- Diagnostic (collecté automatiquement) ---") + nl;
    text += QStringLiteral("Application : RezadAzed desktop") + nl;
    text += QStringLiteral("Version : ") + version.value_or(QStringLiteral("(indisponible)")) + nl;
    text += QStringLiteral("Système : ") + QSysInfo::productType() + QLatin1Char(' ')
            + QSysInfo::productVersion() + nl;
    text += QStringLiteral("Locale : ") + QLocale::system().name() + nl;
    // The time is converted first and no offset is printed: 12:00 UTC on a machine at UTC+2 reads
    // 14:00:00.000.
    text += QStringLiteral("Horodatage : ")
            + now.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + nl;
    return text;
}

QCoro::Task<QString> collecterDiagnostic(PackageInfoReader reader)
{
    std::optional<QString> version;
    try {
        const PackageInfo info = co_await reader();
        version = info.version + QLatin1Char('+') + info.buildNumber;
    } catch (...) {
        // The block is still useful without its version.
    }
    co_return construireDiagnostic(version);
}
