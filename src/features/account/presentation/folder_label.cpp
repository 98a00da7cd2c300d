/*
 * Maps a folder's type to its shown text and to its icon name. Both functions compare the type in
 * upper case, so "inbox" and "INBOX" are the same folder, and both fall back when the type is not
 * listed: the label to the folder's own name, the icon to a plain folder.
 */
#include "features/account/presentation/folder_label.h"

#include "l10n/app_l10n.h"

QString folderLabel(const AppL10n &l10n, const Folder &folder, int depth)
{
    const QString type = folder.type.toUpper();
    if (type == QLatin1String("INBOX"))
        return l10n.folderInbox();
    if (type == QLatin1String("DRAFTS"))
        return l10n.folderDrafts();
    if (type == QLatin1String("SENT"))
        return l10n.folderSent();
    if (type == QLatin1String("ARCHIVE"))
        return l10n.folderArchive();
    if (type == QLatin1String("SPAM"))
        return l10n.folderSpam();
    if (type == QLatin1String("TRASH"))
        return l10n.folderTrash();
    return depth <= 0 ? folder.name.oneLine() : folder.leafName().oneLine();
}

QString iconeDeDossier(const QString &type)
{
    const QString t = type.toUpper();
    if (t == QLatin1String("INBOX"))
        return QStringLiteral("inbox");
    if (t == QLatin1String("SENT"))
        return QStringLiteral("send");
    if (t == QLatin1String("DRAFTS"))
        return QStringLiteral("drafts");
    if (t == QLatin1String("TRASH"))
        return QStringLiteral("delete");
    if (t == QLatin1String("ARCHIVE"))
        return QStringLiteral("archive");
    // JUNK shares the spam icon here; folderLabel has no case for it and shows such a folder under
    // its own name.
    if (t == QLatin1String("SPAM") || t == QLatin1String("JUNK"))
        return QStringLiteral("report");
    return QStringLiteral("folder");
}
