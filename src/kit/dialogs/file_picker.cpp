#include "kit/dialogs/file_picker.h"
#include "kit/dialogs/dialog_finished.h"

#include <QCoroSignal>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

namespace kit {

namespace {
std::shared_ptr<FilePicker> &currentPicker()
{
    static std::shared_ptr<FilePicker> picker = std::make_shared<DesktopFilePicker>();
    return picker;
}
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

QCoro::Task<std::optional<PickedFile>> DesktopFilePicker::pickFile(QWidget *context, QStringList extensions)
{
    QPointer<QFileDialog> dialog = new QFileDialog(context ? context->window() : nullptr);
    dialog->setObjectName(QStringLiteral("filePickerDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::ExistingFile);
    if (!extensions.isEmpty()) {
        QStringList patterns;
        for (const QString &extension : extensions)
            patterns << QStringLiteral("*.") + extension;
        dialog->setNameFilter(patterns.join(QLatin1Char(' ')));
    }
    dialog->open();
    const int result = co_await kit::dialogFinished(dialog.data());
    if (!dialog || result != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        co_return std::nullopt;
    co_return describe(dialog->selectedFiles().constFirst());
}

} // namespace kit
