// The panes below the ribbon: folder sidebar, message list (or search results), reading
// pane and app pane, arranged by the width the body has and the reading-pane position.
// Panes that stay shown keep their state across arrangements: they are re-parented, not
// rebuilt.
#pragma once

#include "app/shell/mail_focus_regions.h"
#include "features/messages/application/message_list_cubit.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class MessageRepository;
class QBoxLayout;
class ResizableSidebarLayout;
class SidebarLayoutStore;

// The folder the route's token stands for in the loaded folder list.
struct ResolvedFolder {
    QString accountId = {};
    QString folderId = {};
    bool operator==(const ResolvedFolder &) const = default;
};

struct MailBodyInputs {
    QString folderToken = {};
    std::optional<QString> messageId = {};
    std::optional<QString> query = {}; // present only when not blank
    std::optional<QString> scope = {};
    bool foldersPane = true;
    QString readingPanePosition = QStringLiteral("right");
    std::optional<ResolvedFolder> folder = {};
    bool operator==(const MailBodyInputs &) const = default;
};

class MailBody : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSidebarBreakpoint = 840;
    static constexpr int kTwoPaneBreakpoint = 1200;
    static constexpr int kAppPaneWidth = 260;
    static inline const QString kFolderSidebarKey = QStringLiteral("mail_folder_sidebar_layout.json");
    static inline const QString kListPaneKey = QStringLiteral("mail_list_pane_layout.json");

    enum class Arrangement { sidebarOnly, noFolder, single, listBesideReading, listAboveReading };

    // Each view is made inside the widget that will hold it: a styled view moved to another
    // parent is styled all over again, with everything it holds.
    struct Panes {
        std::function<QWidget *(const MailBodyInputs &, QWidget *parent)> list = {};
        std::function<QWidget *(const MailBodyInputs &, QWidget *parent)> reading = {};
        std::function<QWidget *(QWidget *parent)> placeholder = {};
    };
    // The views of the messages feature.
    static Panes defaultPanes(std::shared_ptr<MessageRepository> repository);

    // The two stores are for tests; by default both layouts keep to the local preferences.
    MailBody(MailFocusRegions *regions, Panes panes, QWidget *parent = nullptr,
             std::shared_ptr<SidebarLayoutStore> folderSidebarStore = nullptr,
             std::shared_ptr<SidebarLayoutStore> listPaneStore = nullptr);
    ~MailBody() override;

    void setInputs(const MailBodyInputs &inputs);
    const MailBodyInputs &inputs() const { return inputs_; }

    // The folder sidebar, kept across every arrangement; until one is given, a placeholder.
    void setFolderSidebar(QWidget *sidebar);
    // Where the folder sidebar is to be made, so that it is not moved (and styled again) there.
    QWidget *folderSidebarParent() const;
    // An open app pane beside (from 1200 px) or in place of the reading view; null closes it.
    void setAppPane(QWidget *pane);
    // The compose panels: while one is shown they take the reading side's place, so that from
    // 1200 px the list stays beside them; in a one-pane arrangement they take the pane's place.
    void setComposePanels(QWidget *panels);
    // The control that had the focus as a compose panel came is given it back when the panels
    // go (sent, discarded, closed, minimised); when it is gone, the list takes it.
    void setComposing(bool composing);
    bool isComposing() const { return composing_; }
    QWidget *composePanels() const { return composePanels_; }

    // A message dropped on a folder: moves it through the open list; when the moved message
    // is the one open, the body goes back to the folder's list.
    std::function<QCoro::Task<MessageMove>(QString messageId, QString folderId)> moveOne;
    std::function<void(const QString &location)> navigate;
    QCoro::Task<MessageMove> dropMessage(QString messageId, QString targetFolderId);

    // The width the body will have once laid out, for the arrangements made before it is
    // (ignored after its first resize): panes placed for the right width from the start are
    // not moved, and styled again, as the window first shows.
    void setExpectedWidth(int width);

    Arrangement arrangement() const { return arrangement_; }
    bool isSidebarShown() const { return sidebarShown_; }
    QWidget *listView() const { return listView_; }
    QWidget *readingView() const { return readingView_; }
    ResizableSidebarLayout *folderLayout() const { return folderLayout_; }
    ResizableSidebarLayout *listLayout() const { return listLayout_; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuildViews(const MailBodyInputs &previous);
    void arrange();
    int arrangedWidth() const;
    void park(QWidget *widget);
    QWidget *singleView() const;
    QString withSearchKept(const QString &location) const;
    void placeAppPane();
    // Where the compose panels go in the arrangement chosen: inside the reading side, or as
    // the one pane shown.
    void placeCompose(bool overReading);
    void giveFocusBackAfterComposing();

    QPointer<MailFocusRegions> regions_;
    Panes panes_;
    MailBodyInputs inputs_;
    bool built_ = false;
    QWidget *parking_;
    QBoxLayout *root_;
    QPointer<QWidget> top_;
    MailFocusRegion *foldersRegion_;
    MailFocusRegion *listRegion_;
    MailFocusRegion *readingRegion_;
    QWidget *readingHost_;
    QWidget *appDivider_;
    QPointer<QWidget> sidebar_;
    QPointer<QWidget> listView_;
    QPointer<QWidget> readingView_;
    QPointer<QWidget> appPane_;
    QPointer<QWidget> composePanels_;
    bool composing_ = false;
    QPointer<QWidget> focusBeforeComposing_;
    QWidget *noFolder_;
    QWidget *stacked_;
    ResizableSidebarLayout *folderLayout_;
    ResizableSidebarLayout *listLayout_;
    Arrangement arrangement_ = Arrangement::noFolder;
    bool sidebarShown_ = false;
    int expectedWidth_ = 0;
    bool resized_ = false;
};
