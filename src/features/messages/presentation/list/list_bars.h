// The bars above the rows: the folder header (title, favourite, select-all, unread count,
// mark-all-read, empty trash, grouping, sort and filter menus), the selection bar with the
// bulk actions, the inbox pivot and the offline banner. Each reflects the list holder, the
// folder list and the user settings it is given at each render.
#pragma once

#include "features/account/application/folder_list_cubit.h"
#include "features/messages/application/message_list_cubit.h"
#include "features/settings/application/user_settings_cubit.h"
#include "l10n/app_l10n.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QHBoxLayout;
class QPushButton;
class QToolButton;
class UserSettings;
struct MessageListLoaded;

// What every bar is rendered with.
struct ListBarInputs {
    QPointer<MessageListCubit> cubit;
    QPointer<FolderListCubit> folders;
    QPointer<UserSettingsCubit> settings;
    QString folderToken;
    const MessageListLoaded *loaded = nullptr; // null while not loaded
};

class FolderHeader : public QWidget {
    Q_OBJECT
public:
    explicit FolderHeader(QWidget *parent = nullptr);
    void render(const ListBarInputs &in, const AppL10n &l10n);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void confirmEmptyTrash();
    // Decides what gives way to the width: the grouping's words, then the title's end, then
    // the unread count. Runs whenever the width, the font, the style or the texts change.
    void fitToWidth();
    void scheduleFit();

    ListBarInputs in_;
    std::optional<AppL10n> l10n_;
    QString look_; // what the controls show, as of the last render that changed them
    QString titleText_;
    bool unreadWanted_ = false;
    bool fitScheduled_ = false;
    QToolButton *selectAll_;
    QLabel *title_;
    QToolButton *favorite_;
    QLabel *unread_;
    QToolButton *markAllRead_;
    QPushButton *emptyTrash_;
    QToolButton *grouping_;
    QToolButton *sort_;
    QToolButton *filter_;
    QWidget *strip_; // the right-hand controls, anchored right
};

class SelectionBar : public QWidget {
    Q_OBJECT
public:
    explicit SelectionBar(QWidget *parent = nullptr);
    void render(const ListBarInputs &in, const AppL10n &l10n);

private:
    QToolButton *button(const QString &key, const QString &glyph);
    void runBulk(const QString &key);

    ListBarInputs in_;
    std::optional<AppL10n> l10n_;
    QToolButton *close_;
    QLabel *count_;
    QWidget *busy_;
    QList<QToolButton *> buttons_;
    QToolButton *move_;
};

class InboxPivot : public QWidget {
    Q_OBJECT
public:
    explicit InboxPivot(QWidget *parent = nullptr);
    void render(const ListBarInputs &in, const AppL10n &l10n);

private:
    ListBarInputs in_;
    QPushButton *focused_;
    QPushButton *others_;
};

class OfflineBanner : public QWidget {
    Q_OBJECT
public:
    explicit OfflineBanner(QWidget *parent = nullptr);
    void render(const ListBarInputs &in, const AppL10n &l10n);

private:
    ListBarInputs in_;
    QLabel *text_;
    QPushButton *retry_;
};
