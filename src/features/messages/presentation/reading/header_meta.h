// The header block of an opened message: avatar, From/To/Cc/Bcc lines that fold to one line
// each, the action controls and the date.
#pragma once

#include "features/messages/presentation/reading/reading_format.h"

#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

class HeaderMeta : public QWidget {
    Q_OBJECT
public:
    // `avatarText`: the sender's name, else address, for the initials.
    HeaderMeta(const HeaderLabels &labels, const QString &avatarText, const std::optional<QDateTime> &date,
               const QList<QWidget *> &actions, QWidget *parent = nullptr);

    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);
    // Whether it already shows these lines, initials and date: then only its actions change.
    bool shows(const HeaderLabels &labels, const QString &avatarText,
               const std::optional<QDateTime> &date) const;
    // Takes the new action controls; the previous ones go.
    void setActions(const QList<QWidget *> &actions);

private:
    void addLine(const QString &key, const QString &label, const QString &value);
    void update();

    HeaderLabels labels_;
    QString avatarText_;
    std::optional<QDateTime> date_;
    QWidget *actionHost_ = nullptr;
    bool expanded_ = false;
    QVBoxLayout *lines_;
    QList<QLabel *> lineLabels_;
    QPushButton *expand_ = nullptr;
};
