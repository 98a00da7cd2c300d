// The display section of the settings dialog: every preference the user can change, each
// written at once through the settings holder. It keeps no state of its own: it redraws from
// every snapshot the holder announces.
#pragma once

#include "core/widgets/segmented_choice.h"

#include <QWidget>

#include <functional>
#include <memory>

class UserSettings;
class UserSettingsCubit;

class DisplaySettingsSection : public QWidget {
    Q_OBJECT
public:
    // `settings` null: the registry's holder (the one the root view provides).
    explicit DisplaySettingsSection(std::shared_ptr<UserSettingsCubit> settings = nullptr,
                                    QWidget *parent = nullptr);

    // The value the row's control shows as chosen ("" when no segment is selected).
    QString shownValue(const QString &key) const;

private:
    struct Row {
        QString key;
        std::function<QString(const UserSettings &)> shown;
        std::function<void(const QString &)> show;
    };
    void render();

    std::shared_ptr<UserSettingsCubit> settings_;
    QList<Row> rows_;
};
