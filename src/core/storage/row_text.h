// Builds the text form shared by rows and value sets: "Type(name: value, name: value)".
#pragma once

#include <QString>

#include <optional>

class RowText {
public:
    explicit RowText(const char *type);

    RowText &field(const char *name, const QString &value);
    RowText &field(const char *name, qint64 value);
    RowText &field(const char *name, const std::optional<QString> &value);
    // A value-set entry: absent, or present (possibly present with nothing).
    template<class T>
    RowText &entry(const char *name, const std::optional<T> &value)
    {
        if (!value)
            return raw(name, QStringLiteral("absent"));
        return field(name, *value);
    }
    QString toString() const { return text_ + QLatin1Char(')'); }

private:
    RowText &raw(const char *name, const QString &value);

    QString text_;
    bool first_ = true;
};
