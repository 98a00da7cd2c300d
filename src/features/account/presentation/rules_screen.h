// The mail rules of the default mailbox: the rule editor, the list shared by the rules page
// and the settings section, the page (the target of "/rules?from=<address>") and the section.
// Each place owns a holder of its own, loaded when built and closed when it goes.
#pragma once

#include "features/account/application/rules_cubit.h"
#include "features/account/domain/folder.h"
#include "features/account/domain/mail_rule.h"
#include "kit/dialogs/show_app_dialog.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class RowListView;
class QToolButton;
class QVBoxLayout;

class RuleDialog : public QWidget {
    Q_OBJECT
public:
    RuleDialog(std::optional<MailRule> existing, QList<Folder> folders,
               std::optional<QString> seedConditionValue, QWidget *parent = nullptr);

    // The editor as a dialog page: its route closes with the body (a MailRuleBody) on Save and
    // with nothing on Cancel.
    static kit::AppDialogBuilder builder(QWidget *context, std::optional<MailRule> existing,
                                         QList<Folder> folders, std::optional<QString> seedConditionValue);

    // The folder the drop-down starts on. A moving rule whose folder is not in the list keeps
    // its stored id (shown as an extra item): the save replaces the whole rule, and leaving the
    // value out would drop its target.
    static std::optional<QString> initialFolderId(const std::optional<MailRule> &existing,
                                                  const QList<Folder> &folders);

    // The body the controls make; nothing while the name or the first value is blank.
    std::optional<MailRuleBody> submit() const;

Q_SIGNALS:
    void saved(const MailRuleBody &body);
    void cancelled();

private:
    void build();
    QComboBox *typePicker(const QString &key, const QStringList &known, const std::optional<QString> &current,
                          bool withNone, bool conditions);
    QLineEdit *textField(const QString &key, const kit::OutsideText &stored);
    void refreshVisibility();
    static std::optional<QString> pickedValue(const QComboBox *box);

    std::optional<MailRule> existing_;
    QList<Folder> folders_;
    std::optional<QString> seed_;

    QLineEdit *name_ = nullptr;
    QComboBox *conditionType_ = nullptr;
    QLineEdit *conditionValue_ = nullptr;
    QComboBox *condition2Type_ = nullptr;
    QLineEdit *condition2Value_ = nullptr;
    QComboBox *actionType_ = nullptr;
    QComboBox *folder_ = nullptr;
    QLineEdit *actionValue_ = nullptr;
    QComboBox *exceptionType_ = nullptr;
    QLineEdit *exceptionValue_ = nullptr;
    QCheckBox *enabled_ = nullptr;
    QCheckBox *stop_ = nullptr;
    // The caption above each field that comes and goes with it.
    QHash<QWidget *, QWidget *> rows_;
};

Q_DECLARE_METATYPE(MailRuleBody)

namespace rules_view {

// The one way both places open the editor: a new rule (with an optional first value) or
// `existing`, then add or replace through `cubit`. The editor stays until the rule is stored
// or given up; a refused save says so with its cause in the nearest notice area (the settings
// dialog's own when shown there).
QCoro::Task<> openEditor(QWidget *context, std::shared_ptr<RulesCubit> cubit,
                         std::optional<MailRule> existing, std::optional<QString> seedConditionValue);

} // namespace rules_view

// The list of rules following a holder: progress, the error with Retry, the empty view, or the
// rules' rows, each with its switch and delete button; a click on a row opens the editor. Embedded
// in the settings panel it takes its rows' height and leaves scrolling to the panel.
class RulesBody : public QWidget {
    Q_OBJECT
public:
    RulesBody(std::shared_ptr<RulesCubit> cubit, bool embedded, QWidget *parent = nullptr);

    RulesCubit *cubit() const { return cubit_.get(); }
    // Makes its texts again from the catalogue of the window it stands in.
    void retranslate();

protected:
    void changeEvent(QEvent *event) override;

private:
    void followState();
    void showRules(const RulesLoaded &loaded);
    void openRule(const QString &rowKey);
    void ruleAction(const QString &rowKey, const QString &actionKey);
    std::optional<MailRule> ruleOfKey(const QString &rowKey) const;
    QWidget *buildEmpty();
    QWidget *buildError();

    std::shared_ptr<RulesCubit> cubit_;
    bool embedded_ = false;
    QStackedWidget *stack_ = nullptr;
    QWidget *loading_ = nullptr;
    QWidget *empty_ = nullptr;
    QWidget *error_ = nullptr;
    QLabel *errorText_ = nullptr;
    QWidget *listPage_ = nullptr;
    // One view for every rule, however many: rows are painted, not built.
    RowListView *list_ = nullptr;
};

// The "Rules" entry of the settings dialog: a New rule button over the embedded list.
class RulesSection : public QWidget {
    Q_OBJECT
public:
    // An empty holder is taken from the service registry (a new one per section).
    struct Services {
        std::shared_ptr<RulesCubit> cubit;
    };

    explicit RulesSection(QWidget *parent = nullptr, Services services = {});
    ~RulesSection() override;

    RulesCubit *cubit() const { return cubit_.get(); }

private:
    std::shared_ptr<RulesCubit> cubit_;
};

// The rules page: a top bar (back, the title with the count), the list, a floating add button.
// With a non-empty `from` it opens the editor for a new rule on that sender once, after its
// first frame.
class RulesScreen : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        // Back one page; false when there is none (then `go` to the inbox).
        std::function<bool()> back = {};
        std::function<void(const QString &location)> go = {};
    };

    RulesScreen(std::shared_ptr<RulesCubit> cubit, std::optional<QString> from, Hooks hooks,
                QWidget *parent = nullptr);
    ~RulesScreen() override;

    QWidget *topBar() const { return topBar_; }
    RulesCubit *cubit() const { return cubit_.get(); }
    bool prefillDone() const { return prefillDone_; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void refreshTitle();
    void placeAddButton();

    std::shared_ptr<RulesCubit> cubit_;
    std::optional<QString> from_;
    Hooks hooks_;
    bool prefillDone_ = false;
    bool shownOnce_ = false;
    QPointer<QWidget> topBar_;
    QLabel *title_ = nullptr;
    RulesBody *body_ = nullptr;
    QToolButton *add_ = nullptr;
};
