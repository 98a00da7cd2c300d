/*
 * Keeps header fields in a plain list and finds them by scanning it with a case-blind name
 * comparison. Replacing and appending are separate operations, and both the list constructor and
 * merge are built on them.
 */
#include "kit/http/http_headers.h"

namespace kit {

namespace {
bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
} // namespace

HttpHeaders::HttpHeaders(std::initializer_list<Entry> entries)
{
    // Goes through set, so a repeated name ends up as one field with the last value.
    for (const auto &e : entries)
        set(e.first, e.second);
}

void HttpHeaders::set(const QString &name, const QString &value)
{
    bool placed = false;
    // The first match takes the value but keeps its place and spelling; later matches are erased.
    // With A:1, B:2, a:3, setting "a" to 9 leaves A:9, B:2. erase returns the next position, so
    // that branch must not advance.
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (sameName(it->first, name)) {
            if (!placed) {
                it->second = value;
                placed = true;
                ++it;
            } else {
                it = entries_.erase(it);
            }
        } else {
            ++it;
        }
    }
    if (!placed)
        entries_.append({name, value});
}

void HttpHeaders::add(const QString &name, const QString &value)
{
    entries_.append({name, value});
}

void HttpHeaders::remove(const QString &name)
{
    entries_.removeIf([&](const Entry &e) { return sameName(e.first, name); });
}

bool HttpHeaders::contains(const QString &name) const
{
    for (const auto &e : entries_)
        if (sameName(e.first, name))
            return true;
    return false;
}

std::optional<QString> HttpHeaders::value(const QString &name) const
{
    for (const auto &e : entries_)
        if (sameName(e.first, name))
            return e.second;
    return std::nullopt;
}

QStringList HttpHeaders::values(const QString &name) const
{
    QStringList out;
    for (const auto &e : entries_)
        if (sameName(e.first, name))
            out.append(e.second);
    return out;
}

void HttpHeaders::merge(const HttpHeaders &other)
{
    // Names already taken from other: the first field of a name replaces ours, and its repeats are
    // added. Merging X:2, x:3 into X:1 gives X:2, x:3; without this list the second would
    // overwrite the first.
    QStringList seen;
    for (const auto &e : other.entries_) {
        bool again = false;
        for (const auto &s : seen)
            again = again || sameName(s, e.first);
        if (again) {
            add(e.first, e.second);
        } else {
            set(e.first, e.second);
            seen.append(e.first);
        }
    }
}

} // namespace kit
