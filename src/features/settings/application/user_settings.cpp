/*
 * Looks settings up in the key and text list and turns the texts into typed values. The getters go
 * through textOf(), boolOf() and intOf(), which settle what a missing or unreadable value gives,
 * and withOverride() builds a new snapshot instead of changing this one.
 */
#include "features/settings/application/user_settings.h"

#include <algorithm>

std::optional<QString> UserSettings::value(const QString &key) const
{
    for (const auto &entry : *values_) {
        if (entry.first == key)
            return entry.second;
    }
    return std::nullopt;
}

UserSettings UserSettings::withOverride(const QString &key, const QString &value) const
{
    // Copied because other snapshots may share the list.
    Values copy = *values_;
    auto it = std::find_if(copy.begin(), copy.end(), [&](const auto &e) { return e.first == key; });
    if (it != copy.end())
        it->second = value;
    else
        copy.append({key, value});
    return UserSettings(std::move(copy));
}

double UserSettings::messageTextScale() const
{
    const QString zoom = messageZoom();
    if (zoom == QLatin1String("large"))
        return 1.2;
    if (zoom == QLatin1String("xlarge"))
        return 1.4;
    return 1.0;
}

QString UserSettings::textOf(const QString &key, const QString &fallback) const
{
    return value(key).value_or(fallback);
}

// An absent key counts as true. A stored text is true only when it is exactly "true", so "1" or
// "True" reads false.
bool UserSettings::boolOf(const QString &key) const
{
    const auto v = value(key);
    return !v || *v == QLatin1String("true");
}

// The result stays within low and high, the fallback included. With fallback 2 and range 0 to 3,
// "7" gives 3, "-1" gives 0 and "abc" gives 2.
int UserSettings::intOf(const QString &key, int fallback, int low, int high) const
{
    int result = fallback;
    if (const auto v = value(key)) {
        const QString text = v->trimmed();
        bool ok = false;
        // Decimal with an optional sign; anything else (including "3.0") is not an integer.
        const bool decimal = !text.isEmpty()
                             && std::all_of(text.begin() + ((text[0] == u'+' || text[0] == u'-') ? 1 : 0),
                                            text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        const qlonglong parsed = decimal ? text.toLongLong(&ok) : 0;
        if (ok)
            result = int(std::clamp<qlonglong>(parsed, low, high));
        else if (decimal)
            result = text.startsWith(u'-') ? low : high; // beyond 64 bits still clamps
    }
    return std::clamp(result, low, high);
}
