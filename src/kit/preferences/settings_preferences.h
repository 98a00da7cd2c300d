// Preferences in an INI file through QSettings. Texts are stored under their key as they
// are; lists are stored as JSON text in the [__lists] section, so a list of one item or an item holding a
// comma reads back exactly.
#pragma once

#include "kit/preferences/preferences.h"

#include <memory>

class QSettings;

namespace kit {

class SettingsPreferences : public Preferences {
public:
    explicit SettingsPreferences(const QString &filePath = defaultFilePath());
    ~SettingsPreferences() override;

    // "preferences.ini" in the application's configuration folder.
    static QString defaultFilePath();
    QString filePath() const;

    std::optional<QString> text(const QString &key) const override;
    void setText(const QString &key, const QString &value) override;
    std::optional<QStringList> textList(const QString &key) const override;
    void setTextList(const QString &key, const QStringList &value) override;
    bool contains(const QString &key) const override;
    void remove(const QString &key) override;
    QStringList keys() const override;
    void clear() override;

private:
    std::unique_ptr<QSettings> settings_;
};

} // namespace kit
