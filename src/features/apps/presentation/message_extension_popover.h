// Shows a compose app of the catalogue in a small dialog over the compose window; the drive
// app inserts a link to the picked file into the message.
#pragma once

#include "features/apps/domain/mail_app.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class FilesRepository;
struct FileLink;

namespace kit::richtext {
class RichTextEdit;
}

// True when a link was inserted; false when the dialog was closed otherwise.
QCoro::Task<bool> showMessageExtension(QWidget *context, MailApp app,
                                       QPointer<kit::richtext::RichTextEdit> editor);

// The dialog's content: a header (icon, name, close) above the app or why it cannot run.
class MessageExtensionHost : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 340;
    static constexpr int kHeight = 480;

    MessageExtensionHost(const MailApp &app, std::shared_ptr<FilesRepository> repository,
                         std::function<void(FileLink)> onPick, std::function<void()> onClose,
                         QWidget *parent = nullptr);
};
