/*
 * Reads a mail folder from JSON, which must hold its id, type and name, makes changed copies of
 * it, and compares or shortens its name.
 */
#include "features/account/domain/folder.h"

#include "kit/json/json_reader.h"

Folder Folder::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "Folder");
    Folder f;
    f.id = r.requiredText(QStringLiteral("id"));
    f.type = r.requiredText(QStringLiteral("type"));
    f.name = kit::OutsideText(r.requiredText(QStringLiteral("name")));
    f.parentId = r.optionalText(QStringLiteral("parentId"));
    f.position = r.smallInteger(QStringLiteral("position"));
    f.isSystem = r.boolean(QStringLiteral("isSystem"));
    f.unreadCount = r.smallInteger(QStringLiteral("unreadCount"));
    f.totalCount = r.smallInteger(QStringLiteral("totalCount"));
    f.accountId = r.optionalText(QStringLiteral("accountId"));
    f.isFavorite = r.boolean(QStringLiteral("isFavorite"));
    return f;
}

// An absent argument keeps the present value, so false and 0 are real changes and not omissions.
Folder Folder::copyWith(std::optional<bool> isFavorite, std::optional<kit::OutsideText> name,
                        std::optional<int> unreadCount) const
{
    Folder copy = *this;
    if (isFavorite)
        copy.isFavorite = *isFavorite;
    if (name)
        copy.name = *name;
    if (unreadCount)
        copy.unreadCount = *unreadCount;
    return copy;
}

bool Folder::isNamed(const QString &other, Qt::CaseSensitivity cs) const
{
    return name.rawForWire().compare(other, cs) == 0;
}

kit::OutsideText Folder::leafName() const
{
    const QString &raw = name.rawForWire();
    qsizetype last = -1;
    // The rightmost separator of any kind wins: "INBOX/Work.2024" has them at 5 and 10 and gives
    // "2024".
    for (const QChar separator : {QLatin1Char('/'), QLatin1Char('.'), QLatin1Char('\\')})
        last = qMax(last, raw.lastIndexOf(separator));
    // The whole name stands when there is no separator (-1), when the last one is in front, as in
    // ".Trash", or when nothing follows it, as in "Work/".
    if (last <= 0 || last == raw.size() - 1)
        return name;
    return kit::OutsideText(raw.mid(last + 1));
}
