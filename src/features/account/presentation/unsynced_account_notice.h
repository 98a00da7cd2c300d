// An external account whose folders were never fetched: the full notice in place of the
// folder list, or the one-line sync bar above it. Synchronising may fail for want of
// credentials; the user can then type them.
#pragma once

#include "core/error/app_error.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class AppL10n;
class BusyIcon;
class FolderListCubit;
class QLabel;
class QPushButton;

class UnsyncedAccountNotice : public QWidget {
    Q_OBJECT
public:
    UnsyncedAccountNotice(FolderListCubit *cubit, bool compact, QWidget *parent = nullptr);

    bool isBusy() const { return busy_; }
    const std::optional<AppError> &error() const { return error_; }

    QCoro::Task<> sync();
    QCoro::Task<> askCredentials();
    // The text of a sync failure, by kind.
    static QString errorMessage(const AppL10n &texts, const AppError &error);

protected:
    void changeEvent(QEvent *event) override;

private:
    // Runs `call` with the notice busy, and shows and returns its failure.
    QCoro::Task<std::optional<AppError>> run(std::function<QCoro::Task<std::optional<AppError>>()> call);
    void refresh();

    FolderListCubit *cubit_;
    bool compact_;
    bool busy_ = false;
    std::optional<AppError> error_;
    QPushButton *syncButton_;
    BusyIcon *busyIcon_ = nullptr;
    QLabel *errorText_;
    QPushButton *credentialsButton_;
    QList<QLabel *> texts_;
};
