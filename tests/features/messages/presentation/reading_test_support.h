// What the reading-pane tests share: an English or French window holding the folder list of
// the local server's demo account, settings of the test's choice, and the pane opened on one
// message once it is loaded and idle.
#pragma once

#include "core/widgets/notice_host.h"
#include "features/account/application/account_selection_store.h"
#include "features/account/application/folder_list_cubit.h"
#include "features/account/data/account_repository.h"
#include "features/messages/application/mailbox_fixture.h"
#include "features/messages/application/read_message_cubit.h"
#include "features/messages/presentation/reading/message_detail_view.h"
#include "features/messages/presentation/reading_pane.h"
#include "features/settings/application/user_settings_cubit.h"
#include "kit/service_registry.h"
#include "l10n/l10n.h"
#include "support/hang_guard.h"
#include "support/notices_seen.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

class ReadingWindow : public QWidget {
public:
    explicit ReadingWindow(const QString &language = QStringLiteral("en"), QSize size = {1000, 720})
    {
        new L10n([language] { return QStringList{language}; }, this);
        resize(size);
    }

    // The last notice the window showed, or "".
    QString lastNotice() const { return notices.last(); }
    // Ends the notices on screen and forgets those seen: the next one shows at once.
    void clearNotices()
    {
        NoticeHost::ofWindow(this)->clear();
        notices.clear();
    }

    NoticesSeen notices;
};

class FixedSettings : public UserSettingsCubit {
public:
    explicit FixedSettings(UserSettings::Values values) : UserSettingsCubit(nullptr)
    {
        emitState(UserSettings(std::move(values)));
    }
};

inline void useSettings(UserSettings::Values values)
{
    kit::ServiceRegistry::instance().registerSingleton<UserSettingsCubit>(
        std::make_shared<FixedSettings>(std::move(values)));
}

// The demo account's folders, loaded, owned by `window` so that the pane finds them.
inline FolderListCubit *loadFolders(MailboxFixture &mailbox, QWidget *window)
{
    auto accounts = std::make_shared<AccountRepository>(apiClientFor(*mailbox.suite));
    auto *folders = new FolderListCubit(accounts, std::make_shared<AccountSelectionStore>(), nullptr);
    folders->setParent(window);
    QCoro::waitFor(folders->load());
    return folders;
}

// The pane on `id`, shown, loaded and no longer busy; null on a time-out.
inline ReadingPane *openPane(MailboxFixture &mailbox, QWidget *window, const QString &id,
                             const QString &token = QStringLiteral("INBOX"), const QString &folderId = kInbox)
{
    auto *pane = new ReadingPane(kAccount, id, mailbox.repository, folderId, token, window);
    pane->resize(window->size());
    window->show();
    const auto idle = [pane] {
        const auto *loaded = std::get_if<ReadMessageLoaded>(&pane->cubit()->state());
        return pane->detailView() && loaded && !loaded->busy;
    };
    if (!QTest::qWaitFor(idle, hang_guard::kLimitMs))
        return nullptr;
    return pane;
}

// The JSON body of the last request whose path ends with `suffix`.
inline QJsonObject lastBodyOf(MailboxFixture &mailbox, const QString &method, const QString &suffix)
{
    const auto requests = mailbox.suite->requests();
    for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
        if (it->method == method && it->path.endsWith(suffix))
            return QJsonDocument::fromJson(it->body).object();
    }
    return {};
}

inline bool sawRequest(MailboxFixture &mailbox, const QString &method, const QString &suffix)
{
    const auto requests = mailbox.suite->requests();
    return std::any_of(requests.begin(), requests.end(), [&](const localsuite::LoggedRequest &r) {
        return r.method == method && r.path.endsWith(suffix);
    });
}
