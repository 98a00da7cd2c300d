// The modal editor of one contact: six sections of fields, pickers and a favourite toggle
// over a private copy of the card; Save hands a new Contact back to the opener, which stores
// it. Below 832 px of window the sections move from a side column to a strip on top.
#pragma once

#include "features/account/domain/contact.h"
#include "kit/dialogs/show_app_dialog.h"
#include "l10n/app_l10n.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <optional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QBoxLayout;
class QToolButton;
class ContactSectionEntry;
class SidewaysBand;

enum class ContactSection { infos, travail, adresse, autre, notes, certificats };

// Month, day and year pickers of one optional date. A pick assembles a whole date: the
// missing parts come from the current date (else today's month and year, day 1), and the
// day is clamped to the month's length. A stored date outside the offered years shows an
// empty year picker and stays as it is until a part is picked.
class ContactDateTrio : public QWidget {
    Q_OBJECT
public:
    ContactDateTrio(std::optional<QDate> value, const QString &key, QWidget *parent = nullptr);

    std::optional<QDate> value() const { return value_; }
    QComboBox *monthPicker() const { return month_; }
    QComboBox *dayPicker() const { return day_; }
    QComboBox *yearPicker() const { return year_; }

    // The date a pick gives (0 for a part not picked).
    static QDate assemble(std::optional<QDate> current, int month, int day, int year, QDate today);

Q_SIGNALS:
    void changed(std::optional<QDate> value);

private:
    void show(const std::optional<QDate> &value);
    void picked(QComboBox *source);

    std::optional<QDate> value_;
    QComboBox *month_ = nullptr;
    QComboBox *day_ = nullptr;
    QComboBox *year_ = nullptr;
    bool showing_ = false;
};

class ContactEditorDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 832;

    // `typed`: the values to show in place of the stored card's (a card whose save failed).
    explicit ContactEditorDialog(std::optional<Contact> existing, QWidget *parent = nullptr,
                                 std::optional<Contact> typed = std::nullopt);

    // The editor as a dialog page: its route closes with the card (a Contact) on Save and with
    // nothing on Cancel. The editor keeps the size the window gives it while it is open.
    static kit::AppDialogBuilder builder(QWidget *context, std::optional<Contact> existing,
                                         std::optional<Contact> typed = std::nullopt);

    ContactSection section() const { return section_; }
    void setSection(ContactSection section);
    bool isNarrow() const { return narrow_; }
    void setWindowWidth(int width);
    // Takes its size and layout from `window` now and at each of its resizes.
    void followWindow(QWidget *window);
    // The card the fields make, or nothing (and the first section shown) without an address.
    std::optional<Contact> submit();

Q_SIGNALS:
    void saved(const Contact &contact);
    void cancelled();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    QWidget *buildNav();
    QWidget *buildActions();
    void fillFields();
    QWidget *buildSection(ContactSection section);
    QWidget *field(const QString &key, const QString &label, const QString &objectName, int width = -1);
    QWidget *pair(QWidget *a, QWidget *b);
    void layOutNav();
    void layOutActions();
    void fitWindow();
    void refreshNav();
    void refreshFavorite();
    std::optional<QString> valueOf(const QString &key) const;

    // Read once from the opener: the dialog is shown in a route of its own.
    AppL10n texts_;
    std::optional<Contact> existing_;
    std::optional<Contact> typed_;
    QPointer<QWidget> window_;
    ContactSection section_ = ContactSection::infos;
    bool narrow_ = false;
    QHash<QString, QLineEdit *> fields_;
    QPlainTextEdit *notes_ = nullptr;
    QString addressType_;
    std::optional<QDate> birthday_;
    std::optional<QDate> anniversary_;
    bool favorite_ = false;

    QList<ContactSectionEntry *> navEntries_;
    QWidget *nav_ = nullptr;
    SidewaysBand *navBand_ = nullptr;
    QWidget *actions_ = nullptr;
    QPushButton *cancelButton_ = nullptr;
    QPushButton *saveButton_ = nullptr;
    QBoxLayout *navLayout_ = nullptr;
    QBoxLayout *middle_ = nullptr;
    QStackedWidget *pages_ = nullptr;
    QList<QBoxLayout *> pairs_;
    QPushButton *favoriteButton_ = nullptr;
    QComboBox *addressTypePicker_ = nullptr;
};

Q_DECLARE_METATYPE(Contact)
