// The chat share app of the app pane: posts a short text about the open message into a
// conversation picked from the user's list. The list is asked once, when the view is first
// built; search, selection and error line survive a change of message.
#pragma once

#include "features/apps/domain/talk_channel.h"
#include "features/messages/domain/message_summary.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QMetaType>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class ProgressRing;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedLayout;
class TalkShareRepository;

Q_DECLARE_METATYPE(TalkChannel)

class TalkChannelModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { ChannelRole = Qt::UserRole + 1, KeyRole, SelectedRole };
    using QAbstractListModel::QAbstractListModel;

    void setChannels(QList<TalkChannel> channels);
    void setSelectedId(const std::optional<QString> &id);
    const QList<TalkChannel> &channels() const { return channels_; }
    int rowOf(const QString &id) const;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<TalkChannel> channels_;
    std::optional<QString> selected_;
};

class TalkShareApp : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPreviewLimit = 500;
    static constexpr int kBusyRing = 14;

    TalkShareApp(std::shared_ptr<TalkShareRepository> repository, std::optional<MessageSummary> message,
                 QWidget *parent = nullptr);
    ~TalkShareApp() override;

    // The text posted for a message (see the body's lines in the source).
    static QString corpsPour(const MessageSummary &message);

    // A new message (or none): the header and the posted body follow it; the rest stays.
    void setMessage(std::optional<MessageSummary> message);
    const std::optional<QString> &selectedId() const { return selectedId_; }
    bool isBusy() const { return busy_; }
    QListView *list() const { return list_; }
    // Where a conversation's row is, in the list's viewport (empty when filtered out).
    QRect channelRect(const QString &id) const;
    // Starts a new list request (the retry button).
    void reload();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    void showHeader();
    void refilter();
    void select(const QString &id);
    void updateShareButton();
    void share();
    QCoro::Task<> loadChannels();
    QCoro::Task<> post(TalkChannel channel, MessageSummary message);

    std::shared_ptr<TalkShareRepository> repository_;
    std::optional<MessageSummary> message_;
    std::optional<QList<TalkChannel>> channels_; // absent while the request runs or failed
    std::optional<QString> listError_;
    std::optional<QString> selectedId_;
    std::optional<QString> error_;
    bool busy_ = false;
    quint64 request_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    QStackedLayout *stack_ = nullptr;
    QLabel *noMessage_ = nullptr;
    QLabel *subject_ = nullptr;
    QLabel *sender_ = nullptr;
    QLineEdit *search_ = nullptr;
    QLabel *errorLine_ = nullptr;
    QStackedLayout *listStack_ = nullptr;
    QWidget *progress_ = nullptr;
    QWidget *listErrorBox_ = nullptr;
    QLabel *listErrorText_ = nullptr;
    QLabel *emptyText_ = nullptr;
    QListView *list_ = nullptr;
    TalkChannelModel *model_ = nullptr;
    QPushButton *submit_ = nullptr;
    ProgressRing *busyRing_ = nullptr;
};
