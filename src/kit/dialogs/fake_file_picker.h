// A file picker for unit tests of the logic behind a picker: answers with the files queued,
// then with nothing (a cancel), and records what each call asked for. Journeys use the real
// dialog instead.
#pragma once

#include "kit/dialogs/file_picker.h"

#include <QList>

#include <deque>

namespace kit {

class FakeFilePicker : public FilePicker {
public:
    QCoro::Task<QList<PickedFile>> pick(QWidget *, FilePickRequest request) override
    {
        asked.append(request.extensions);
        requests.append(request);
        if (answers_.empty())
            co_return QList<PickedFile>();
        std::optional<PickedFile> next = answers_.front();
        answers_.pop_front();
        co_return next ? QList<PickedFile>{*next} : QList<PickedFile>();
    }

    // The next call picks `path` (as it is on disk when queued).
    void queue(const QString &path) { answers_.push_back(describe(path)); }
    void queueCancel() { answers_.push_back(std::nullopt); }

    QList<QStringList> asked;
    QList<FilePickRequest> requests;

private:
    std::deque<std::optional<PickedFile>> answers_;
};

} // namespace kit
