// One search's results, paged by offset, with the few actions its rows offer.
#pragma once

#include "features/messages/application/search_state.h"
#include "kit/cubit.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class MessageRepository;

class SearchCubit : public kit::Cubit<SearchState> {
    Q_OBJECT
public:
    static constexpr int pageSize = 50;

    // `folderId` limits the search to one folder.
    SearchCubit(std::shared_ptr<MessageRepository> repository, QString accountId,
                std::optional<QString> folderId = std::nullopt, QObject *parent = nullptr);

    // Starts again from the loading state; answers of an earlier run or page are dropped.
    QCoro::Task<> run(QString query);
    // The next page, when the last one was full and none is being fetched. Rows already
    // held are not added twice.
    QCoro::Task<> loadMore();

    // Shown at once, put back as they were when the server refuses. The categories' change
    // tells its refusal, for the dialog it was typed in.
    QCoro::Task<std::optional<AppError>> categorizeOne(QString id, QList<kit::OutsideText> categories);
    QCoro::Task<> setRead(QString id, bool read);
    QCoro::Task<> setFlagged(QString id, bool flagged);
    // The row leaves the results once the server has done it.
    QCoro::Task<> moveOne(QString id, QString folderId);
    QCoro::Task<> trashOne(QString id);

private:
    using RowChange = std::function<MessageSummary(const MessageSummary &)>;
    using RowRequest = std::function<QCoro::Task<>(MessageRepository &, QString account, QString id)>;

    QCoro::Task<std::optional<AppError>> updateOptimistically(QString id, RowChange change,
                                                              RowRequest request);
    QCoro::Task<> updateFlags(QString id, std::optional<bool> read, std::optional<bool> flagged);
    QCoro::Task<> removeVia(QString id, RowRequest request);

    std::shared_ptr<MessageRepository> repository_;
    QString accountId_;
    std::optional<QString> folderId_;
    int generation_ = 0;
};
