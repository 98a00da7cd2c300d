// The search results column: runs the search of the route's query itself, shows the results
// as message rows with a count line and a load-more footer, and offers the row actions that
// make sense outside a folder.
#pragma once

#include "features/messages/domain/compose_prefill.h"
#include "l10n/app_l10n.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class FolderListCubit;
class MessageListModel;
class MessageRepository;
class MessageRowDelegate;
class MessageRowsView;
class QLabel;
class QPushButton;
class QStackedWidget;
class SearchCubit;
class AppError;
struct MessageSummary;
enum class MessageRowAction;

class SearchResultsView : public QWidget {
    Q_OBJECT
public:
    using ComposeAction = ComposePrefill::Answer;

    SearchResultsView(QString query, QString accountId, std::optional<QString> scope,
                      std::shared_ptr<MessageRepository> repository, QString folderToken,
                      std::optional<QString> openMessageId, QWidget *parent = nullptr);
    ~SearchResultsView() override;

    const QString &query() const { return query_; }
    const std::optional<QString> &scope() const { return scope_; }
    SearchCubit *cubit() const { return cubit_; }
    MessageListModel *model() const { return model_; }
    MessageRowsView *rows() const { return rows_; }

    // The open message changed while the query stayed: only the highlighted row follows.
    void setOpenMessageId(std::optional<QString> id);
    // The route's folder changed while the query and the scope stayed: the results stay.
    void setFolderToken(QString folderToken);
    const QString &folderToken() const { return folderToken_; }

    // Goes to a location of the router; set by the host.
    std::function<void(const QString &location)> navigate;

    // The texts of the error view, by the error's kind.
    static QString errorText(const AppError &error, const AppL10n &l10n);

    // Row intents, also reached from the rows' context menu.
    void openResult(const MessageSummary &message);
    void runAction(const MessageSummary &message, MessageRowAction action);
    QCoro::Task<> categorize(MessageSummary message);
    QCoro::Task<> composeFrom(ComposeAction action, MessageSummary message);

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void attachFolders();
    void render();
    void renderLoaded();
    void renderTexts();
    void showRowMenu(const QPoint &pos);
    std::optional<QString> archiveFolderId() const;
    QString folderRoute() const;
    AppL10n texts() const;

    QString query_;
    QString accountId_;
    std::optional<QString> scope_;
    std::shared_ptr<MessageRepository> repository_;
    QString folderToken_;
    std::optional<QString> openMessageId_;

    SearchCubit *cubit_ = nullptr;
    QPointer<FolderListCubit> folders_;
    QMetaObject::Connection foldersConnection_;

    QLabel *title_ = nullptr;
    QPushButton *close_ = nullptr;
    QStackedWidget *area_ = nullptr;
    QWidget *loading_ = nullptr;
    QWidget *error_ = nullptr;
    QLabel *errorText_ = nullptr;
    QLabel *empty_ = nullptr;
    QWidget *results_ = nullptr;
    QLabel *count_ = nullptr;
    MessageListModel *model_ = nullptr;
    MessageRowDelegate *delegate_ = nullptr;
    MessageRowsView *rows_ = nullptr;
    QWidget *footer_ = nullptr;
    QPushButton *loadMore_ = nullptr;
    QWidget *loadingMore_ = nullptr;
};
