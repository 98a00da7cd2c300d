#include "core/widgets/language_follower.h"

#include "core/widgets/dialog_page.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace {

// The catalogue announces a change to every widget (QEvent::LanguageChange, handed down from
// the windows to their children); the follower answers its own widget's.
class LanguageFollower : public QObject {
public:
    LanguageFollower(QWidget *widget, std::function<void(const AppL10n &)> apply)
        : QObject(widget), widget_(widget), apply_(std::move(apply))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == widget_ && event->type() == QEvent::LanguageChange)
            apply_(viewTexts(widget_));
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *widget_;
    std::function<void(const AppL10n &)> apply_;
};

} // namespace

void followLanguage(QWidget *widget, std::function<void(const AppL10n &)> apply)
{
    apply(viewTexts(widget));
    new LanguageFollower(widget, std::move(apply));
}
