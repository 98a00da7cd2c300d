/*
 * Keeps the list under one preferences key and rewrites it whole on each change; without a
 * preferences object, loading gives an empty list and changes do nothing.
 */
#include "app/shell/ribbon/search_history_store.h"

#include "kit/preferences/preferences.h"

SearchHistoryStore::SearchHistoryStore(std::shared_ptr<kit::Preferences> preferences)
    : preferences_(std::move(preferences))
{}

QStringList SearchHistoryStore::load() const
{
    if (!preferences_)
        return {};
    return preferences_->textList(kKey).value_or(QStringList{});
}

QCoro::Task<> SearchHistoryStore::record(QString query)
{
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty() || !preferences_)
        co_return;
    // Skipping the old copy before the cut keeps texts unique: with eight entries, repeating the
    // fifth moves it to the head and drops none, while a new text drops the eighth.
    QStringList next{trimmed};
    for (const QString &entry : load())
        if (entry != trimmed)
            next << entry;
    preferences_->setTextList(kKey, next.mid(0, kMaxEntries));
    co_return;
}

QCoro::Task<> SearchHistoryStore::remove(QString query)
{
    if (!preferences_)
        co_return;
    QStringList next = load();
    next.removeAll(query);
    preferences_->setTextList(kKey, next);
    co_return;
}

void SearchHistoryStore::clear()
{
    if (preferences_)
        preferences_->remove(kKey);
}
