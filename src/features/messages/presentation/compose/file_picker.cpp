#include "features/messages/presentation/compose/file_picker.h"

#include <QCoroSignal>
#include <QDir>
#include <QFileDialog>
#include <QPointer>

#include <memory>

namespace {

// Carries the dialog's answer to the waiting coroutine. The wait cannot be on the dialog
// itself: the resume is a queued call tied to the object it waits on, and a dialog deleted
// on close takes that call with it, leaving the caller suspended forever.
class FileDialogOutcome : public QObject {
    Q_OBJECT
public:
    void decide(const QStringList &files)
    {
        if (decided_)
            return;
        decided_ = true;
        Q_EMIT decided(files);
    }

Q_SIGNALS:
    void decided(QStringList files);

private:
    bool decided_ = false;
};

} // namespace

QCoro::Task<QStringList> compose::pickLocalFiles(QWidget *context, bool picturesOnly)
{
    auto outcome = std::make_unique<FileDialogOutcome>();
    FileDialogOutcome *relay = outcome.get();
    // Qt's own dialog: the same on every desktop, and one that opens where it is told to.
    auto *dialog = new QFileDialog(context ? context->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setDirectory(QDir::homePath());
    dialog->setFileMode(picturesOnly ? QFileDialog::ExistingFile : QFileDialog::ExistingFiles);
    if (picturesOnly)
        dialog->setNameFilter(QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.webp *.bmp)"));
    QObject::connect(dialog, &QFileDialog::finished, relay, [dialog, relay](int result) {
        relay->decide(result == QDialog::Accepted ? dialog->selectedFiles() : QStringList());
    });
    QObject::connect(dialog, &QObject::destroyed, relay, [relay] { relay->decide({}); });
    auto answer = qCoro(relay, &FileDialogOutcome::decided);
    dialog->open();
    co_return co_await std::move(answer);
}

#include "file_picker.moc"
