#include "kit/dialogs/file_picker.h"

#include "kit/server_writes.h"

#include <QCoroSignal>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <memory>

namespace kit {

namespace {

std::shared_ptr<FilePicker> &currentPicker()
{
    static std::shared_ptr<FilePicker> picker = std::make_shared<DesktopFilePicker>();
    return picker;
}

// Carries the dialog's answer to the waiting coroutine. The selection is copied while the
// dialog is still there, in its `finished` handler: the dialog deletes itself on close, and a
// wait resumed later finds it gone. The wait cannot be on the dialog itself either: the resume
// is a queued call tied to the object waited on, which the deleted dialog would take with it.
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

std::shared_ptr<FilePicker> FilePicker::current()
{
    return currentPicker();
}

void FilePicker::setCurrent(std::shared_ptr<FilePicker> picker)
{
    currentPicker() = picker ? std::move(picker) : std::make_shared<DesktopFilePicker>();
}

std::optional<PickedFile> FilePicker::describe(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        return std::nullopt;
    return PickedFile{info.absoluteFilePath(), info.fileName(), info.size()};
}

QCoro::Task<std::optional<PickedFile>> FilePicker::pickFile(QWidget *context, QStringList extensions)
{
    FilePickRequest request;
    request.extensions = std::move(extensions);
    const QList<PickedFile> files = co_await pick(context, std::move(request));
    if (files.isEmpty())
        co_return std::nullopt;
    co_return files.constFirst();
}

QCoro::Task<QList<PickedFile>> DesktopFilePicker::pick(QWidget *context, FilePickRequest request)
{
    const auto outcome = std::make_unique<FileDialogOutcome>();
    FileDialogOutcome *relay = outcome.get();
    auto *dialog = new QFileDialog(context ? context->window() : nullptr, request.title);
    dialog->setObjectName(QStringLiteral("filePickerDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setDirectory(QDir::homePath());
    dialog->setFileMode(request.several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (!request.extensions.isEmpty()) {
        QStringList patterns;
        for (const QString &extension : std::as_const(request.extensions))
            patterns << QStringLiteral("*.") + extension;
        const QString joined = patterns.join(QLatin1Char(' '));
        dialog->setNameFilter(request.filterName.isEmpty()
                                  ? joined
                                  : request.filterName + QStringLiteral(" (") + joined + QLatin1Char(')'));
    }
    QObject::connect(dialog, &QFileDialog::finished, relay, [dialog, relay](int result) {
        relay->decide(result == QDialog::Accepted ? dialog->selectedFiles() : QStringList());
    });
    QObject::connect(dialog, &QObject::destroyed, relay, [relay] { relay->decide({}); });
    auto answer = qCoro(relay, &FileDialogOutcome::decided);
    dialog->open();
    const QStringList paths = co_await carried(std::move(answer));
    QList<PickedFile> files;
    for (const QString &path : paths)
        if (const std::optional<PickedFile> file = describe(path))
            files.append(*file);
    co_return files;
}

} // namespace kit

#include "file_picker.moc"
