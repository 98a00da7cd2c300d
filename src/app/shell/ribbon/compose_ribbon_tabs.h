// The ribbon's compose tabs (Message, Insert, Format, Draw, Options). Each follows the active
// compose session: the editor its window publishes and the hooks the window fills. A hook
// the window has not set leaves its control disabled; without an editor the Message, Insert
// and Format tabs are empty.
#pragma once

#include "kit/change_notifier.h"

#include <QJsonValue>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include <memory>

class AppPaneController;
class ComposeSession;
class ComposeSessionController;
class QHBoxLayout;
class QToolButton;
class SidewaysBand;

namespace kit::richtext {
class RichTextEdit;
}

namespace ribbon {

class FittingActions;

class ComposeRibbonTab : public QWidget {
    Q_OBJECT
public:
    enum Kind { message, insert, format, draw, options };

    ComposeRibbonTab(Kind kind, std::shared_ptr<ComposeSessionController> controller,
                     QWidget *parent = nullptr);
    ~ComposeRibbonTab() override;

    Kind kind() const { return kind_; }
    bool isPainterArmed() const { return painterArmed_; }
    // The editor of the active session, or null.
    kit::richtext::RichTextEdit *editor() const;

    // The attributes the format painter copies, in order.
    static const QStringList &painterKeys();
    // The inline attributes of the editor's selection (bold, color...), by attribute key.
    static QMap<QString, QJsonValue> selectionStyle(const kit::richtext::RichTextEdit &editor);

    // The catalogue whose compose apps the Insert tab offers.
    void setAppPane(AppPaneController *pane);

    void armPainter();
    void insertEmojiFromPicker();
    void insertTable();
    // Opens the draft as a printable page, or says the draft is empty.
    void printDraft();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();
    void rebuild();
    void buildMessage(QHBoxLayout *row);
    void buildInsert(QHBoxLayout *row);
    QWidget *buildApps();
    // The band the tab shows in, whose width the apps share with the tab's own commands.
    SidewaysBand *band() const;
    void fitApps();
    void buildOptions(QHBoxLayout *row);
    void buildToolbar(QHBoxLayout *row, bool formatSet);
    QToolButton *linkButton(const QString &key, int size = 16);
    void disarmPainter();
    void onEditorChangedForPainter();

    Kind kind_;
    std::shared_ptr<ComposeSessionController> controller_;
    std::shared_ptr<ComposeSession> session_;
    QList<QMetaObject::Connection> sessionConnections_;
    bool painterArmed_ = false;
    QPointer<AppPaneController> appPane_;
    QMap<QString, QJsonValue> captured_;
    QPointer<kit::richtext::RichTextEdit> watched_;
    QMetaObject::Connection watchConnection_;
    QWidget *body_ = nullptr;
    QPointer<FittingActions> apps_;
    int othersWidth_ = 0;
    bool watchingBand_ = false;
};

} // namespace ribbon
