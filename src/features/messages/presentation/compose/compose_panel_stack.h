// The compose tabs' panels in the main window: one compose window per open session, kept
// with all its state while the tab is minimised or another tab is shown. Shown while a
// session is active; the mail view is shown otherwise.
#pragma once

#include "features/messages/presentation/compose/compose_window.h"

#include <QHash>
#include <QPointer>
#include <QStackedWidget>

#include <functional>
#include <memory>

class AccountRepository;
class ComposeSessionController;

class ComposePanelStack : public QStackedWidget {
    Q_OBJECT
public:
    explicit ComposePanelStack(std::shared_ptr<ComposeSessionController> controller,
                               QWidget *parent = nullptr);

    ComposeWindow *windowFor(int sessionId) const { return windows_.value(sessionId); }
    // True while a session is active (its panel is the one shown).
    bool isComposing() const;

Q_SIGNALS:
    // Emitted after each change of the shown panel.
    void composingChanged(bool composing);

private:
    void sync();

    std::shared_ptr<ComposeSessionController> controller_;
    std::shared_ptr<AccountRepository> accounts_;
    QHash<int, QPointer<ComposeWindow>> windows_;
};
