// The page where the user reports a problem or sends feedback, over the whole window.
#pragma once

#include "core/widgets/window_page.h"

class QLabel;

enum class BugReportKind { problem, feedback };

class BugReportPage : public WindowPage {
    Q_OBJECT
public:
    explicit BugReportPage(BugReportKind kind, QWidget *parent = nullptr);

    // Covers `context`'s window until closed; the page deletes itself then.
    static BugReportPage *open(QWidget *context, BugReportKind kind);

    BugReportKind kind() const { return kind_; }

private:
    BugReportKind kind_;
    QLabel *title_ = nullptr;
};
