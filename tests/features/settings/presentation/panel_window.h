// A window for one settings panel, as the settings dialog will host it: the panel on the
// window's base colour, its notices collected, its dialogs found by key.
#pragma once

#include "app/theme/mail_theme.h"
#include "core/widgets/notice_host.h"
#include "core/widgets/wrap_anywhere_label.h"
#include "kit/dialogs/app_dialog_route.h"
#include "support/system_language.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

// Hosts one panel in a real, shown window and lets a test use it through object names, called keys
// here. The constructor prepares the window and begins collecting notices; host then adds the
// panel and shows the window, and only after that do the lookups, clicks and text checks have
// something to work on. The visibility checks run pending events first, so they see the panel
// after its queued updates. Environment variables set the first width, the theme and the folder
// for pictures.
class PanelWindow {
public:
    PanelWindow()
    {
        window_ = std::make_unique<QWidget>();
        window_->setAutoFillBackground(true);
        // An unset or non-numeric variable reads as 0, which leads to the default width of 900.
        const int width = qEnvironmentVariableIntValue("RZ_SHOTS_WIDTH");
        window_->resize(width > 0 ? width : 900, 760);
        auto *layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // Using the window as context ends the connection together with it. The lambda writes into
        // this object, which can be neither copied nor moved, so the captured pointer stays right.
        QObject::connect(NoticeHost::ofWindow(window_.get()), &NoticeHost::noticeTaken, window_.get(),
                         [this](const QString &text) { notices_ << text; });
    }
    // Dialogs still open are closed while the window exists, and the zero wait lets the work
    // queued by closing run. The window itself is destroyed after this body.
    ~PanelWindow()
    {
        for (auto *route : window_->findChildren<kit::AppDialogRoute *>())
            route->close();
        QTest::qWait(0);
    }

    // English texts, and the theme RZ_SHOTS_THEME names (light by default).
    static void applyTheme()
    {
        useSystemLanguage("en");
        if (qEnvironmentVariable("RZ_SHOTS_THEME") == QLatin1String("dark"))
            MailTheme::apply(MailTheme::dark());
        else
            MailTheme::apply(MailTheme::light());
    }

    QWidget *window() const { return window_.get(); }

    // Adding the panel to the layout makes the window its owner, so the caller must not delete it.
    // The stretch takes the spare height and keeps the panel at the top. The same pointer comes
    // back with its own type, and a window that is not exposed in time only causes a warning.
    template<class Panel>
    Panel *host(Panel *panel)
    {
        window_->layout()->addWidget(panel);
        static_cast<QVBoxLayout *>(window_->layout())->addStretch(1);
        window_->show();
        if (!QTest::qWaitForWindowExposed(window_.get()))
            qWarning("window not exposed");
        return panel;
    }

    // Searches all levels below the window and needs both the name and the type to match: a widget
    // with the right key but another class gives null, like a missing one.
    template<class W = QWidget>
    W *find(const QString &key) const
    {
        return window_->findChild<W *>(key);
    }

    QWidget *accountTile(const QString &id) const
    {
        return window_->findChild<QWidget *>(QStringLiteral("settingsAccountTile-") + id);
    }
    bool showsAccountTile(const QString &id) const
    {
        QCoreApplication::processEvents();
        QWidget *w = accountTile(id);
        return w && w->isVisibleTo(window_.get());
    }

    // Whether the control is there and visible on screen (children added to a shown
    // parent are shown by a queued call: let it run first).
    bool shows(const QString &key) const
    {
        QCoreApplication::processEvents();
        QWidget *w = find(key);
        return w && w->isVisibleTo(window_.get());
    }

    // Refuses a hidden or disabled button, which a synthetic click could not be expected to work
    // on. True means that the click was delivered, not that its effect is complete, so callers
    // wait for the result.
    bool click(const QString &key)
    {
        auto *b = find<QAbstractButton>(key);
        if (!b || !b->isVisibleTo(window_.get()) || !b->isEnabled()) {
            qWarning("cannot click %s", qPrintable(key));
            return false;
        }
        QTest::mouseClick(b, Qt::LeftButton);
        return true;
    }

    void type(const QString &key, const QString &text)
    {
        if (auto *edit = find<QLineEdit>(key))
            edit->setText(text);
        else
            qWarning("no field %s", qPrintable(key));
    }

    // Every label text inside the control, in the order the labels were made.
    QStringList textsOf(const QString &key) const
    {
        QStringList out;
        if (QWidget *w = find(key))
            for (QWidget *child : w->findChildren<QWidget *>()) {
                // Hidden labels are skipped, so a text prepared but not shown does not count. An
                // unknown key gives an empty list.
                if (!child->isVisibleTo(window_.get()))
                    continue;
                QString text;
                if (auto *label = qobject_cast<QLabel *>(child))
                    text = label->text();
                else if (auto *wrapping = qobject_cast<WrapAnywhereLabel *>(child))
                    text = wrapping->text();
                if (!text.isEmpty())
                    out << text;
            }
        return out;
    }

    // The visible labels, buttons and fields whose text does not fit their room (by the
    // metrics of their own font); a widget that elides on purpose sets "elidesText".
    QStringList cutTexts() const
    {
        QCoreApplication::processEvents();
        QStringList cut;
        const auto check = [&](QWidget *w, const QString &text, const QRect &room, bool wraps) {
            if (!w->isVisibleTo(window_.get()) || text.isEmpty())
                return;
            // The mark on a parent covers everything inside it, so the walk goes up to the window.
            for (QWidget *p = w; p; p = p->parentWidget())
                if (p->property("elidesText").toBool())
                    return;
            const QFontMetrics metrics(w->font());
            const QRect needed = wraps ? metrics.boundingRect(room, Qt::TextWordWrap, text)
                                       : metrics.boundingRect(text);
            if ((!wraps && needed.width() > room.width()) || needed.height() > room.height())
                cut << QStringLiteral("%1 \"%2\" needs %3x%4 in %5x%6")
                           .arg(w->objectName(), text)
                           .arg(needed.width())
                           .arg(needed.height())
                           .arg(room.width())
                           .arg(room.height());
        };
        for (QLabel *l : window_->findChildren<QLabel *>())
            if (l->pixmap().isNull())
                check(l, l->text(), l->contentsRect(), l->wordWrap());
        for (QAbstractButton *b : window_->findChildren<QAbstractButton *>()) {
            // The icon and a gap of 4 are taken from the button's room: with a 16 wide icon the
            // text has 20 less.
            const int iconRoom = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
            // The ampersand marks a shortcut key and is not drawn as text, so it must not add to
            // the measured width.
            check(b, b->text().remove(QLatin1Char('&')), b->contentsRect().adjusted(iconRoom, 0, 0, 0), false);
        }
        for (QLineEdit *e : window_->findChildren<QLineEdit *>())
            check(e, e->text().isEmpty() ? e->placeholderText() : e->text(), e->contentsRect(), false);
        return cut;
    }

    void resize(int width, int height = 760) { window_->resize(width, height); }

    const QStringList &notices() const { return notices_; }
    bool noticed(const QString &text) const { return notices_.contains(text); }

    // Does nothing unless the folder is given, so ordinary runs save no pictures. The name is made
    // of the given name, the theme and the width, as in mail-import-eml-light-900.png; the pause
    // before it lets painting finish.
    void shoot(const QString &name) const
    {
        const QString dir = qEnvironmentVariable("RZ_SHOTS_DIR");
        if (dir.isEmpty())
            return;
        QTest::qWait(50);
        window_->grab().save(QStringLiteral("%1/%2-%3-%4.png")
                                 .arg(dir, name,
                                      qEnvironmentVariable("RZ_SHOTS_THEME", QStringLiteral("light")),
                                      QString::number(window_->width())));
    }

private:
    std::unique_ptr<QWidget> window_;
    QStringList notices_;
};
