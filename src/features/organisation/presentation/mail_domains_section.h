// The settings panel of the claimed mail domains: the list with each domain's status, and a
// claim by name through a small dialog. A successful claim reloads the list.
#pragma once

#include "features/organisation/domain/mail_domain.h"
#include "l10n/app_l10n.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <memory>
#include <optional>

class MailDomainRepository;
class QVBoxLayout;

class MailDomainsSection : public QWidget {
    Q_OBJECT
public:
    // An empty repository is looked up in the service registry when first needed; without
    // one registered every load ends in the error view.
    struct Services {
        std::shared_ptr<MailDomainRepository> repository;
    };

    explicit MailDomainsSection(QWidget *parent = nullptr, Services services = {});

    bool isLoading() const { return loading_; }
    const QList<MailDomain> &domains() const { return domains_; }
    const std::optional<QString> &errorText() const { return error_; }
    void reload();
    // The status word of a domain in the user's language; a word this client does not know is
    // shown as the server sent it.
    static QString statusText(const QString &status, const AppL10n &texts);

Q_SIGNALS:
    // After each load's outcome is shown, and after each claim's that ends the dialog.
    void settled();

private:
    QCoro::Task<> load();
    QCoro::Task<> claim();
    std::shared_ptr<MailDomainRepository> repository();
    // The same without throwing when none is registered.
    std::shared_ptr<MailDomainRepository> repositoryOrNull();
    void render();

    Services services_;
    QList<MailDomain> domains_;
    bool loading_ = true;
    std::optional<QString> error_;
    int generation_ = 0;
    QVBoxLayout *column_ = nullptr;
    QWidget *content_ = nullptr;
};
