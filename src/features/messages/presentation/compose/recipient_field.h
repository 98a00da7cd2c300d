// One address line of the compose window (To, Cc, Bcc): the addresses as chips, the text
// being typed after them, and suggestions from the server. The addresses live as text in the
// window's own holder, joined with "; "; the field does not validate them.
#pragma once

#include "features/messages/domain/recipient_suggestion.h"
#include "kit/change_notifier.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QFrame;
class QLineEdit;
class QPushButton;
class QTimer;
class QVBoxLayout;
class RecipientFlowLayout;

struct RecipientFieldOptions {
    // Owned by the compose window, which reads it when it sends.
    kit::ValueNotifier<QString> *controller = nullptr;
    QString label;
    std::function<void()> onSearchPeople = nullptr;
    bool enabled = true;
    std::function<QCoro::Task<QList<RecipientSuggestion>>(QString query)> loadSuggestions = nullptr;
    bool autofocus = false;
    QString fieldKey; // the input's object name
    std::optional<QString> hint = std::nullopt;
};

class RecipientField : public QWidget {
    Q_OBJECT
public:
    static constexpr int debounceMs = 250;
    // The field line's space above and below, and the height of its label button.
    static constexpr int kLineMargin = 12;
    static constexpr int kLabelHeight = 30;

    explicit RecipientField(RecipientFieldOptions options, QWidget *parent = nullptr);
    // The field's name and empty-field hint, in another language.
    void setTexts(const QString &label, const std::optional<QString> &hint);
    ~RecipientField() override;

    const QStringList &chips() const { return chips_; }
    QLineEdit *input() const { return input_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    static QStringList split(const QString &text);

    void buildFieldLine(QVBoxLayout *column);
    void buildSuggestionsPanel(QVBoxLayout *column);
    void onInputChanged(const QString &text);
    void onFocusChange(bool focused);
    void startFetch(const QString &query);
    QCoro::Task<> fetch(QString query);
    void select(const QString &address, const QString &label);
    void removeChip(int index);
    void syncController();
    void rebuildChips();
    void rebuildSuggestions();
    void retranslate();

    RecipientFieldOptions options_;
    QPushButton *labelButton_ = nullptr;
    RecipientFlowLayout *flow_ = nullptr;
    QList<QWidget *> chipWidgets_;
    QLineEdit *input_ = nullptr;
    QFrame *panel_ = nullptr;
    QVBoxLayout *panelList_ = nullptr;
    QTimer *debounce_ = nullptr;
    QStringList chips_;
    QHash<QString, QString> labels_; // address -> display name, only from a chosen suggestion
    QList<RecipientSuggestion> suggestions_;
    int generation_ = 0;
    bool writingInput_ = false;
    QString pendingQuery_;
};
