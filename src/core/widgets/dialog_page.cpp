/*
 * Builds the parts of an in-window dialog page and wires them to the route that shows it. A page
 * starts from appDialogPage() or appDialogColumn(), which set the vertical layout that
 * appDialogActions() later appends to, so that call comes first. The picker buttons and the
 * password prompt end in route.close(), with a value to accept or without one to give up. Two
 * event filters, both children of the page, cover the keyboard: one turns an unclaimed Return into
 * a press of OK, the other stores early keys and replays them.
 */
#include "core/widgets/dialog_page.h"

#include "core/widgets/held_write_failures.h"

#include "core/widgets/provided.h"
#include "core/widgets/theme_follower.h"
#include "core/widgets/theme_roles.h"
#include "core/widgets/wrap_anywhere_label.h"
#include "kit/dialogs/app_dialog_route.h"
#include "kit/safe_html/untrusted_text.h"
#include "l10n/l10n.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>
#include <vector>

namespace {

// Accepts Return, and Enter on the keypad, which carries KeypadModifier; with Shift, Ctrl or Alt
// held the key does not count.
bool isReturn(const QKeyEvent *key)
{
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
           && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Sees the Return that no control of the page took: key events travel up from the focused
// control to its parents until one accepts them.
class ReturnPressesOk : public QObject {
public:
    ReturnPressesOk(QWidget *page, QPushButton *ok) : QObject(page), ok_(ok)
    {
        page->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // With OK gone, disabled or out of sight the key is let through, not swallowed.
        if (event->type() != QEvent::KeyPress || !isReturn(static_cast<QKeyEvent *>(event)) || !ok_
            || !ok_->isEnabled() || !ok_->isVisible())
            return false;
        ok_->click();
        return true;
    }

private:
    QPointer<QPushButton> ok_;
};

// Bridges the time between the dialog opening and its page showing. Key presses reaching the route
// while the page is hidden are stored and swallowed; the page's Show event then schedules
// replay(), which sends them on in the order typed.
class KeysTypedAhead : public QObject {
public:
    KeysTypedAhead(kit::AppDialogRoute &route, QWidget *page) : QObject(page), route_(&route), page_(page)
    {
        route.installEventFilter(this);
        page->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Compared as objects: the route's own events reach here while it is being taken down.
        if (event->type() == QEvent::KeyPress && watched == route_.data() && page_ && page_->isHidden()
            && !routeIsLeaving()) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Escape)
                return false;
            // Copied field by field, since the event itself is gone once its delivery ends.
            held_.push_back({key->key(), key->modifiers(), key->text(), key->isAutoRepeat()});
            return true;
        }
        if (watched == page_ && event->type() == QEvent::Show && !held_.empty())
            // After the route has put the focus in the page, which it does once the page shows.
            QTimer::singleShot(0, this, [this] { replay(); });
        return false;
    }

private:
    struct Key {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool autoRepeat;
    };

    void replay()
    {
        // Emptied before sending, so a page shown again does not get the same keys twice, and
        // nothing a key sets off can change the list being walked.
        const std::vector<Key> keys = std::exchange(held_, {});
        for (const Key &k : keys) {
            // Looked up anew for each key, because the one before may have moved the focus: after
            // a Tab typed ahead, the next letter belongs to the next field. Once the focus is
            // outside the page, the remaining keys are dropped.
            QWidget *target = QApplication::focusWidget();
            if (!page_ || !target || !(target == page_ || page_->isAncestorOf(target)))
                return;
            QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers, k.text, k.autoRepeat);
            QCoreApplication::sendEvent(target, &press);
            QKeyEvent release(QEvent::KeyRelease, k.key, k.modifiers, k.text, k.autoRepeat);
            // The press may have moved the focus, so the release goes to whatever holds it now.
            if (QWidget *still = QApplication::focusWidget())
                QCoreApplication::sendEvent(still, &release);
        }
    }

    bool routeIsLeaving() const
    {
        // During the route's destruction the object can already have lost its AppDialogRoute part;
        // the cast then gives null, which counts as leaving.
        const auto *route = qobject_cast<const kit::AppDialogRoute *>(route_.data());
        return !route || route->isClosing() || route->isFinished();
    }

    QPointer<QObject> route_;
    QPointer<QWidget> page_;
    std::vector<Key> held_;
};

} // namespace

AppL10n viewTexts(const QWidget *context)
{
    if (const L10n *l10n = provided<L10n>(context))
        return l10n->current();
    // An overlay or page laid over the window (a dialog, the report page) is not under the
    // root view that provides the catalogue, but in the same window.
    if (context && context->window())
        if (const L10n *l10n = context->window()->findChild<L10n *>())
            return l10n->current();
    // A page not yet in its window (a dialog page being built): the language the person chose,
    // never the system's when they chose another.
    return L10n::program().current();
}

QWidget *appDialogPage(const QString &objectName, int width, int spacing)
{
    auto *page = new QWidget;
    page->setObjectName(objectName);
    page->setMinimumWidth(width);
    appDialogColumn(page, spacing);
    return page;
}

QVBoxLayout *appDialogColumn(QWidget *page, int spacing)
{
    // Without auto fill a plain child QWidget paints no background of its own, and the base role
    // set next would not show.
    page->setAutoFillBackground(true);
    page->setBackgroundRole(QPalette::Base);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(spacing);
    return column;
}

QLabel *appDialogTitle(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(kit::withoutBidiControls(text), parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(20);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

QHBoxLayout *appDialogActions(QWidget *page)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    // The cast is unchecked: the page must already have the QVBoxLayout that appDialogColumn()
    // gives it.
    static_cast<QVBoxLayout *>(page->layout())->addLayout(row);
    return row;
}

QPushButton *appDialogButton(const QString &text, const QString &variant, QWidget *parent, const QString &key)
{
    auto *button = new QPushButton(text, parent);
    button->setProperty("variant", variant);
    button->setCursor(Qt::PointingHandCursor);
    if (!key.isEmpty())
        button->setObjectName(key);
    return button;
}

void addAppDialogPickerButtons(QWidget *page, kit::AppDialogRoute &route, const QString &cancelText,
                               const QString &okText, const QString &okKey, std::function<QVariant()> value)
{
    QHBoxLayout *row = appDialogActions(page);
    QPushButton *cancel = appDialogButton(cancelText, QStringLiteral("text"), page);
    QPushButton *ok = appDialogButton(okText, QStringLiteral("filled"), page, okKey);
    row->addWidget(cancel);
    row->addWidget(ok);
    QObject::connect(cancel, &QPushButton::clicked, &route, [&route] { route.close(); });
    // The value function is called at the press, so it reads the page's state at that moment.
    QObject::connect(ok, &QPushButton::clicked, &route,
                     [&route, value = std::move(value)] { route.close(value()); });
    // A focused Cancel or OK takes Return itself.
    cancel->setAutoDefault(true);
    // Auto default starts off for buttons outside a QDialog. Without it, Return on a focused
    // Cancel would travel up to the page, where the filter would press OK.
    ok->setAutoDefault(true);
    acceptOnReturn(page, ok);
    keepKeysTypedAhead(route, page);
}

void acceptOnReturn(QWidget *page, QPushButton *ok)
{
    new ReturnPressesOk(page, ok);
}

void keepKeysTypedAhead(kit::AppDialogRoute &route, QWidget *page)
{
    new KeysTypedAhead(route, page);
}

QLabel *appDialogErrorLine(QWidget *page, const QString &key)
{
    auto *line = new QLabel(page);
    line->setObjectName(key);
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeRoles::of(page->palette()).error.name()));
    line->hide();
    if (page->layout())
        page->layout()->addWidget(line);
    return line;
}

namespace {

// Either kind of error line: shown with its text, hidden when there is none.
template<class Line>
void showErrorLine(Line *line, const QString &text)
{
    if (!line)
        return;
    line->setText(text);
    line->setVisible(!text.isEmpty());
    // HeldWriteFailures compares this count before and after a failed write is reported: a change
    // means an error line has spoken, and its own notice is left out.
    if (!text.isEmpty())
        HeldWriteFailures::countErrorLineSaid();
}

} // namespace

void setAppDialogError(QLabel *line, const QString &text)
{
    showErrorLine(line, text);
}

WrapAnywhereLabel *appDialogOutsideErrorLine(QWidget *page, const QString &key)
{
    auto *line = new WrapAnywhereLabel(QString(), page);
    line->setObjectName(key);
    // The page's width is the dialog's own: the reason wraps in it rather than asking for more.
    QSizePolicy policy = line->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Ignored);
    line->setSizePolicy(policy);
    setThemedTextColor(line, &ThemeRoles::error);
    line->hide();
    if (page->layout())
        page->layout()->addWidget(line);
    return line;
}

void setAppDialogError(WrapAnywhereLabel *line, const QString &text)
{
    showErrorLine(line, text);
}

void closeWithTypedSecret(kit::AppDialogRoute &route, QPushButton *confirm, QLineEdit *field, QLabel *error)
{
    QPointer<QLineEdit> typed(field);
    QPointer<QLabel> line(error);
    const auto submit = [&route, typed, line] {
        // The button and Return both lead here; while the route is storing, a further press is
        // ignored so the secret is not submitted twice.
        if (!typed || route.isSubmitting())
            return;
        // A password is whatever was typed, spaces included.
        if (typed->text().isEmpty()) {
            route.close();
            return;
        }
        setAppDialogError(line, QString());
        route.close(typed->text());
    };
    QObject::connect(confirm, &QPushButton::clicked, &route, submit);
    QObject::connect(field, &QLineEdit::returnPressed, &route, submit);
    // Put off to the event loop so that the caller can finish the page first; with the field as
    // context, the call is dropped if the field is deleted before then.
    QTimer::singleShot(0, field, [field] { field->setFocus(Qt::OtherFocusReason); });
}

void disableWhileSaving(kit::AppDialogRoute &route, QPushButton *save)
{
    QPointer<QPushButton> button(save);
    // The signal also reports the end of storing, which enables the button again so that a failed
    // save can be retried.
    QObject::connect(&route, &kit::AppDialogRoute::submittingChanged, save, [button](bool saving) {
        if (button)
            button->setEnabled(!saving);
    });
}
