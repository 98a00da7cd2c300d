// A row of segments standing for one exclusive choice, with at most one selected: a value no
// segment stands for selects none (an exclusive button group cannot show that). The chosen
// segment takes the tonal look, the others keep their outline; none carries a check mark.
// One Tab stop moved with the arrow keys (see ChoiceKeys). Picking the selected segment
// reports nothing.
#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>

class ChoiceKeys;
class QPushButton;

class SegmentedChoice : public QWidget {
    Q_OBJECT
public:
    struct Segment {
        QString value;
        QString label;
        QIcon icon = {};
        // The segment button's object name; empty: the choice's key, "-" and the value.
        QString name = {};
    };
    enum class Density { compact, regular };

    SegmentedChoice(const QString &key, QList<Segment> segments, QWidget *parent = nullptr);

    // Compact segments (the default) are 28 px high, regular ones the buttons' usual height.
    void setDensity(Density density);
    // Segments that share the whole width between them rather than keeping their own.
    void setStretched(bool stretched);

    void setSelected(const QString &value);
    QString selected() const { return selected_; }
    QPushButton *segment(const QString &value) const;

Q_SIGNALS:
    // A person chose `value` (a click, Space, Return or an arrow key).
    void chosen(const QString &value);

private:
    void restyle(QPushButton *button, bool on);

    QList<Segment> segments_;
    QList<QPushButton *> buttons_;
    ChoiceKeys *keys_;
    QString selected_;
};
