// The files module's left pane: the create button (handed to the suite's drive app), the
// sections of the user's space, a collapsible group of other ways to browse and a word on
// quick access. It knows nothing of the data: the page gives the current section and what
// choosing does.
#pragma once

#include "features/files/application/files_section.h"

#include <QScrollArea>

#include <functional>

class QAbstractButton;
class QPushButton;

class FilesSidebar : public QScrollArea {
    Q_OBJECT
public:
    FilesSidebar(FilesSection current, std::function<void(FilesSection)> onSection,
                 std::function<void()> onCreate, QWidget *parent = nullptr);

    void setCurrent(FilesSection section);
    FilesSection current() const { return current_; }
    bool isBrowseByExpanded() const { return expanded_; }
    static QString iconFor(FilesSection section);

private:
    QWidget *tile(FilesSection section);
    void toggleBrowseBy();
    void restyle();

    FilesSection current_;
    std::function<void(FilesSection)> onSection_;
    std::function<void()> onCreate_;
    bool expanded_ = true;
    QList<QPair<FilesSection, QAbstractButton *>> tiles_;
    QWidget *browseGroup_ = nullptr;
};
