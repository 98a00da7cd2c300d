// A file picker for tests: answers with the files queued, then with nothing (a cancel), and
// records the extensions each call asked for.
#pragma once

#include "kit/dialogs/file_picker.h"

#include <QList>

#include <deque>

namespace kit {

class FakeFilePicker : public FilePicker {
public:
    QCoro::Task<std::optional<PickedFile>> pickFile(QWidget *, QStringList extensions) override
    {
        asked.append(extensions);
        if (answers_.empty())
            co_return std::nullopt;
        std::optional<PickedFile> next = answers_.front();
        answers_.pop_front();
        co_return next;
    }

    // The next call picks `path` (as it is on disk when queued).
    void queue(const QString &path) { answers_.push_back(describe(path)); }
    void queueCancel() { answers_.push_back(std::nullopt); }

    QList<QStringList> asked;

private:
    std::deque<std::optional<PickedFile>> answers_;
};

} // namespace kit
