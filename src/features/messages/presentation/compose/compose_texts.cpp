/*
 * Pure helpers that turn values into texts, comparisons and limits for the compose window. None of
 * them keeps state between calls apart from a constant word list.
 */
#include "features/messages/presentation/compose/compose_texts.h"

#include <QLocale>

#include <array>
#include <cmath>

namespace compose {

bool mentionsAttachment(const QString &subject, const QString &bodyText)
{
    // Both accented and unaccented spellings are listed because the search does not strip accents.
    // Entries are lower case, as the searched text is lowered first.
    static const std::array<QString, 15> words = {
        QStringLiteral("ci-joint"),        QStringLiteral("ci joint"),
        QStringLiteral("cijoint"),         QStringLiteral("ci-jointe"),
        QStringLiteral("ci-joints"),       QStringLiteral("ci-jointes"),
        QStringLiteral("piece jointe"),    QStringLiteral("pièce jointe"),
        QStringLiteral("pieces jointes"),  QStringLiteral("pièces jointes"),
        QStringLiteral("en piece jointe"), QStringLiteral("en pièce jointe"),
        QStringLiteral("attached"),        QStringLiteral("attachment"),
        QStringLiteral("enclosed"),
    };
    const QString all = (subject + QLatin1Char(' ') + bodyText).toLower();
    for (const QString &w : words)
        if (all.contains(w))
            return true;
    return false;
}

QString formatAttachmentSizeL10n(const AppL10n &texts, qint64 bytes)
{
    // The unit is chosen from the exact byte count and the number rounded afterwards: 1572864
    // bytes (1.5 MiB) give 2 MB, while 1048575 bytes stay below the bound and give 1024 KB.
    if (bytes >= 1048576)
        return texts.sizeUnitMB(QString::number(std::llround(double(bytes) / 1048576.0)));
    if (bytes < 1024)
        return texts.sizeUnitBytes(QString::number(bytes));
    return texts.sizeUnitKB(QString::number(std::llround(double(bytes) / 1024.0)));
}

QString savedAtText(const AppL10n &texts, const QDateTime &savedAt)
{
    return texts.composeDraftSavedAt(savedAt.toLocalTime().toString(QStringLiteral("HH:mm")));
}

QString scheduledWhen(const QDateTime &at)
{
    const QDateTime local = at.toLocalTime();
    return local.toString(QStringLiteral("dd/MM")) + QStringLiteral(" a ")
           + local.toString(QStringLiteral("HH")) + QLatin1Char('h') + local.toString(QStringLiteral("mm"));
}

QString fingerprint(const QString &to, const QString &cc, const QString &bcc, const QString &subject,
                    const QString &bodyText, const std::optional<QString> &bodyHtml)
{
    // The separator keeps field borders visible: To "ab" with an empty Cc and To "a" with Cc "b"
    // would otherwise both join to "ab". An absent HTML body counts as an empty one.
    const QChar nul(u'\0');
    return to + nul + cc + nul + bcc + nul + subject + nul + bodyText + nul + bodyHtml.value_or(QString());
}

QDate lastScheduleDay(const QDate &today)
{
    // For any day in 2025 this gives 1 January 2027.
    return QDate(today.year() + 2, 1, 1);
}

kit::richtext::RichTextEdit::Texts editorTexts(const AppL10n &texts)
{
    kit::richtext::RichTextEdit::Texts t;
    t.externalImage = texts.composeImageExternal();
    t.table.insertTitle = texts.tableInsertTitle();
    t.table.editTitle = texts.tableEditTitle();
    t.table.rows = texts.tableRows();
    t.table.columns = texts.tableColumns();
    t.table.cancel = texts.actionCancel();
    t.table.insert = texts.tableInsertAction();
    t.table.apply = texts.tableApplyAction();
    return t;
}

} // namespace compose
