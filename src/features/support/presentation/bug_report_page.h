// The page where the user reports a problem or sends feedback, over the whole window.
#pragma once

#include <QWidget>

class QLabel;

enum class BugReportKind { problem, feedback };

class BugReportPage : public QWidget {
    Q_OBJECT
public:
    explicit BugReportPage(BugReportKind kind, QWidget *parent = nullptr);

    // Covers `context`'s window until closed; the page deletes itself then.
    static BugReportPage *open(QWidget *context, BugReportKind kind);

    BugReportKind kind() const { return kind_; }

Q_SIGNALS:
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void exit();

    BugReportKind kind_;
    QLabel *title_ = nullptr;
};
