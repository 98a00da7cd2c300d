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

    // Takes the holder and starts its first load at once; closes it when the screen goes.
    FilesScreen(std::shared_ptr<FilesCubit> cubit, Hooks hooks, QWidget *parent = nullptr);
    ~FilesScreen() override;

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
    void setCompact(bool compact);
    void applyCompact(bool compact);
    void followState();
    void placeDrawer();

    std::shared_ptr<FilesCubit> cubit_;
    Hooks hooks_;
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
