// Clearing out one sender: at once (their messages of the current folder go to the trash,
// at most 100 per confirmation) or for good (the rule editor, prefilled with the sender).
#pragma once

#include "kit/safe_html/outside_text.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class MessageRepository;
class QWidget;

struct SweepRequest {
    QString accountId;
    QString folderId;
    std::optional<QString> folderName;
    kit::OutsideText senderAddress;
    std::shared_ptr<MessageRepository> repository;
    std::function<void()> done;                            // after a sweep that worked
    std::function<void(const QString &location)> navigate; // to the rule editor
};

// The most messages one confirmation moves to the trash.
inline constexpr int kSweepPageSize = 100;

// Completes when the dialog has closed.
QCoro::Task<> showSweepDialog(QWidget *context, SweepRequest request);
