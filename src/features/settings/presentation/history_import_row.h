// The one-line state of an external mailbox's history import under its account in the
// accounts panel: start it, follow it (as of its last load: it does not poll), cancel or
// restart it.
#pragma once

#include "features/account/domain/history_import.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>
#include <optional>

class AccountRepository;
class AppL10n;
class QHBoxLayout;

class HistoryImportRow : public QWidget {
    Q_OBJECT
public:
    HistoryImportRow(QString accountId, std::shared_ptr<AccountRepository> repository,
                     QWidget *parent = nullptr);

    // Bytes as megabytes with a point: one decimal below 10 MB, none from there on.
    static QString megabytes(qint64 bytes);
    // The line of an active import (running or paused on its budget).
    static QString progressText(const HistoryImport &import, const AppL10n &texts);

    // True until the load in flight answers.
    bool isLoading() const { return loading_; }
    void reload();

Q_SIGNALS:
    void loaded();

private:
    QCoro::Task<> load();
    QCoro::Task<> start();
    QCoro::Task<> cancel();
    void showState(const std::optional<HistoryImport> &import);
    void clear();
    void showStartButton(const QString &label);
    void showActive(const HistoryImport &import);
    void showDone(const HistoryImport &import);
    void showFailed(const HistoryImport &import);

    QString accountId_;
    std::shared_ptr<AccountRepository> repository_;
    QHBoxLayout *row_ = nullptr;
    int generation_ = 0;
    bool loading_ = false;
};
