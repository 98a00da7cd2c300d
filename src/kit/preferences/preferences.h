// The local preferences store: text and text-list values under plain keys.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kit {

class Preferences {
public:
    virtual ~Preferences() = default;

    // Absent when the key is unknown or holds a list.
    virtual std::optional<QString> text(const QString &key) const = 0;
    virtual void setText(const QString &key, const QString &value) = 0;
    // Absent when the key is unknown or holds a text.
    virtual std::optional<QStringList> textList(const QString &key) const = 0;
    virtual void setTextList(const QString &key, const QStringList &value) = 0;

    virtual bool contains(const QString &key) const = 0;
    virtual void remove(const QString &key) = 0;
    virtual QStringList keys() const = 0;
    virtual void clear() = 0;
};

} // namespace kit
