// Fills the reading column while no message is open.
#pragma once

#include <QWidget>

class QLabel;

class ReadingPanePlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit ReadingPanePlaceholder(QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void retranslate();

    QLabel *title_;
    QLabel *subtitle_;
};
