/*
 * Writes texts and HTML pages to disk for the user, and opens the pages. Both ways first reduce
 * the given name to a base name, then pick a folder and write through writeUtf8; a page also gets
 * its security policy on the way. Failures are thrown as FileHandOffException, for the caller to
 * report.
 */
#include "core/hub/file_hand_off.h"

#include "core/hub/file_hand_off_exception.h"
#include "kit/launcher/launcher.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// No script, no remote loads, no forms or base changes; inline styles and data: images
// (the printed message's own) still show.
const QString kPolicy = QStringLiteral(
    "default-src 'none'; img-src data:; style-src 'unsafe-inline'; font-src data:; "
    "base-uri 'none'; form-action 'none'");

// QSaveFile writes to a temporary file and puts it in place at commit(), so a failed write leaves
// an existing file of that name as it was.
void writeUtf8(const QString &path, const QString &text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw FileHandOffException("cannot create " + path.toStdString() + ": "
                                   + file.errorString().toStdString());
    const QByteArray bytes = text.toUtf8();
    // A short write counts as a failure too, and it is tested first, so an incomplete file is not
    // committed.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw FileHandOffException("cannot write " + path.toStdString() + ": "
                                   + file.errorString().toStdString());
}

} // namespace

QString handOffFileName(const QString &fileName)
{
    // Without a separator both searches give -1 and the whole name is kept. "../a\b.txt" gives
    // b.txt; "notes/" leaves nothing and is refused.
    const qsizetype cut = std::max(fileName.lastIndexOf(QLatin1Char('/')),
                                   fileName.lastIndexOf(QLatin1Char('\\')));
    const QString base = fileName.mid(cut + 1);
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        throw FileHandOffException("not a file name: \"" + fileName.toStdString() + "\"");
    return base;
}

QString dossierDeRemise()
{
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!downloads.isEmpty() && QFileInfo(downloads).isDir())
        return downloads;
    // This can be empty when the platform names no such folder; remettreTexte checks for that
    // before writing.
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString dossierDeRemiseAffichable()
{
    return QDir::toNativeSeparators(dossierDeRemise());
}

QString remettreTexte(const QString &text, const QString &fileName)
{
    // The name is checked first, so a refused one throws before any folder is created.
    const QString name = handOffFileName(fileName);
    const QString folder = dossierDeRemise();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        throw FileHandOffException("no folder to write " + name.toStdString() + " into");
    const QString path = QDir(folder).filePath(name);
    writeUtf8(path, text);
    return QDir::toNativeSeparators(path);
}

QString withRestrictivePolicy(const QString &html)
{
    const QString head = QStringLiteral("<meta charset=\"utf-8\">"
                                        "<meta http-equiv=\"Content-Security-Policy\" content=\"")
                         + kPolicy + QStringLiteral("\">");
    // Keep a leading doctype first, so the page stays in standards mode.
    static const QRegularExpression doctype(QStringLiteral("^\\x{FEFF}?\\s*<!doctype[^>]*>"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto match = doctype.match(html);
    // For "<!DOCTYPE html><html>" capturedEnd() is 15, so the tags go between the doctype and
    // <html>. A doctype that comes after other content does not match, and the tags then go to the
    // very front.
    if (match.hasMatch())
        return html.left(match.capturedEnd()) + head + html.mid(match.capturedEnd());
    return head + html;
}

QCoro::Task<> ouvrirDocumentHtml(QString html, QString fileName)
{
    const QString name = handOffFileName(fileName);
    // Qt replaces the XXXXXX with random characters, so each page gets its own folder and pages of
    // the same name do not overwrite each other.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/rezadazed_XXXXXX"));
    if (!folder.isValid())
        throw FileHandOffException("cannot create a temporary folder: " + folder.errorString().toStdString());
    folder.setAutoRemove(false); // the browser reads the page after we return
    const QString path = folder.filePath(name);
    writeUtf8(path, withRestrictivePolicy(html));
    const auto launcher = kit::Launcher::current();
    // Nothing to show the page with is a failure the caller tells the user about.
    if (!co_await launcher->openFile(path))
        throw FileHandOffException("no program opened the page");
}
