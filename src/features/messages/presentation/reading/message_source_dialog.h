// The raw source of a message: shown (as the server rebuilds it), copied, or saved as an
// .eml file named after the subject.
#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>

class MessageRepository;
class QWidget;

// Completes when the dialog has closed.
QCoro::Task<> showMessageSource(QWidget *context, QString accountId, QString messageId,
                                std::shared_ptr<MessageRepository> repository, QString subject);
