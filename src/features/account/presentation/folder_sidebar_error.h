// The folder pane when the first load of the accounts failed: what went wrong and a retry.
#pragma once

#include "core/error/app_error.h"

#include <QWidget>

#include <functional>

class AppL10n;
class QLabel;
class QPushButton;

class FolderSidebarError : public QWidget {
    Q_OBJECT
public:
    explicit FolderSidebarError(std::function<void()> retry, QWidget *parent = nullptr);

    void setError(const AppError &error);
    static QString message(const AppL10n &texts, const AppError &error);

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    std::optional<AppError> error_;
    QLabel *icon_;
    QLabel *text_;
    QPushButton *retry_;
};
