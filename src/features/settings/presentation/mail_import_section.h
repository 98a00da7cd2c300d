// The settings page importing one message file (.eml) or one Outlook archive (.pst) into one
// of the user's mailboxes, with the archive's report.
#pragma once

#include "features/account/domain/mail_account.h"
#include "features/settings/domain/mail_import_report.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>
#include <optional>

class AccountRepository;
class AccountSelectionStore;
class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class WrapAnywhereLabel;
namespace kit {
class FilePicker;
}

class MailImportSection : public QWidget {
    Q_OBJECT
public:
    // Empty members come from the service registry (the selection store only when
    // registered) and the process's file picker.
    struct Services {
        std::shared_ptr<AccountRepository> repository;
        std::shared_ptr<AccountSelectionStore> selection;
        std::shared_ptr<kit::FilePicker> picker;
    };

    explicit MailImportSection(QWidget *parent = nullptr, Services services = {});

    bool isBusy() const { return busy_; }
    bool accountsLoaded() const { return accountsLoaded_; }
    std::optional<QString> targetAccountId() const { return target_; }

Q_SIGNALS:
    // After the account list answered (or failed), and after each import's outcome.
    void settled();

private:
    QCoro::Task<> loadAccounts();
    QCoro::Task<> pickAndImport(bool archive);
    void render();
    void renderReport();

    Services services_;
    QList<MailAccount> accounts_;
    std::optional<QString> target_;
    bool accountsLoaded_ = false;
    bool busy_ = false;
    std::optional<QString> error_;
    std::optional<QString> success_;
    std::optional<MailImportReport> report_;

    WrapAnywhereLabel *targetLabel_ = nullptr;
    QWidget *targetChoice_ = nullptr;
    QComboBox *targetCombo_ = nullptr;
    QPushButton *emlButton_ = nullptr;
    QPushButton *pstButton_ = nullptr;
    QWidget *progress_ = nullptr;
    QLabel *errorLabel_ = nullptr;
    QLabel *successLabel_ = nullptr;
    QWidget *report_view_ = nullptr;
    QVBoxLayout *reportLayout_ = nullptr;
};
