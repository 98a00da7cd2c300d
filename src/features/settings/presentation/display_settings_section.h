// The display section of the settings dialog: every preference the user can change, each
// written at once through the settings holder. It keeps no state of its own: it redraws from
// every snapshot the holder announces.
#pragma once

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

// A row of segments with at most one selected: a value no segment stands for selects none
// (an exclusive button group cannot show that). Picking the selected segment reports nothing.
class SegmentedChoice : public QWidget {
    Q_OBJECT
public:
    struct Segment {
        QString value;
        QString label;
    };
    // Segment buttons are named `key` + "-" + value.
    SegmentedChoice(const QString &key, QList<Segment> segments, QWidget *parent = nullptr);

    void setSelected(const QString &value);
    QString selected() const { return selected_; }

Q_SIGNALS:
    void chosen(const QString &value);

private:
    QList<Segment> segments_;
    QString selected_;
};
