// The side pane showing the app opened from the catalogue: a header with the app's icon and
// name, pin and close buttons, then the app itself.
#pragma once

#include "features/apps/domain/mail_app.h"

#include <QPointer>
#include <QWidget>

class AppPaneController;
class QToolButton;

class AppPane : public QWidget {
    Q_OBJECT
public:
    AppPane(AppPaneController *controller, MailApp app, QWidget *parent = nullptr);

    const MailApp &app() const { return app_; }
    // The same icon glyph for an app wherever it is shown, by its icon key.
    static QString iconFor(const QString &iconKey);

private:
    void followPin();

    QPointer<AppPaneController> controller_;
    MailApp app_;
    QToolButton *pin_;
};
