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
    HeaderMeta(const HeaderLabels &labels, const std::optional<QDateTime> &date,
               const QList<QWidget *> &actions, QWidget *parent = nullptr);

    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);

private:
    void addLine(const QString &key, const QString &label, const QString &value);
    void update();

    HeaderLabels labels_;
    bool expanded_ = false;
    QVBoxLayout *lines_;
    QList<QLabel *> lineLabels_;
    QPushButton *expand_ = nullptr;
};
