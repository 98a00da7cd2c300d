// Account answers as the client reads them: a mail account with its folders, a folder, and
// the state of a history import.
#include "features/account/domain/folder.h"
#include "features/account/domain/history_import.h"
#include "features/account/domain/mail_account.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QJsonObject json = QJsonDocument::fromJson(
                                 QByteArray::fromRawData(reinterpret_cast<const char *>(data),
                                                         qsizetype(size)))
                                 .object();
    try {
        (void)MailAccount::fromJson(json);
    } catch (const std::exception &) {
    }
    try {
        (void)Folder::fromJson(json);
    } catch (const std::exception &) {
    }
    try {
        const HistoryImport import = HistoryImport::fromJson(json);
        (void)import.isActive();
        (void)import.isPausedForBudget();
    } catch (const std::exception &) {
    }
    return 0;
}
