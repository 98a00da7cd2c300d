#include "support/journey_harness.h"
#include "support/row_list_input.h"
#include "support/swept_dialogs.h"
#include "support/wheel_input.h"

#include "app/di/configure_dependencies.h"
#include "app/rezadazed_app.h"
#include "app/theme/mail_theme.h"
#include "core/auth/secure_token_storage.h"
#include "core/desktop/desktop_window_controller.h"
#include "core/desktop/window_buttons.h"
#include "core/realtime/mail_stomp_client.h"
#include "features/messages/presentation/compose/compose_window.h"
#include "kit/dialogs/app_dialog_route.h"
#include "kit/http/http_client.h"
#include "kit/icons.h"
#include "kit/ordered_json.h"
#include "kit/router.h"
#include "kit/service_registry.h"
#include "localsuite/realtime_hub.h"
#include "platform_adapter/in_memory_secure_store.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOption>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

QString plain(QString text)
{
    // "&&" is a literal ampersand; a single '&' marks the mnemonic.
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

// Top-level windows that are shown, the most recently activated first: the popup, then the
// modal dialog, then the active window, then the others.
QList<QWidget *> visibleWindows()
{
    QList<QWidget *> windows;
    auto add = [&windows](QWidget *w) {
        if (w && w->isVisible() && !windows.contains(w))
            windows.append(w);
    };
    add(QApplication::activePopupWidget());
    add(QApplication::activeModalWidget());
    add(QApplication::activeWindow());
    for (QWidget *w : QApplication::topLevelWidgets())
        add(w);
    return windows;
}

bool shownInWindow(QWidget *w)
{
    return w && w->isVisible() && w->window()->isVisible();
}

QString describe(const QWidget *w)
{
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
}

// Where the QTest input goes: the window the widget is drawn in, in that window's coordinates.
QWindow *handleOf(QWidget *widget, QPoint *posInWindow, QPoint at)
{
    QWidget *top = widget->window();
    if (!top->windowHandle())
        return nullptr;
    QPoint local = at.isNull() ? widget->rect().center() : at;
    // A check box or a radio button as wide as its row takes a press only on its box and its
    // text: a person aims there, not at the empty middle of the row.
    if (at.isNull() && (qobject_cast<QCheckBox *>(widget) || qobject_cast<QRadioButton *>(widget))) {
        auto *button = static_cast<QAbstractButton *>(widget);
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        const bool box = qobject_cast<QCheckBox *>(widget) != nullptr;
        const QRect hit = button->style()->subElementRect(box ? QStyle::SE_CheckBoxClickRect
                                                              : QStyle::SE_RadioButtonClickRect,
                                                          &option, button);
        if (hit.isValid() && !hit.contains(local))
            local = hit.center();
    }
    *posInWindow = widget->mapTo(top, local);
    return top->windowHandle();
}

// What the event loop does between two inputs of a person: queued calls, timers that are due,
// and deferred deletes.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

QWindow *keyTarget()
{
    if (QWidget *popup = QApplication::activePopupWidget())
        return popup->windowHandle();
    if (QWindow *focus = QGuiApplication::focusWindow())
        return focus;
    if (QWidget *active = QApplication::activeWindow())
        return active->windowHandle();
    return nullptr;
}

Qt::Key keyForChar(QChar c)
{
    if (c == QLatin1Char('\n'))
        return Qt::Key_Return;
    if (c == QLatin1Char('\t'))
        return Qt::Key_Tab;
    const QChar upper = c.toUpper();
    if (upper.unicode() < 0x80)
        return Qt::Key(upper.unicode());
    return Qt::Key_unknown;
}

// Room a widget leaves for its text, and the text's own size, for the cut-text check.
struct Fit {
    QSize need;
    QSize room;
    bool applies = false;
};

QSize textSize(const QFontMetrics &fm, const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    int width = 0;
    for (const QString &line : lines)
        width = std::max(width, fm.horizontalAdvance(line));
    return {width, fm.height() + (int(lines.size()) - 1) * fm.lineSpacing()};
}

Fit labelFit(const QLabel *label)
{
    Fit fit;
    const QString text = label->text();
    if (text.isEmpty() || label->pixmap().isNull() == false || label->movie())
        return fit;
    QRect room = label->contentsRect();
    const int margin = label->margin();
    room.adjust(margin, margin, -margin, -margin);
    const int indent = label->indent() > 0 ? label->indent() : 0;
    if (label->alignment() & (Qt::AlignLeft | Qt::AlignRight))
        room.setWidth(room.width() - indent);
    fit.room = room.size();
    const bool rich = label->textFormat() == Qt::RichText
                      || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (rich) {
        QTextDocument doc;
        doc.setDefaultFont(label->font());
        doc.setDocumentMargin(0);
        doc.setHtml(text);
        if (label->wordWrap())
            doc.setTextWidth(room.width());
        fit.need = QSize(int(std::ceil(label->wordWrap() ? doc.size().width() : doc.idealWidth())),
                         int(std::ceil(doc.size().height())));
    } else if (label->wordWrap()) {
        const QRect bound = label->fontMetrics().boundingRect(QRect(0, 0, std::max(1, room.width()), 100000),
                                                              Qt::TextWordWrap | label->alignment(), text);
        fit.need = bound.size();
    } else {
        fit.need = textSize(label->fontMetrics(), text);
    }
    fit.applies = true;
    return fit;
}

Fit buttonFit(const QAbstractButton *button)
{
    Fit fit;
    const QString text = plain(button->text());
    if (text.isEmpty())
        return fit;
    const auto *tool = qobject_cast<const QToolButton *>(button);
    const bool iconShown = !button->icon().isNull();
    if (tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && iconShown)
        return fit;
    QSize need = textSize(button->fontMetrics(), text);
    QRect room = button->contentsRect();
    if (tool) {
        if (iconShown && tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon)
            room.setWidth(room.width() - tool->iconSize().width() - 4);
        if (iconShown && tool->toolButtonStyle() == Qt::ToolButtonTextUnderIcon)
            room.setHeight(room.height() - tool->iconSize().height());
        if (tool->menu() || tool->popupMode() == QToolButton::MenuButtonPopup)
            room.setWidth(room.width()
                          - button->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, button));
    } else {
        // Push buttons and check boxes: the style's own padding and indicator.
        if (const auto *push = qobject_cast<const QPushButton *>(button)) {
            // The style's contents rectangle: inside the border and the padding (a style sheet's
            // too), where the button draws its icon and label.
            QStyleOptionButton option;
            option.initFrom(push);
            option.text = push->text();
            option.icon = push->icon();
            option.iconSize = push->iconSize();
            option.features = push->isFlat() ? QStyleOptionButton::Flat : QStyleOptionButton::None;
            if (push->menu())
                option.features |= QStyleOptionButton::HasMenu;
            room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push);
            if (push->menu())
                room.setWidth(room.width()
                              - push->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, push));
        }
        if (iconShown)
            room.setWidth(room.width() - button->iconSize().width() - 4);
        if (button->inherits("QCheckBox") || button->inherits("QRadioButton")) {
            const int indicator = button->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button)
                                  + button->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr,
                                                                 button);
            room.setWidth(room.width() - indicator);
        }
    }
    fit.need = need;
    fit.room = room.size();
    fit.applies = true;
    return fit;
}

Fit lineEditFit(const QLineEdit *edit)
{
    Fit fit;
    // Where the field draws its text: inside its frame and the style's padding (a style sheet's
    // padding counts), less the text margins, as the field itself works it out to paint.
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->contentsRect();
    option.lineWidth = edit->hasFrame()
                           ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
                           : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    option.features = QStyleOptionFrame::None;
    QRect room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    room = room.marginsRemoved(edit->textMargins());
    const QFontMetrics fm = edit->fontMetrics();
    // A typed text scrolls; only the placeholder is meant to be read whole.
    const QString shown = edit->text().isEmpty() ? edit->placeholderText() : QString();
    fit.need = QSize(shown.isEmpty() ? 0 : fm.horizontalAdvance(shown) + 4, fm.height());
    fit.room = room.size();
    fit.applies = true;
    return fit;
}

bool elidesOnPurpose(const QWidget *w)
{
    for (const QWidget *p = w; p; p = p->parentWidget()) {
        if (p->property("elidesText").toBool())
            return true;
        if (p->isWindow())
            break;
    }
    return false;
}

// A field that does not have the focus shows the start of its text: the first character sits at
// the left edge of the room it is drawn in.
QString scrolledText(const QLineEdit *edit)
{
    if (edit->text().isEmpty() || edit->hasFocus() || edit->echoMode() != QLineEdit::Normal)
        return {};
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->contentsRect();
    option.lineWidth = edit->hasFrame()
                           ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
                           : 0;
    const QRect room = edit->style()
                           ->subElementRect(QStyle::SE_LineEditContents, &option, edit)
                           .marginsRemoved(edit->textMargins());
    // The field draws its text 2 px inside that room: the first character's left half lies there.
    const int first = const_cast<QLineEdit *>(edit)->cursorPositionAt(
        QPoint(room.left() + 3, room.center().y()));
    if (first <= 0)
        return {};
    return QStringLiteral("%1 text \"%2\" is scrolled: it shows from character %3 on")
        .arg(describe(edit), edit->text().left(60))
        .arg(first);
}

// A text widget that an ancestor shows only in part: its edge (or its mask) runs through it.
// Content scrolled inside a scroll area's viewport is not cut, nor is a widget wholly out of
// sight.
QString partlyHidden(const QWidget *w)
{
    QRect visible = w->rect();
    const QWidget *child = w;
    const QWidget *cutter = nullptr;
    for (const QWidget *p = w->parentWidget(); p && !child->isWindow(); child = p, p = p->parentWidget()) {
        if (const auto *area = qobject_cast<const QAbstractScrollArea *>(p->parentWidget());
            area && area->viewport() == p)
            return {};
        const QRect before(child->mapTo(p, visible.topLeft()), visible.size());
        visible = before & p->rect();
        if (!p->mask().isEmpty())
            visible = (QRegion(visible) & p->mask()).boundingRect();
        if (visible.isEmpty())
            return {};
        if (visible.size() != before.size() && !cutter)
            cutter = p;
    }
    if (!cutter || (w->width() - visible.width() <= 1 && w->height() - visible.height() <= 1))
        return {};
    return QStringLiteral("%1 is shown only in part (%2x%3 of %4x%5): %6 cuts it")
        .arg(describe(w))
        .arg(visible.width())
        .arg(visible.height())
        .arg(w->width())
        .arg(w->height())
        .arg(describe(cutter));
}

// A label cut with an ellipsis by its view, its whole text kept as the tooltip.
bool labelElided(const QLabel *label)
{
    const QString text = label->text().trimmed();
    if (!text.endsWith(QChar(0x2026)))
        return false;
    const QString kept = text.chopped(1);
    const QString whole = label->toolTip();
    return !kept.isEmpty() && whole.size() > kept.size() && whole.startsWith(kept)
           && whole.at(kept.size()) != QChar(0x2026);
}

// A widget that draws its own text says what it draws ("shownText") and what its text is
// ("wholeText"); the two differ when it had to cut.
QString paintedCut(const QWidget *w)
{
    const QVariant shown = w->property("shownText");
    const QVariant whole = w->property("wholeText");
    if (!shown.isValid() || !whole.isValid())
        return {};
    if (shown.toString().simplified() == whole.toString().simplified())
        return {};
    return QStringLiteral("%1 draws \"%2\" of its text \"%3\"")
        .arg(describe(w), shown.toString().simplified(), whole.toString().simplified().left(60));
}

// A view that gives up parts for lack of room names them ("droppedParts") with the part that
// shortens first ("roomGiver", never below "roomGiverFloor" px): a part may go only once that
// one has nothing left to give.
QStringList droppedWithRoom(const QWidget *w)
{
    QStringList found;
    const QStringList dropped = w->property("droppedParts").toStringList();
    if (dropped.isEmpty())
        return found;
    const auto *giver = w->findChild<QWidget *>(w->property("roomGiver").toString());
    const int spare = giver && giver->isVisible() ? giver->width() - w->property("roomGiverFloor").toInt()
                                                  : 0;
    for (const QString &name : dropped) {
        const auto *part = w->findChild<QWidget *>(name);
        if (!part)
            continue;
        const auto *label = qobject_cast<const QLabel *>(part);
        const int needs = part->sizeHint().width();
        if (spare >= needs)
            found << QStringLiteral("%1 dropped %2 \"%3\" (%4 px) while %5 had %6 px to give")
                         .arg(describe(w), name, label ? label->text() : QString())
                         .arg(needs)
                         .arg(giver->objectName())
                         .arg(spare);
    }
    return found;
}

void collectCuts(QWidget *root, QStringList &cuts)
{
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *w : widgets) {
        if (!w->isVisible())
            continue;
        cuts << droppedWithRoom(w);
        if (elidesOnPurpose(w))
            continue;
        if (const QString cut = paintedCut(w); !cut.isEmpty())
            cuts << cut;
        Fit fit;
        QString text;
        if (auto *label = qobject_cast<QLabel *>(w)) {
            fit = labelFit(label);
            text = label->text();
        } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            fit = buttonFit(button);
            text = plain(button->text());
        } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            fit = lineEditFit(edit);
            text = edit->text().isEmpty() ? edit->placeholderText() : edit->text();
            if (const QString cut = scrolledText(edit); !cut.isEmpty())
                cuts << cut;
        }
        if (auto *label = qobject_cast<QLabel *>(w); label && labelElided(label))
            cuts << QStringLiteral("%1 text \"%2\" is elided where it is not meant to be")
                        .arg(describe(w), label->text().left(60));
        if (!fit.applies && !w->property("shownText").isValid())
            continue;
        if (const QString cut = partlyHidden(w); !cut.isEmpty())
            cuts << cut;
        if (!fit.applies)
            continue;
        // One pixel of slack: font metrics round up where painting does not.
        if (fit.need.width() > fit.room.width() + 1 || fit.need.height() > fit.room.height() + 1) {
            cuts << QStringLiteral("%1 text \"%2\" needs %3x%4, has %5x%6")
                        .arg(describe(w), text.left(60))
                        .arg(fit.need.width())
                        .arg(fit.need.height())
                        .arg(fit.room.width())
                        .arg(fit.room.height());
        }
    }
}

// A person acts on a dialog once it is there: while it comes in, its page is only a picture
// (on a loaded machine, for longer than its 200 ms), and a press or a key then meets the picture.
void waitForDialogEntrances()
{
    const auto entering = [] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (!top->isVisible())
                continue;
            for (auto *route : top->findChildren<kit::AppDialogRoute *>())
                if (route->isVisible() && !route->isClosing() && !route->isFinished()
                    && route->progress() < 1.0)
                    return true;
        }
        return false;
    };
    QElapsedTimer clock;
    clock.start();
    while (entering() && clock.elapsed() < hang_guard::kLimitMs)
        QTest::qWait(10);
}

QString shotFolder(const QString &folder)
{
    if (!folder.isEmpty())
        return folder;
    const QString fromEnv = qEnvironmentVariable("REZADAZED_JOURNEY_SHOTS");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QDir::tempPath() + QStringLiteral("/rezadazed-journeys");
}

} // namespace

namespace {

// A dialog that held a server write in this program's journeys and is not on the shared list of
// swept dialogs has never been shown to keep what was typed over a slow refusal: the program
// fails, naming it, so that it gets its row in the sweep.
void failOnUnsweptDialogs()
{
    QSet<QString> unswept = kit::AppDialogRoute::pagesThatWrote();
    for (const swept_dialogs::Entry &entry : swept_dialogs::kEntries)
        unswept.remove(QString::fromLatin1(entry.page));
    if (unswept.isEmpty())
        return;
    QStringList names(unswept.cbegin(), unswept.cend());
    names.sort();
    // The program's status is decided already: it ends here, failed, saying why.
    std::fprintf(stderr,
                 "Dialogues qui ont tenu une ecriture serveur sans ligne dans tests/support/swept_dialogs.h "
                 "(a balayer par EditorsJourneyTest::refusedSaveKeepsWhatWasTyped) : %s\n",
                 qPrintable(names.join(u", ")));
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

} // namespace

JourneyHarness::JourneyHarness() : JourneyHarness(Options{}) {}

JourneyHarness::JourneyHarness(Options options) : options_(std::move(options))
{
    // Once the program's journeys have run, as the application object goes.
    static const bool checkingWrites = [] {
        if (qEnvironmentVariableIsSet("REZADAZED_AUTOMATED_TEST"))
            qAddPostRoutine(&failOnUnsweptDialogs);
        return true;
    }();
    Q_UNUSED(checkingWrites);
    // The window's requests to the local server, and its realtime channel's wait for CONNECTED,
    // wait as long as the test's own waits can last (eight times their figure, on the most
    // crowded cores): on a machine running many programs at once, a request may wait its turn
    // longer than the product's time-outs allow a real server, and no journey checks those (the
    // HTTP client's and the realtime client's own tests do). A request that never ends still
    // ends the wait for what it would show.
    const auto longest = 8 * hang_guard::kLimit;
    kit::HttpClient::setDefaultTimeouts(longest, longest);
    MailStompClient::setConnectTimeout(longest);
    // A message being written is saved behind the journey's back only where the journey asks
    // for the autosave: on a starved machine a journey's steps may outlast the 30 s interval,
    // and a saved message then closes, or signs out, without the question the journey checks.
    ComposeWindow::setAutosavePeriod(std::chrono::hours(1));
    prepareHome();
    server_ = std::make_unique<LocalSuiteFixture>(options_.server, options_.serverOnItsOwnThread
                                                                       ? LocalSuiteFixture::Thread::own
                                                                       : LocalSuiteFixture::Thread::test);
    secrets_ = std::make_shared<InMemorySecureStore>();
    tokenStorage_ = std::make_shared<SecureTokenStorage>(secrets_);
}

JourneyHarness::~JourneyHarness()
{
    // As the program ends: the window, then the services, then what they left for later.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w != window_.get() && w->isVisible())
            w->close();
    }
    window_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    kit::ServiceRegistry::instance().reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    server_.reset();
    kit::HttpClient::setDefaultTimeouts(kit::HttpClient::kDefaultConnectTimeout,
                                        kit::HttpClient::kDefaultReceiveTimeout);
    MailStompClient::setConnectTimeout(MailStompClient::kConnectTimeout);
    ComposeWindow::setAutosavePeriod(ComposeWindow::autosaveInterval);
}

QString JourneyHarness::home()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/rezadazed-journey-XXXXXX"));
    return dir.path();
}

QString JourneyHarness::writeHomeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = home() + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

bool JourneyHarness::clickWhenShown(const QString &objectName)
{
    return waitFor([&objectName] { return find<QWidget>(objectName) != nullptr; }) && click(objectName);
}

void JourneyHarness::prepareHome()
{
    const QString root = home();
    QDir(root).removeRecursively();
    for (const char *sub : {"config", "data", "cache", "Documents", "Downloads"})
        QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub));
    qputenv("HOME", root.toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (root + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CACHE_HOME", (root + QStringLiteral("/cache")).toUtf8());
    qputenv("LOCALAPPDATA", (root + QStringLiteral("/local")).toUtf8());
    QCoreApplication::setOrganizationName(QStringLiteral("Corvane"));
    QCoreApplication::setApplicationName(QStringLiteral("RezadAzed"));
}

void JourneyHarness::storeServerSettings()
{
    if (options_.theme.isEmpty() && options_.language.isEmpty())
        return;
    kit::HttpClient client(server_->origin());
    client.setHeader(QStringLiteral("Authorization"),
                     QStringLiteral("Bearer ") + server_->accessTokenFor(options_.email));
    auto values = kit::OrderedJson::object();
    if (!options_.theme.isEmpty())
        values.insert(QStringLiteral("themeMode"), options_.theme);
    if (!options_.language.isEmpty())
        values.insert(QStringLiteral("displayLanguage"), options_.language);
    auto body = kit::OrderedJson::object();
    body.insert(QStringLiteral("settings"), std::move(values));
    auto request = client.request("PUT", QStringLiteral("/api/v1/settings"), body);
    QCoro::waitFor(std::move(request));
}

bool JourneyHarness::start()
{
    if (started_)
        return window_ && window_->isVisible();
    started_ = true;
    const QString origin = server_->origin().toString();
    qputenv("REZADAZED_API_ORIGIN", origin.toUtf8());
    qputenv("REZADAZED_HUB_ORIGIN", (origin + QStringLiteral("/hub")).toUtf8());
    qputenv("REZADAZED_MANIFEST_URL",
            (origin + QStringLiteral("/dozozadove-releases/desktop/rezadazed/releases.json")).toUtf8());
    storeServerSettings();

    // What main does, with the secrets kept in memory.
    WindowButtons::setErrorColor([] { return MailTheme::current().colors().error; });
    MailTheme::provideThemeRoles();
    kit::Icons::ensureLoaded();
    kit::ServiceRegistry::instance().reset();
    window_ = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    DesktopWindowController controller(window_.get());
    QCoro::waitFor(controller.initialize());
    DependencyChoices choices;
    choices.tokenStorage = tokenStorage_;
    QCoro::waitFor(configureDependencies(std::move(choices)));
    app_ = new RezadazedApp(window_.get());
    layout->addWidget(app_);
    window_->resize(options_.size);
    window_->show();
    window_->activateWindow();
    if (!QTest::qWaitForWindowExposed(window_.get(), hang_guard::kLimitMs)) {
        qWarning("journey: the window was not exposed");
        return false;
    }
    return waitFor([this] { return QApplication::activeWindow() == window_.get(); });
}

bool JourneyHarness::mailQueueSubscribed()
{
    return server_->onServer([](localsuite::LocalSuiteServer &server) {
        const localsuite::RealtimeHub *hub = localsuite::RealtimeHub::of(server);
        if (!hub)
            return false;
        for (const localsuite::RealtimeHub::Connection *c : hub->connections())
            for (const auto &subscription : c->subscriptions)
                if (subscription.second == localsuite::RealtimeHub::kMailQueue)
                    return true;
        return false;
    });
}

bool JourneyHarness::settleWithServer()
{
    const auto allAnswered = [this] {
        const QList<localsuite::LoggedRequest> log = server_->requests();
        return std::all_of(log.begin(), log.end(),
                           [](const localsuite::LoggedRequest &r) { return r.status != 0; });
    };
    if (!waitFor(allAnswered))
        return false;
    // A test control call: answered at once, and not in the log the tests read.
    if (server_->control("GET", QStringLiteral("/__test/faults")) == 0)
        return false;
    return waitFor(allAnswered);
}

QString JourneyHarness::location() const
{
    return app_ && app_->router() ? app_->router()->currentLocation() : QString();
}

QString JourneyHarness::deposit(const QJsonObject &message)
{
    QNetworkAccessManager network;
    QNetworkRequest request(server_->origin().resolved(QUrl(QStringLiteral("/__test/deposit"))));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply *reply = network.post(request, QJsonDocument(message).toJson(QJsonDocument::Compact));
    waitFor([reply] { return reply->isFinished(); });
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    const bool stored = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 201;
    delete reply;
    const QJsonObject summary = answer.value(QStringLiteral("data")).isObject()
                                    ? answer.value(QStringLiteral("data")).toObject()
                                    : answer;
    return stored ? summary.value(QStringLiteral("id")).toString() : QString();
}

bool JourneyHarness::signIn()
{
    if (!start())
        return false;
    auto fail = [](const char *where) {
        qWarning("journey: sign-in stopped at %s", where);
        saveScreenshot(QStringLiteral("sign-in-failed"));
        return false;
    };
    if (!waitFor([] { return find<QLineEdit>(QStringLiteral("loginEmailField")) != nullptr; }))
        return fail("the e-mail field");
    if (!click(find(QStringLiteral("loginEmailField"))))
        return fail("a click in the e-mail field");
    type(options_.email);
    if (!click(QStringLiteral("loginContinueButton")))
        return fail("Continue");
    if (!waitFor([] { return find<QLineEdit>(QStringLiteral("loginPasswordField")) != nullptr; }))
        return fail("the password field");
    if (!click(find(QStringLiteral("loginPasswordField"))))
        return fail("a click in the password field");
    type(options_.password);
    press(Qt::Key_Return);
    if (!waitFor([this] { return location().startsWith(QLatin1String("/mail")); }, options_.signInWaitMs))
        return fail("the mail page");
    const bool rows = waitFor(
        [] {
            auto *list = find<QAbstractItemView>(QStringLiteral("messageRows"));
            return list && list->model() && list->model()->rowCount() > 0;
        },
        options_.signInWaitMs);
    if (!rows)
        return fail("the Inbox rows");
    return true;
}

bool JourneyHarness::messageListShows(const QString &subject)
{
    auto *rows = find<QAbstractItemView>(QStringLiteral("messageRows"));
    const QAbstractItemModel *model = rows ? rows->model() : nullptr;
    if (!model)
        return false;
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->index(r, 0).data().toString() == subject)
            return true;
    return false;
}

void JourneyHarness::resize(QSize size)
{
    if (!window_)
        return;
    window_->resize(size);
    // The window takes the size within its own limits.
    const QSize reached = size.expandedTo(window_->minimumSize()).boundedTo(window_->maximumSize());
    waitFor([this, reached] { return window_->size() == reached; });
    settle();
}

QWidget *JourneyHarness::findVisible(const QString &objectName, const QMetaObject *type)
{
    for (QWidget *top : visibleWindows()) {
        if (top->objectName() == objectName && top->metaObject()->inherits(type))
            return top;
        for (QWidget *w : top->findChildren<QWidget *>(objectName)) {
            if (shownInWindow(w) && w->metaObject()->inherits(type))
                return w;
        }
    }
    return nullptr;
}

QWidget *JourneyHarness::findByNamePrefix(QWidget *root, const QString &prefix)
{
    if (!root)
        return nullptr;
    for (QWidget *w : root->findChildren<QWidget *>())
        if (w->isVisible() && w->objectName().startsWith(prefix))
            return w;
    return nullptr;
}

QWidget *JourneyHarness::findByText(const QString &text)
{
    for (QWidget *top : visibleWindows()) {
        QList<QWidget *> widgets = top->findChildren<QWidget *>();
        widgets.prepend(top);
        for (QWidget *w : widgets) {
            if (!shownInWindow(w))
                continue;
            if (auto *b = qobject_cast<QAbstractButton *>(w); b && plain(b->text()) == text)
                return w;
            if (auto *l = qobject_cast<QLabel *>(w); l && plain(l->text()) == text)
                return w;
            if (auto *e = qobject_cast<QLineEdit *>(w); e && e->text() == text)
                return w;
        }
    }
    return nullptr;
}

namespace {

// A press delivered as QTest delivers it (same window-system entry, same event clock, same
// button state for the release that follows), less the event loop QTest runs after it.
void pressWithoutTimers(QWindow *window, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos)
{
    QTest::lastMouseTimestamp += 1;
    QTestPrivate::qtestMouseButtons.setFlag(button, true);
    qt_handleMouseEvent(window, pos, window->mapToGlobal(pos), QTestPrivate::qtestMouseButtons, button,
                        QEvent::MouseButtonPress, modifiers & Qt::KeyboardModifierMask,
                        QTest::lastMouseTimestamp);
}

} // namespace

bool JourneyHarness::click(QWidget *widget, Qt::KeyboardModifiers modifiers, QPoint at, Qt::MouseButton button)
{
    if (!shownInWindow(widget)) {
        qWarning("journey: no visible widget to click");
        return false;
    }
    const QPointer<QWidget> aimed(widget);
    waitForDialogEntrances();
    if (!aimed || !shownInWindow(aimed)) {
        qWarning("journey: the widget went away while a dialog came in");
        return false;
    }
    QPoint pos;
    QPointer<QWindow> window = handleOf(widget, &pos, at);
    if (!window) {
        qWarning("journey: %s has no window", qPrintable(describe(widget)));
        return false;
    }
    QPointer<QWidget> target(widget);
    const QString name = widget->objectName();
    QTest::mouseMove(window, pos);
    settle();
    // The layout may have moved the widget while the loop ran (a row shown above it): press
    // where it is now, as a person aiming at it would. A view rebuilt meanwhile shows the same
    // control again under its name: that one is aimed at.
    if ((!target || !shownInWindow(target)) && !name.isEmpty())
        target = findVisible(name);
    if (!target || !shownInWindow(target)) {
        qWarning("journey: the widget went away before the press");
        return false;
    }
    window = handleOf(target, &pos, at);
    if (!window)
        return false;
    // Something drawn over the target (a dialog fading out, a popup) takes the press, as it
    // would from a person: say so, since the step that follows will wait in vain.
    if (QWidget *top = target->window(); QWidget *under = top->childAt(pos)) {
        if (under != target && !target->isAncestorOf(under))
            qWarning("journey: the press meant for %s lands on %s", qPrintable(describe(target)),
                     qPrintable(describe(under)));
    }
    // What the press posted (a layout, a repaint) runs before the release, as it would between a
    // person's press and release; timers do not: a press whose own work takes long on a loaded
    // machine would otherwise let a long-press timer end before the release that a person's
    // click brings a moment later. QTest::mousePress runs every due timer after the press, so
    // the press goes in by the same window-system entry without it.
    pressWithoutTimers(window.data(), button, modifiers, pos);
    QCoreApplication::sendPostedEvents();
    // A view that moves a widget from under the pointer between the press and the release (a
    // layout run meanwhile) takes the click away from a person too: say so, since the step
    // that follows will wait in vain.
    if (target && shownInWindow(target) && !target->rect().contains(target->mapFrom(target->window(), pos)))
        qWarning("journey: %s moved from under the pointer between the press and the release",
                 qPrintable(describe(target)));
    // The window may have gone with the press (a popup closing): the release is then lost,
    // as it is for a person.
    if (window)
        QTest::mouseRelease(window, button, modifiers, pos);
    settle();
    return true;
}

bool JourneyHarness::clickUntil(const QString &objectName, const std::function<bool()> &done, int limit)
{
    for (int i = 0; i < limit && !done(); ++i)
        if (!click(objectName))
            return false;
    return done();
}

bool JourneyHarness::click(const QString &objectName, Qt::KeyboardModifiers modifiers)
{
    QWidget *w = findVisible(objectName);
    if (!w) {
        qWarning("journey: no visible widget named %s", qPrintable(objectName));
        return false;
    }
    return click(w, modifiers);
}

bool JourneyHarness::scrollIntoSight(const QString &key)
{
    for (int turn = 0; turn < 40; ++turn) {
        QWidget *target = JourneyHarness::find<QWidget>(key);
        if (!target)
            return false;
        QScrollArea *area = nullptr;
        for (QWidget *up = target->parentWidget(); up && !area; up = up->parentWidget())
            area = qobject_cast<QScrollArea *>(up);
        if (!area)
            return true;
        QWidget *viewport = area->viewport();
        const QRect shown(target->mapTo(viewport, QPoint(0, 0)), target->size());
        if (viewport->rect().contains(shown))
            return true;
        wheel_input::turn(viewport, shown.top() < 0 ? 120 : -120);
    }
    return false;
}

bool JourneyHarness::openFromAppLauncher(const QString &actionKey)
{
    if (!click(QStringLiteral("appLauncherButton"))
        || !waitFor([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); }))
        return false;
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QAction *action = menu->findChild<QAction *>(actionKey);
    return action && click(menu, {}, menu->actionGeometry(action).center());
}

bool JourneyHarness::clickInSight(const QString &key)
{
    return JourneyHarness::waitFor([&key] { return JourneyHarness::find<QWidget>(key) != nullptr; })
           && scrollIntoSight(key) && JourneyHarness::click(key);
}

QWidget *JourneyHarness::openRibbonTabHolding(const QString &objectName)
{
    QWidget *found = findVisible(objectName);
    for (int tab = 0; tab < 8 && !found; ++tab) {
        const QString name = QStringLiteral("ribbonTab-%1").arg(tab);
        if (!findVisible(name) || !click(name))
            break;
        found = findVisible(objectName);
    }
    return found;
}

bool JourneyHarness::clickText(const QString &text, Qt::KeyboardModifiers modifiers)
{
    QWidget *w = findByText(text);
    if (!w)
        return clickMenuEntry(text)
               || (qWarning("journey: nothing visible shows \"%s\"", qPrintable(text)), false);
    return click(w, modifiers);
}

bool JourneyHarness::pickFromButtonMenu(const QString &buttonName, const QString &actionName)
{
    auto picked = std::make_shared<bool>(false);
    auto tried = std::make_shared<bool>(false);
    auto *watch = new QTimer;
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    watch->setInterval(50);
    QObject::connect(watch, &QTimer::timeout, watch, [watch, waited, picked, tried, actionName] {
        // Once the entry was clicked, a menu still open at the limit is closed: the test then
        // goes on to say what failed, rather than wait for ever under the press that opened it.
        if (*tried) {
            QWidget *popup = QApplication::activePopupWidget();
            if (popup && waited->elapsed() < hang_guard::kLimitMs)
                return;
            watch->stop();
            watch->deleteLater();
            if (popup) {
                qWarning("journey: the menu stayed open after its entry %s was clicked",
                         qPrintable(actionName));
                popup->close();
            }
            return;
        }
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QAction *action = menu && menu->isVisible() ? menu->findChild<QAction *>(actionName) : nullptr;
        // An entry drawn by a widget of its own (QWidgetAction) is named on the widget.
        QWidget *entry = menu && menu->isVisible() && !action ? menu->findChild<QWidget *>(actionName)
                                                              : nullptr;
        if (entry && !entry->isVisible())
            entry = nullptr;
        // An entry of a painted list inside the menu is its row of that key.
        RowListView *rows = menu && menu->isVisible() && !action && !entry
                                ? row_input::listOf(actionName, menu)
                                : nullptr;
        const bool late = waited->elapsed() >= hang_guard::kLimitMs;
        if (!action && !entry && !rows && !late)
            return;
        // A click that could not be aimed yet (the entry listed but not laid out, or not in
        // sight) was not made: it is tried again on the next turn, as a person waits for the
        // entry to be drawn before clicking it.
        bool clicked = false;
        if (action)
            clicked = click(menu, {}, menu->actionGeometry(action).center());
        else if (entry)
            clicked = click(entry);
        else if (rows)
            clicked = row_input::click(actionName, {}, menu);
        if (!clicked && !late)
            return;
        *tried = true;
        *picked = clicked;
        if (!clicked) {
            QWidget *popup = QApplication::activePopupWidget();
            if (action || entry || rows)
                qWarning("journey: the menu's entry %s could not be clicked", qPrintable(actionName));
            else
                qWarning("journey: no menu listing %s opened (the popup up: %s)", qPrintable(actionName),
                         popup ? qPrintable(describe(popup)) : "none");
            if (popup)
                popup->close();
        }
    });
    watch->start();
    if (!click(buttonName)) {
        watch->stop();
        watch->deleteLater();
        return false;
    }
    return waitFor([picked] { return *picked && !QApplication::activePopupWidget(); });
}

bool JourneyHarness::doubleClick(QWidget *widget, QPoint at)
{
    if (!shownInWindow(widget))
        return false;
    QPoint pos;
    QPointer<QWindow> window = handleOf(widget, &pos, at);
    if (!window)
        return false;
    QTest::mouseMove(window, pos);
    settle();
    QTest::mouseDClick(window, Qt::LeftButton, {}, pos);
    settle();
    return true;
}

bool JourneyHarness::clickMenuEntry(const QString &text)
{
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (!menu)
        return false;
    for (QAction *action : menu->actions()) {
        if (action->isVisible() && plain(action->text()) == text) {
            const QRect r = menu->actionGeometry(action);
            return click(menu, {}, r.center());
        }
    }
    return false;
}

void JourneyHarness::type(const QString &text)
{
    waitForDialogEntrances();
    for (const QChar c : text) {
        QWindow *target = keyTarget();
        if (!target) {
            qWarning("journey: no window has the keyboard focus");
            return;
        }
        const Qt::Key key = keyForChar(c);
        const Qt::KeyboardModifiers modifiers = c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
        QTest::sendKeyEvent(QTest::Click, target, key, QString(c), modifiers);
        settle();
    }
}

void JourneyHarness::press(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    waitForDialogEntrances();
    QWindow *target = keyTarget();
    if (!target) {
        qWarning("journey: no window has the keyboard focus");
        return;
    }
    QTest::keyClick(target, key, modifiers);
    settle();
}

bool JourneyHarness::pressUntil(Qt::Key key, const std::function<bool()> &focused, int limit,
                                Qt::KeyboardModifiers modifiers)
{
    for (int i = 0; i < limit && !focused(); ++i)
        press(key, modifiers);
    return focused();
}

bool JourneyHarness::pressTabUntil(const QString &objectName, int limit)
{
    return pressUntil(
        Qt::Key_Tab,
        [&objectName] {
            QWidget *focus = focusWidget();
            return focus && focus->objectName() == objectName;
        },
        limit);
}

QWidget *JourneyHarness::focusWidget()
{
    return QApplication::focusWidget();
}

bool JourneyHarness::waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    hang_guard::Deadline deadline(timeoutMs);
    while (true) {
        settle();
        if (condition())
            return true;
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
}

QWidget *JourneyHarness::waitForModal(int timeoutMs)
{
    waitFor([] { return QApplication::activeModalWidget() != nullptr; }, timeoutMs);
    return QApplication::activeModalWidget();
}

QString JourneyHarness::saveScreenshot(const QString &name, const QString &folder)
{
    const QString dir = shotFolder(folder);
    QDir().mkpath(dir);
    QString first;
    int n = 0;
    for (QWidget *top : visibleWindows()) {
        const QString path = dir + QLatin1Char('/') + name
                             + (n == 0 ? QString() : QStringLiteral("-%1").arg(n)) + QStringLiteral(".png");
        if (top->grab().save(path) && first.isEmpty())
            first = path;
        ++n;
    }
    return first;
}

void JourneyHarness::saveScreenshotIfFailed()
{
    if (!QTest::currentTestFailed())
        return;
    QString name = QString::fromLatin1(QTest::currentTestFunction());
    if (const char *tag = QTest::currentDataTag())
        name += QLatin1Char('-') + QString::fromUtf8(tag).replace(QLatin1Char(' '), QLatin1Char('_'));
    const QString path = saveScreenshot(name);
    if (!path.isEmpty())
        qInfo("journey: the window at the failure is in %s", qPrintable(path));
}

void JourneyHarness::addRowsAtWidths(const char *column, const QStringList &values, const QList<int> &widths)
{
    QTest::addColumn<QString>(column);
    QTest::addColumn<int>("width");
    for (const QString &value : values)
        for (int width : widths)
            QTest::addRow("%s %d", qPrintable(value), width) << value << width;
}

QStringList JourneyHarness::cutTexts(QWidget *root)
{
    // A layout asked for and not yet run (a view just built) has not placed its widgets, nor
    // has a placement queued behind it (a band that fits its content once that is laid out);
    // both run before the window's next frame, so what a person sees is the state after them.
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::sendPostedEvents();
    }
    QStringList cuts;
    if (root) {
        collectCuts(root, cuts);
        return cuts;
    }
    for (QWidget *top : visibleWindows())
        collectCuts(top, cuts);
    return cuts;
}

QLabel *JourneyHarness::shownToolTip()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            return static_cast<QLabel *>(w);
    return nullptr;
}

bool JourneyHarness::hover(QWidget *widget, QPoint at)
{
    if (!widget || !widget->isVisible())
        return false;
    QPoint pos;
    QWindow *window = handleOf(widget, &pos, at);
    if (!window)
        return false;
    // Arriving from a few pixels away, as the pointer does.
    QTest::mouseMove(window, pos + QPoint(3, 0));
    QTest::mouseMove(window, pos);
    return true;
}

bool JourneyHarness::restart()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w != window_.get() && w->isVisible())
            w->close();
    }
    window_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    kit::ServiceRegistry::instance().reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    started_ = false;
    return start();
}
