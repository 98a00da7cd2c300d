// The user's recent mail searches in the local preferences: newest first, no two equal
// texts (letter case counts), at most eight.
#pragma once

#include <QCoroTask>
#include <QStringList>

#include <memory>

namespace kit {
class Preferences;
}

class SearchHistoryStore {
public:
    static inline const QString kKey = QStringLiteral("mail.search.history");
    static constexpr int kMaxEntries = 8;

    explicit SearchHistoryStore(std::shared_ptr<kit::Preferences> preferences);

    QStringList load() const;
    // The trimmed query goes to the head; an empty one is not kept.
    QCoro::Task<> record(QString query);
    // Every entry equal to `query` (untrimmed) goes.
    QCoro::Task<> remove(QString query);
    // Every entry goes.
    void clear();

private:
    std::shared_ptr<kit::Preferences> preferences_;
};
