// Preferences kept in memory, for tests.
#pragma once

#include "kit/preferences/preferences.h"

#include <QMap>

#include <variant>

namespace kit {

// Holds texts and text lists in one map from key to variant, so a key has one kind at a time:
// setTextList() on a key that held a text replaces it, and text() then finds nothing. The typed
// readers check both presence and kind before taking the value out. Nothing is written to disk,
// and keys() comes out sorted because QMap keeps its keys in order.
class MemoryPreferences : public Preferences {
public:
    std::optional<QString> text(const QString &key) const override
    {
        const auto it = values_.constFind(key);
        // The end test must come first, since the iterator is dereferenced next; the kind test
        // keeps std::get from throwing.
        if (it == values_.constEnd() || !std::holds_alternative<QString>(*it))
            return std::nullopt;
        return std::get<QString>(*it);
    }
    void setText(const QString &key, const QString &value) override { values_.insert(key, value); }
    std::optional<QStringList> textList(const QString &key) const override
    {
        const auto it = values_.constFind(key);
        if (it == values_.constEnd() || !std::holds_alternative<QStringList>(*it))
            return std::nullopt;
        return std::get<QStringList>(*it);
    }
    void setTextList(const QString &key, const QStringList &value) override { values_.insert(key, value); }
    bool contains(const QString &key) const override { return values_.contains(key); }
    void remove(const QString &key) override { values_.remove(key); }
    QStringList keys() const override { return values_.keys(); }
    void clear() override { values_.clear(); }

private:
    QMap<QString, std::variant<QString, QStringList>> values_;
};

} // namespace kit
