// One compose tab of the main window: what it was opened with, the notifiers the shell and
// the ribbon follow, and the hooks through which the ribbon's compose commands reach the
// window. The hooks stay empty until the window fills them.
#pragma once

#include "features/messages/domain/compose_prefill.h"
#include "kit/change_notifier.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class MailRefreshBus;
class MessageRepository;

struct ComposeSessionHooks {
    // Closes the tab through the window's own close procedure (which may ask to save).
    std::function<void()> close = nullptr;
    std::function<void()> attach = nullptr;
    std::function<void()> insertSignature = nullptr;
    std::function<void(const QString &importance)> setImportance = nullptr; // "HIGH", "NORMAL" or "LOW"
    std::function<void()> insertPicture = nullptr;
    std::function<void()> toggleCcBcc = nullptr;
    std::function<void()> saveDraft = nullptr;
};

class ComposeSession {
public:
    ComposeSession(int id, QString accountId, std::shared_ptr<MessageRepository> repository,
                   std::shared_ptr<MailRefreshBus> refreshBus, std::optional<ComposePrefill> prefill,
                   std::optional<QString> draftId);
    ComposeSession(const ComposeSession &) = delete;
    ComposeSession &operator=(const ComposeSession &) = delete;

    int id() const { return id_; }
    const QString &accountId() const { return accountId_; }
    const std::shared_ptr<MessageRepository> &repository() const { return repository_; }
    const std::shared_ptr<MailRefreshBus> &refreshBus() const { return refreshBus_; }
    const std::optional<ComposePrefill> &prefill() const { return prefill_; }
    // The draft this tab reopened; a draft the window saves later does not change it.
    const std::optional<QString> &draftId() const { return draftId_; }
    // The object name of the tab's panel: the shell keeps that widget, with all its state,
    // while it rebuilds or reorders its panels.
    QString panelKey() const;

    // The window keeps it equal to its subject field: the tab's title.
    kit::ValueNotifier<QString> &subject() { return subject_; }
    // The window's rich-text editor, for the ribbon's format, table and emoji commands.
    kit::ValueNotifier<QPointer<QObject>> &editor() { return editor_; }
    // Whether the window shows its Bcc field.
    kit::ValueNotifier<bool> &ccBccVisible() { return ccBccVisible_; }

    const ComposeSessionHooks &hooks() const { return hooks_; }
    // The window fills its hooks when it is built and empties them when it goes.
    void setHooks(ComposeSessionHooks hooks);
    void clearHooks() { setHooks({}); }
    // Told whenever the hooks change, so the ribbon can enable its commands again.
    kit::ChangeNotifier &hooksChanged() { return hooksChanged_; }

    bool isClosed() const { return closed_; }

private:
    friend class ComposeSessionController;
    // After this nobody hears from the session's notifiers again, and its hooks are empty.
    void markClosed();

    int id_;
    QString accountId_;
    std::shared_ptr<MessageRepository> repository_;
    std::shared_ptr<MailRefreshBus> refreshBus_;
    std::optional<ComposePrefill> prefill_;
    std::optional<QString> draftId_;
    kit::ValueNotifier<QString> subject_;
    kit::ValueNotifier<QPointer<QObject>> editor_;
    kit::ValueNotifier<bool> ccBccVisible_{false};
    ComposeSessionHooks hooks_;
    kit::ChangeNotifier hooksChanged_;
    bool closed_ = false;
};
