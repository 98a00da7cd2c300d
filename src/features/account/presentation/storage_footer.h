// The mailbox storage gauge at the bottom of the folder pane: used of quota, the percentage,
// a bar in the level's colour and, from 80 %, a notice that space runs out.
#pragma once

#include <QWidget>

class QLabel;
class QVariantAnimation;

class StorageFooter : public QWidget {
    Q_OBJECT
public:
    enum class Level { normal, limited, almostFull };

    explicit StorageFooter(QWidget *parent = nullptr);

    void setUsage(qint64 usedBytes, qint64 quotaBytes);

    // Used ÷ quota within 0..1; 0 without a quota.
    static double ratio(qint64 usedBytes, qint64 quotaBytes);
    static Level level(double ratio);
    // "900 Mo", "1.0 Go", "512 Ko": French unit letters and a decimal point in every language.
    static QString formatBytes(qint64 bytes);

    double shownRatio() const { return shown_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    QColor levelColor() const;

    qint64 used_ = 0;
    qint64 quota_ = 0;
    double target_ = 0;
    double shown_ = 0;
    bool firstShown_ = true;
    QLabel *icon_;
    QLabel *usedOf_;
    QLabel *percent_;
    QLabel *notice_;
    QWidget *bar_;
    QVariantAnimation *animation_;
};
