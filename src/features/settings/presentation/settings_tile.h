// A row of the settings screens that reacts to a press anywhere on it (its labels included):
// the navigation tiles of the settings dialog and the list rows of its panels. A button, so
// the keyboard reaches it and Space or Return presses it.
#pragma once

#include <QAbstractButton>

class QHBoxLayout;

class SettingsTile : public QAbstractButton {
    Q_OBJECT
public:
    explicit SettingsTile(const QString &key, QWidget *parent = nullptr);

    // The row to put the tile's content in.
    QHBoxLayout *row() const { return row_; }
    // A selected tile is painted on the selection colour.
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QHBoxLayout *row_;
    bool selected_ = false;
    bool hovered_ = false;
};
