// Choosing files on disk. The answer names each file and its size; the content stays on disk,
// so a caller can stream an archive of several gigabytes instead of holding it in memory (or
// read a small one with readFileContent, off the UI thread).
#pragma once

#include <QCoroTask>
#include <QList>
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

struct FilePickRequest {
    QString title;          // the dialog's title (the toolkit's own when empty)
    QString filterName;     // named before the patterns ("vCard (*.vcf)")
    QStringList extensions; // without the dot; any file when empty
    bool several = false;   // several files at once
};

class FilePicker {
public:
    virtual ~FilePicker() = default;

    // The files the user chose over `context`'s window; empty when the user cancels or the
    // window goes away.
    virtual QCoro::Task<QList<PickedFile>> pick(QWidget *context, FilePickRequest request) = 0;

    // One existing file whose extension is one of `extensions` (any file when empty); nothing
    // when the user cancels.
    QCoro::Task<std::optional<PickedFile>> pickFile(QWidget *context, QStringList extensions);

    // The process picker (Qt's own file dialog unless a test replaced it).
    static std::shared_ptr<FilePicker> current();
    static void setCurrent(std::shared_ptr<FilePicker> picker);

    // The answer for `path` as it is on disk now; nothing when it is not a readable file.
    static std::optional<PickedFile> describe(const QString &path);
};

// Qt's own dialog (not the platform's), so that it can be typed into in every environment.
// The only place the program makes a file dialog.
class DesktopFilePicker : public FilePicker {
public:
    QCoro::Task<QList<PickedFile>> pick(QWidget *context, FilePickRequest request) override;
};

} // namespace kit
