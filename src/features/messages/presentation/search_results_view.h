// The search results column: runs the search of the route's query itself.
#pragma once

#include <QWidget>

#include <memory>
#include <optional>

class MessageRepository;

class SearchResultsView : public QWidget {
    Q_OBJECT
public:
    SearchResultsView(QString query, QString accountId, std::optional<QString> scope,
                      std::shared_ptr<MessageRepository> repository, QString folderToken,
                      std::optional<QString> openMessageId, QWidget *parent = nullptr);

    const QString &query() const { return query_; }
    const std::optional<QString> &scope() const { return scope_; }

private:
    QString query_;
    QString accountId_;
    std::optional<QString> scope_;
    std::shared_ptr<MessageRepository> repository_;
    QString folderToken_;
    std::optional<QString> openMessageId_;
};
