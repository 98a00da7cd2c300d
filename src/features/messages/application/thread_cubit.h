// The conversation of one thread, and trashing it as a whole.
#pragma once

#include "features/messages/application/thread_state.h"
#include "kit/cubit.h"

#include <QCoroTask>
#include <QString>

#include <memory>

class MessageRepository;

class ThreadCubit : public kit::Cubit<ThreadState> {
    Q_OBJECT
public:
    ThreadCubit(std::shared_ptr<MessageRepository> repository, QString accountId, QString threadId,
                QObject *parent = nullptr);

    const QString &threadId() const { return threadId_; }

    QCoro::Task<> load();
    // Trashes every message of the loaded conversation but its drafts, in one request;
    // answers how many the server trashed (0 on failure).
    QCoro::Task<int> trashAll();

private:
    std::shared_ptr<MessageRepository> repository_;
    QString accountId_;
    QString threadId_;
};
