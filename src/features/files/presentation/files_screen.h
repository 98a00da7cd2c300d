// The files module's page content: a compact bar on narrow windows, the sections pane (in
// the row, or in a drawer below 840 px of window width) and the view of the section's data.
// The page around it (title bar and module rail) is the shell's.
#pragma once

#include "features/files/application/files_cubit.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class FilesSidebar;
class QLabel;
class QVBoxLayout;

class FilesScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCompactBelow = 840;
    static constexpr int kSidebarWidth = 300;

    struct Hooks {
        // The sidebar's create button: opens the suite's drive app.
        std::function<void()> openDrive = {};
    };

    // The page frame that places the compact bar on top and the sections pane inline or in its
    // drawer, in place of the screen's own row and drawer.
    struct Frame {
        std::function<void()> openDrawer;
        std::function<void()> closeDrawer;
        std::function<bool()> isDrawerOpen;
    };

    // Takes the holder and starts its first load at once; closes it when the screen goes.
    FilesScreen(std::shared_ptr<FilesCubit> cubit, Hooks hooks, QWidget *parent = nullptr);
    ~FilesScreen() override;

    // Hands the compact bar and the sections pane (compactBar(), sidePane()) to a frame; from
    // then on the frame says when the screen is compact (setCompact) and owns the drawer.
    void useFrame(Frame frame);
    QWidget *compactBar() const { return compactBar_; }
    QWidget *sidePane() const { return sideBox_; }
    void setCompact(bool compact);

    FilesCubit *cubit() const { return cubit_.get(); }
    FilesSection section() const { return section_; }
    FilesSidebar *sidebar() const { return sidebar_; }
    bool isCompact() const { return compact_; }
    bool isDrawerOpen() const;
    void openDrawer();
    void closeDrawer();
    // What the sidebar's entries do: the page shows the section and the holder loads it.
    void chooseSection(FilesSection section);

    // "—" for no date; within a week either way "lun. à 09:05"; else "5 mars".
    static QString dateCourte(const std::optional<QDateTime> &date, const QDateTime &now);
    // "—" for no date; else "05 mars 2024".
    static QString dateLongue(const std::optional<QDateTime> &date);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildCompactBar();
    void applyCompact(bool compact);
    void followState();
    void placeDrawer();
    void renewSidebar(QWidget *host);

    std::shared_ptr<FilesCubit> cubit_;
    Hooks hooks_;
    std::optional<Frame> frame_;
    FilesSection section_ = FilesSection::accueil;
    bool compact_ = false;
    QVBoxLayout *column_ = nullptr;
    QWidget *compactBar_ = nullptr;
    QLabel *compactTitle_ = nullptr;
    QWidget *sideBox_ = nullptr;
    QWidget *sideDivider_ = nullptr;
    FilesSidebar *sidebar_ = nullptr;
    QWidget *scrim_ = nullptr;
    QWidget *drawer_ = nullptr;
    QWidget *bodyHost_ = nullptr;
    QPointer<QWidget> body_;
};
