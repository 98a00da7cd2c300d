/*
 * Stores preferences in an INI file, with texts at the top level and lists as JSON text in a group
 * of their own. Key names are escaped before they reach QSettings and restored when listed. Each
 * setter removes the key's entry of the other kind before writing, so a key holds a text or a list
 * but not both. Changes are synced to the file at once.
 */
#include "kit/preferences/settings_preferences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QStandardPaths>

namespace kit {

namespace {
// Joined to an escaped key with a plain "/", which QSettings takes as the group separator; flat()
// must therefore be applied to the key alone, not to the joined path.
const QString kLists = QStringLiteral("__lists");

// QSettings reads "/" and "\" in a key as group separators; keys here are plain names.
QString flat(const QString &key)
{
    // For example, "a/b" becomes "a%2Fb" and stays one key at the top level.
    QString k = key;
    return k.replace(QLatin1Char('/'), QStringLiteral("%2F")).replace(QLatin1Char('\\'), QStringLiteral("%5C"));
}
QString unflat(const QString &key)
{
    QString k = key;
    return k.replace(QStringLiteral("%2F"), QStringLiteral("/"))
        .replace(QStringLiteral("%5C"), QStringLiteral("\\"));
}
} // namespace

SettingsPreferences::SettingsPreferences(const QString &filePath)
    : settings_(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{}

// Defined here, where QSettings is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
SettingsPreferences::~SettingsPreferences() = default;

// The folder depends on the application's name, so that must be set before this is called, also
// when it is called as the constructor's default argument.
QString SettingsPreferences::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
           + QStringLiteral("/preferences.ini");
}

QString SettingsPreferences::filePath() const
{
    return settings_->fileName();
}

std::optional<QString> SettingsPreferences::text(const QString &key) const
{
    const QString k = flat(key);
    if (!settings_->contains(k))
        return std::nullopt;
    return settings_->value(k).toString();
}

void SettingsPreferences::setText(const QString &key, const QString &value)
{
    settings_->remove(kLists + QLatin1Char('/') + flat(key));
    settings_->setValue(flat(key), value);
    settings_->sync();
}

// Gives the whole list or nothing: text that is no JSON array, or one element that is no string,
// makes the result absent. A stored empty array gives an empty list, not an absent one.
std::optional<QStringList> SettingsPreferences::textList(const QString &key) const
{
    const QString k = kLists + QLatin1Char('/') + flat(key);
    if (!settings_->contains(k))
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(settings_->value(k).toString().toUtf8());
    if (!doc.isArray())
        return std::nullopt;
    QStringList out;
    for (const QJsonValue &v : doc.array()) {
        if (!v.isString())
            return std::nullopt;
        out.append(v.toString());
    }
    return out;
}

void SettingsPreferences::setTextList(const QString &key, const QStringList &value)
{
    settings_->remove(flat(key));
    // The items "a,b" and "c" are stored as the single string ["a,b","c"], so the comma inside an
    // item can't split it.
    settings_->setValue(kLists + QLatin1Char('/') + flat(key),
                        QString::fromUtf8(
                            QJsonDocument(QJsonArray::fromStringList(value)).toJson(QJsonDocument::Compact)));
    settings_->sync();
}

bool SettingsPreferences::contains(const QString &key) const
{
    return settings_->contains(flat(key)) || settings_->contains(kLists + QLatin1Char('/') + flat(key));
}

void SettingsPreferences::remove(const QString &key)
{
    settings_->remove(flat(key));
    settings_->remove(kLists + QLatin1Char('/') + flat(key));
    settings_->sync();
}

QStringList SettingsPreferences::keys() const
{
    QStringList out;
    // childKeys() gives just the keys directly in the current group, so the lists need a second
    // pass inside their own group.
    for (const QString &k : settings_->childKeys())
        out.append(unflat(k));
    settings_->beginGroup(kLists);
    for (const QString &k : settings_->childKeys())
        out.append(unflat(k));
    // Without this, later lookups on the same settings object would still be made inside the
    // lists' group.
    settings_->endGroup();
    out.removeDuplicates();
    out.sort();
    return out;
}

void SettingsPreferences::clear()
{
    settings_->clear();
    settings_->sync();
}

} // namespace kit
