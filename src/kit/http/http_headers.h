// Header fields of a request or an answer: order kept, names compared without case.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace kit {

class HttpHeaders {
public:
    using Entry = std::pair<QString, QString>;

    HttpHeaders() = default;
    HttpHeaders(std::initializer_list<Entry> entries);

    // Replaces every field of that name (the first keeps its place).
    void set(const QString &name, const QString &value);
    // Adds one more field, keeping those already there.
    void add(const QString &name, const QString &value);
    void remove(const QString &name);
    bool contains(const QString &name) const;
    // The first field of that name.
    std::optional<QString> value(const QString &name) const;
    QStringList values(const QString &name) const;

    // Fields of `other` replace those of the same name here; the others are added.
    void merge(const HttpHeaders &other);

    const QList<Entry> &entries() const { return entries_; }
    bool isEmpty() const { return entries_.isEmpty(); }

    bool operator==(const HttpHeaders &other) const = default;

private:
    QList<Entry> entries_;
};

} // namespace kit
