#include "features/apps/presentation/file_link.h"

#include "core/api/build_settings.h"
#include "kit/richtext/editor/rich_text_edit.h"

#include <QJsonValue>
#include <QUrl>

namespace {

QString segment(const QString &id)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QString formValue(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value, QByteArray(" ")))
        .replace(QLatin1Char(' '), QLatin1Char('+'));
}

} // namespace

std::optional<FileLink> FileLink::pour(const DriveItem &item)
{
    return pour(item, BuildSettings::hubOrigin());
}

std::optional<FileLink> FileLink::pour(const DriveItem &item, const QString &hubOrigin)
{
    if (!item.driveId || !item.parentId)
        return std::nullopt;
    QString origin = hubOrigin;
    while (origin.endsWith(QLatin1Char('/')))
        origin.chop(1);
    return FileLink{item.name, origin + QStringLiteral("/drive/") + segment(*item.driveId)
                                   + QStringLiteral("/folder/") + segment(*item.parentId)
                                   + QStringLiteral("?item=") + formValue(item.id)};
}

void insertFileLink(kit::richtext::RichTextEdit &editor, const FileLink &link)
{
    const kit::richtext::TextSelection selection = editor.selection();
    const qsizetype offset = selection.isValid() ? selection.baseOffset
                                                 : std::max<qsizetype>(0, editor.length() - 1);
    // The name goes into the mail in its one-line shown form: with its bidirectional controls
    // it would also pull the text typed after it into a reversed run, and a line break would
    // split the link.
    const QString name = link.name.oneLine();
    const qsizetype length = name.size();
    editor.replace(offset, 0, name);
    editor.setSelection({offset, offset + length});
    editor.formatSelection(QStringLiteral("link"), QJsonValue(link.url));
    editor.setSelection({offset + length, offset + length});
}
