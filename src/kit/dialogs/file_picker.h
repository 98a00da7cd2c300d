// Choosing a file on disk. The answer names the file and its size; the content stays on disk,
// so a caller can stream an archive of several gigabytes instead of holding it in memory.
#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QWidget;

namespace kit {

struct PickedFile {
    QString path; // absolute
    QString name; // the file name alone
    qint64 size = 0;

    bool operator==(const PickedFile &) const = default;
};

class FilePicker {
public:
    virtual ~FilePicker() = default;

    // One existing file whose extension is one of `extensions` (without the dot; any file when
    // empty). Nothing when the user cancels.
    virtual QCoro::Task<std::optional<PickedFile>> pickFile(QWidget *context, QStringList extensions) = 0;

    // The process picker (Qt's own file dialog unless a test replaced it).
    static std::shared_ptr<FilePicker> current();
    static void setCurrent(std::shared_ptr<FilePicker> picker);

    // The answer for `path` as it is on disk now; nothing when it is not a readable file.
    static std::optional<PickedFile> describe(const QString &path);
};

// Qt's own dialog (not the platform's), so that it can be typed into in every environment.
class DesktopFilePicker : public FilePicker {
public:
    QCoro::Task<std::optional<PickedFile>> pickFile(QWidget *context, QStringList extensions) override;
};

} // namespace kit
