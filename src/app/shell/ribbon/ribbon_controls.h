// The ribbon's building blocks, shared by the mail ribbon and other modules' ribbons: a
// labelled group, tall and small buttons, a stack of small buttons and the Move-to menu
// button. One rule for all of them: a control is enabled exactly when it has an action,
// and a disabled control explains itself in its tooltip (by default "Select a message").
#pragma once

#include "core/widgets/sideways_band.h"
#include "features/account/domain/folder.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QMenu;
class QVBoxLayout;

namespace ribbon {

constexpr double kDisabledOpacity = 0.38;
constexpr int kGroupBodyHeight = 68;
constexpr int kTallMinWidth = 56;

// What a control shows as its tooltip: its label while enabled, else the reason (the
// select-a-message text when none is given).
QString tooltipFor(const QWidget *control, bool enabled, const QString &label,
                   const std::optional<QString> &disabledReason);

// The common face of every ribbon button: an icon glyph of the icon font and a label,
// drawn in the on-surface colour, at 38 % opacity while disabled.
class RibbonButton : public QAbstractButton {
    Q_OBJECT
    // The label as drawn now (lines joined by a line break) and the whole label: they differ
    // when the button had to cut it.
    Q_PROPERTY(QString shownText READ shownText)
    Q_PROPERTY(QString wholeText READ label)
public:
    RibbonButton(QString icon, QString label, QString key, QWidget *parent = nullptr);

    // Null disables the control.
    void setAction(std::function<void()> action);
    bool hasAction() const { return bool(action_); }
    void setDisabledReason(std::optional<QString> reason);
    void setLabel(const QString &label);
    void setIcon(const QString &icon);
    QString label() const { return label_; }
    QString iconName() const { return icon_; }
    virtual QString shownText() const { return label_; }

protected:
    virtual void refreshTooltip();
    void paintHover(class QPainter &painter) const;
    QColor contentColor() const;

    QString icon_;
    QString label_;
    std::function<void()> action_;
    std::optional<QString> disabledReason_;
};

// Icon over a label of at most two lines; optionally split with a chevron. With an own
// menu action the chevron is a separate button keyed "ribbonSplitChevron".
class RibbonTallAction : public RibbonButton {
    Q_OBJECT
public:
    struct Options {
        QString icon = {};
        QString label = {};
        QString key = {};
        std::function<void()> onPressed = {};
        std::optional<QString> disabledReason = std::nullopt;
        bool split = false;
        std::function<void()> onMenu = {};
        std::optional<QString> menuTooltip = std::nullopt;
    };
    explicit RibbonTallAction(Options options, QWidget *parent = nullptr);

    void setMenuAction(std::function<void()> onMenu);
    QAbstractButton *chevron() const { return chevron_; }
    QSize sizeHint() const override;
    QString shownText() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void refreshTooltip() override;

private:
    int labelWidth() const;

    bool split_;
    std::function<void()> onMenu_;
    std::optional<QString> menuTooltip_;
    QAbstractButton *chevron_ = nullptr;
};

// A tall action without a menu; `disabledReason` is its tooltip while it is disabled.
RibbonTallAction *tallAction(const QString &icon, const QString &label, const QString &key,
                             std::function<void()> onPressed, std::optional<QString> disabledReason);

// Icon beside a one-line label.
class RibbonSmallAction : public RibbonButton {
    Q_OBJECT
public:
    RibbonSmallAction(QString icon, QString label, QString key, std::function<void()> onPressed = {},
                      std::optional<QString> disabledReason = std::nullopt, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QString shownText() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A column of small buttons, centred vertically.
class RibbonSmallStack : public QWidget {
    Q_OBJECT
public:
    explicit RibbonSmallStack(QList<QWidget *> children, QWidget *parent = nullptr);
};

// Controls over a small label, followed by a thin divider unless told otherwise.
class RibbonGroup : public QWidget {
    Q_OBJECT
public:
    RibbonGroup(QString label, QList<QWidget *> children, bool showDivider = true, QWidget *parent = nullptr);
    void setLabel(const QString &label);
    bool hasDivider() const { return divider_ != nullptr; }

private:
    QLabel *label_;
    QWidget *divider_ = nullptr;
};

// The Move-to button: a tall face whose menu lists the account's folders (built when it
// opens) and hands the chosen folder's id over.
class RibbonMoveTo : public RibbonButton {
    Q_OBJECT
public:
    // How a folder is named in the menu.
    using FolderName = std::function<QString(const Folder &)>;

    RibbonMoveTo(QString label, QString key, QWidget *parent = nullptr);

    void setState(QList<Folder> folders, bool enabled, std::function<void(const QString &)> onSelected,
                  FolderName folderName);
    bool isActive() const { return enabled_ && !folders_.isEmpty(); }
    // The menu as it would open now; the caller owns it.
    QMenu *buildMenu(QWidget *parent) const;
    QSize sizeHint() const override;
    QString shownText() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void refreshTooltip() override;

private:
    void openMenu();

    QList<Folder> folders_;
    bool enabled_ = false;
    std::function<void(const QString &)> onSelected_;
    FolderName folderName_;
};

// An icon alone (the simplified row); its label is its tooltip.
class RibbonIconButton : public RibbonButton {
    Q_OBJECT
public:
    RibbonIconButton(QString icon, QString label, QString key, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {30, 30}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A tab of the strip (or the File menu): its label, a 3 px bar in the primary colour under
// the selected one.
class RibbonTabButton : public QAbstractButton {
    Q_OBJECT
public:
    RibbonTabButton(QString label, QString key, QWidget *parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    void setLabel(const QString &label);
    QSize sizeHint() const override;
    // A long label may give up room in a narrow window (it is then elided, its tooltip whole);
    // short ones keep theirs.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool selected_ = false;
};

// The sideways-scrolling band of the ribbons (shared with the other modules' ribbons).
using HorizontalBand = SidewaysBand;

} // namespace ribbon
