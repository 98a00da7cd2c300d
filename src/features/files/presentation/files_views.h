// The views of the files module's body, one per kind of section, built from the holder's
// state. They only read, apart from the trash's restore buttons.
#pragma once

#include "features/files/application/files_cubit.h"

#include <QWidget>

#include <functional>

class FilesTable;
class QLabel;
class QLineEdit;
class QAbstractButton;

namespace files_views {

struct Actions {
    std::function<void()> retry = {};
    std::function<void(bool byMe)> setSharedByMe = {};
    std::function<void(const DriveItem &item)> restore = {};
};

// The progress indicator, the error view or the loaded section's view.
QWidget *build(const FilesState &state, const Actions &actions, QWidget *parent);
// The error text of a failed load, by kind only.
QString errorText(const AppError &error);
// "Partagé avec vous", followed by the short date when the entry names who shared it.
QString sharedCardLine(const SharedItem &entry, const QDateTime &now);
// Entries grouped by who shared them ("inconnu" for nobody), groups in order of first
// appearance.
QList<QPair<QString, QList<SharedItem>>> peopleGroups(const QList<SharedItem> &shared);

} // namespace files_views

// The home view: shared cards, then the recent items under a family and name filter.
class FilesHomeView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideFilterFrom = 700;
    static inline const QStringList kFamilies{QStringLiteral("Tout"),  QStringLiteral("Word"),
                                              QStringLiteral("Excel"), QStringLiteral("PowerPoint"),
                                              QStringLiteral("PDF"),   QStringLiteral("Autres")};

    FilesHomeView(const FilesLoaded &state, QWidget *parent = nullptr);

    QString family() const { return family_; }
    QString nameFilter() const { return nameFilter_; }
    FilesTable *table() const { return table_; }
    // Whether an item passes a family and a (trimmed, lower-cased) name filter.
    static bool passes(const DriveItem &item, const QString &family, const QString &nameFilter);

private:
    void chooseFamily(const QString &family);
    void filterByName(const QString &text);
    void refilter();

    QList<DriveItem> recent_;
    QString family_ = QStringLiteral("Tout");
    QString nameFilter_;
    QList<QAbstractButton *> chips_;
    FilesTable *table_ = nullptr;
    QLabel *empty_ = nullptr;
};

// The filter bar of the home view: "Récent", the family chips and the name field, in one
// row from 700 px on, else one above the other.
class FilesFilterBar : public QWidget {
    Q_OBJECT
public:
    FilesFilterBar(QList<QAbstractButton *> chips, QWidget *parent = nullptr);
    QLineEdit *nameField() const { return field_; }
    bool isWide() const { return wide_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(bool wide);

    QLabel *title_;
    QWidget *chipRow_;
    QLineEdit *field_;
    bool wide_ = false;
    bool arranged_ = false;
};
