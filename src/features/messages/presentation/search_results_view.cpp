#include "features/messages/presentation/search_results_view.h"

#include <QVBoxLayout>

SearchResultsView::SearchResultsView(QString query, QString accountId, std::optional<QString> scope,
                                     std::shared_ptr<MessageRepository> repository, QString folderToken,
                                     std::optional<QString> openMessageId, QWidget *parent)
    : QWidget(parent), query_(std::move(query)), accountId_(std::move(accountId)), scope_(std::move(scope)),
      repository_(std::move(repository)), folderToken_(std::move(folderToken)),
      openMessageId_(std::move(openMessageId))
{
    setObjectName(QStringLiteral("searchResultsView"));
    setFocusPolicy(Qt::StrongFocus);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
}
