/*
 * Turns the JSON answers of the drive service into lists of typed models. A listing method awaits
 * the answer from the client, then hands it whole to one template that reads the elements in
 * order; the restore call only posts. The methods are coroutines, so a failure in the request or
 * in the parsing reaches the caller when it awaits the task.
 */
#include "features/files/data/files_repository.h"

#include "core/api/api_path.h"
#include "core/api/mail_api_client.h"
#include "kit/json/json_type_error.h"

#include <QJsonArray>

namespace {

template<class Model>
QList<Model> listOf(const QJsonObject &answer)
{
    const QJsonArray list = dataList(answer, AbsentList::empty);
    QList<Model> models;
    models.reserve(list.size());
    for (const QJsonValue &element : list) {
        // One bad element throws away the models read so far, so a caller cannot mistake a partial
        // list for the full one.
        if (!element.isObject())
            throw JsonTypeError("drive listing: an element is not an object");
        models.append(Model::fromJson(element.toObject()));
    }
    return models;
}

QueryParams limitQuery(const char *name, int value)
{
    // A count of 50 under "limit" becomes the single pair limit=50.
    return {{QString::fromLatin1(name), QString::number(value)}};
}

} // namespace

QCoro::Task<QList<Drive>> FilesRepository::loadDrives()
{
    // The coroutine holds its own share of the client, so the request can finish even if the
    // repository is destroyed while it is suspended.
    auto api = api_;
    co_return listOf<Drive>(co_await api->getJson(QStringLiteral("/api/v1/drives")));
}

// The ids come by value: the coroutine may outlive the caller's strings, and a reference would
// then dangle.
QCoro::Task<QList<DriveItem>> FilesRepository::loadChildren(QString driveId, QString itemId)
{
    auto api = api_;
    const QString path = apiPath(QStringLiteral("/api/v1/drives/%1/items/%2/children"), {driveId, itemId});
    co_return listOf<DriveItem>(co_await api->getJson(path));
}

QCoro::Task<QList<DriveItem>> FilesRepository::loadTrash(QString driveId)
{
    auto api = api_;
    const QString path = apiPath(QStringLiteral("/api/v1/drives/%1/trash"), {driveId});
    co_return listOf<DriveItem>(co_await api->getJson(path));
}

QCoro::Task<QList<DriveItem>> FilesRepository::loadRecent(int limit)
{
    auto api = api_;
    co_return listOf<DriveItem>(
        co_await api->getJson(QStringLiteral("/api/v1/drives/recent-items"), limitQuery("limit", limit)));
}

QCoro::Task<QList<SharedItem>> FilesRepository::loadSharedWithMe(int limit)
{
    auto api = api_;
    co_return listOf<SharedItem>(
        co_await api->getJson(QStringLiteral("/api/v1/drives/shared-with-me"), limitQuery("limit", limit)));
}

QCoro::Task<QList<SharedItem>> FilesRepository::loadSharedByMe()
{
    auto api = api_;
    co_return listOf<SharedItem>(co_await api->getJson(QStringLiteral("/api/v1/drives/shared-by-me"),
                                                       limitQuery("size", kSharedByMeSize)));
}

QCoro::Task<QList<DriveItem>> FilesRepository::loadStarred()
{
    auto api = api_;
    co_return listOf<DriveItem>(
        co_await api->getJson(QStringLiteral("/api/v1/starred"), limitQuery("limit", kStarredLimit)));
}

QCoro::Task<> FilesRepository::restoreFromTrash(QString driveId, QString itemId)
{
    auto api = api_;
    const QString path = apiPath(QStringLiteral("/api/v1/drives/%1/trash/%2/restore"), {driveId, itemId});
    co_await api->postJson(path, kit::OrderedJson::object());
}
