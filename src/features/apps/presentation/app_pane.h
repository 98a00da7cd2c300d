// The side pane showing the app opened from the catalogue: a header with the app's icon and
// name, pin and close buttons, then the app itself.
#pragma once

#include "features/apps/domain/mail_app.h"
#include "features/messages/domain/message_summary.h"

#include <QIcon>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class AppPaneController;
class QToolButton;
class TalkShareApp;
class TalkShareRepository;

class AppPane : public QWidget {
    Q_OBJECT
public:
    // The chat share app runs when the app is "talk-share" and a chat repository is given;
    // any other app says it is not supported.
    AppPane(AppPaneController *controller, MailApp app, std::optional<MessageSummary> message = std::nullopt,
            std::shared_ptr<TalkShareRepository> talk = nullptr, QWidget *parent = nullptr);

    const MailApp &app() const { return app_; }
    // The message open beside the pane changed (a pinned pane stays).
    void setMessage(std::optional<MessageSummary> message);
    TalkShareApp *talkShare() const { return talkShare_; }
    // The same icon glyph for an app wherever it is shown, by its icon key.
    static QString iconFor(const QString &iconKey);
    // The pin button's glyph: the pin while unpinned, the pin struck out while pinned.
    static QIcon pinIcon(bool pinned, const QColor &colour);

private:
    void followPin();

    QPointer<AppPaneController> controller_;
    MailApp app_;
    QToolButton *pin_;
    TalkShareApp *talkShare_ = nullptr;
};
