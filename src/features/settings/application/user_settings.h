// The user's preferences: the server's key -> text map with typed getters and their defaults.
#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <optional>

// A snapshot whose list does not change once built: copies share it, and a change means a new
// object from withOverride(). Texts are converted at each getter call, so a value that does not
// fit its type does no harm until it is read, and then gives a fallback or a clamped number.
class UserSettings {
public:
    using Values = QList<QPair<QString, QString>>;

    // Allocates its own empty list, so two default-built objects compare unequal.
    UserSettings() : values_(std::make_shared<const Values>()) {}
    explicit UserSettings(Values values) : values_(std::make_shared<const Values>(std::move(values))) {}

    // The reference lasts as long as some snapshot holds the list, so do not keep one taken from a
    // temporary.
    const Values &values() const { return *values_; }
    std::optional<QString> value(const QString &key) const;

    // A copy with `key` set: an existing key keeps its place, a new one goes last.
    UserSettings withOverride(const QString &key, const QString &value) const;

    // The text getters return what is stored without checking it: the default stands in for an
    // absent key, not for an empty or unknown text.
    QString themeMode() const { return textOf(QStringLiteral("themeMode"), QStringLiteral("system")); }
    QString displayLanguage() const
    {
        return textOf(QStringLiteral("displayLanguage"), QStringLiteral("system"));
    }
    QString density() const { return textOf(QStringLiteral("density"), QStringLiteral("default")); }
    QString readingPanePosition() const
    {
        return textOf(QStringLiteral("readingPanePosition"), QStringLiteral("right"));
    }
    QString afterMoveOrDelete() const
    {
        return textOf(QStringLiteral("afterMoveOrDelete"), QStringLiteral("list"));
    }
    QString messageZoom() const { return textOf(QStringLiteral("messageZoom"), QStringLiteral("normal")); }
    QString keyboardScheme() const
    {
        return textOf(QStringLiteral("keyboardScheme"), QStringLiteral("outlook"));
    }
    // The switches take no default of their own: boolOf() reads an absent key as true.
    bool focusedInbox() const { return boolOf(QStringLiteral("focusedInbox")); }
    bool senderFirst() const { return boolOf(QStringLiteral("senderFirst")); }
    bool markReadOnOpen() const { return boolOf(QStringLiteral("markReadOnOpen")); }
    bool blockRemoteImages() const { return boolOf(QStringLiteral("blockRemoteImages")); }
    bool messageBodyLight() const { return boolOf(QStringLiteral("messageBodyLight")); }
    int previewLines() const { return intOf(QStringLiteral("previewLines"), 2, 0, 3); }
    // A stored "60" gives 30 and "-4" gives 0; a text that is not a number gives 5.
    int undoSendSeconds() const { return intOf(QStringLiteral("undoSendSeconds"), 5, 0, 30); }
    double messageTextScale() const;

    // Snapshots have identity, not value, equality.
    bool operator==(const UserSettings &other) const { return values_ == other.values_; }

private:
    QString textOf(const QString &key, const QString &fallback) const;
    bool boolOf(const QString &key) const;
    int intOf(const QString &key, int fallback, int low, int high) const;

    std::shared_ptr<const Values> values_;
};
