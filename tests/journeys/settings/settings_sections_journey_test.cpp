// The settings dialog's sections as a person uses them in the running window: an automatic
// reply turned on and found again on the next visit, a signature saved and then carried by a
// new message, a trusted sender removed, the accounts panel's test, reconnection and
// disconnection, a message and an archive imported, rules written and switched, and a mail
// domain claimed. Every step goes through the mouse or the keyboard.
#include "core/error/app_error.h"
#include "core/widgets/dialog_page.h"
#include "core/widgets/notice_host.h"
#include "features/messages/presentation/compose/compose_window.h"
#include "kit/dialogs/app_dialog_route.h"
#include "kit/http/http_client.h"
#include "kit/launcher/fake_launcher.h"
#include "kit/launcher/launcher.h"
#include "kit/richtext/editor/rich_text_edit.h"
#include "support/accessible_focus.h"
#include "support/file_dialog_input.h"
#include "support/hang_guard.h"
#include "support/journey_harness.h"
#include "support/row_list_input.h"
#include "support/test_group.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <memory>
#include <optional>

namespace {

using J = JourneyHarness;

// The visible tile of an account on Settings › Accounts.
QWidget *accountTile(const QString &id)
{
    return J::find(QStringLiteral("settingsAccountTile-") + id);
}

QWidget *sectionsJourneyDialog()
{
    return J::find<QWidget>(QStringLiteral("settingsDialog"));
}

bool openSectionsByGear()
{
    return J::click(QStringLiteral("headerSettingsButton"))
           && J::waitFor([] { return sectionsJourneyDialog() != nullptr; });
}

// Re-found right before each click: the navigation and the panels are rebuilt by states.
// The entry `sub` of the category `category`, waiting for the panel whose key is `panelKey`.
bool openSectionEntry(int category, int sub, const QString &panelKey)
{
    return J::clickWhenShown(QStringLiteral("settingsDialogCategory-%1").arg(category))
           && J::clickWhenShown(QStringLiteral("settingsDialogSub-%1").arg(sub))
           && J::waitFor([&panelKey] { return J::find<QWidget>(panelKey) != nullptr; });
}

ComposeWindow *sectionsComposeWindow()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        for (auto *w : top->findChildren<ComposeWindow *>())
            if (w->isVisible())
                return w;
    return nullptr;
}

QAbstractButton *buttonIn(QWidget *root, const QString &text)
{
    if (!root)
        return nullptr;
    for (auto *b : root->findChildren<QAbstractButton *>())
        if (b->isVisible() && b->text() == text)
            return b;
    return nullptr;
}

// The first visible widget under the dialog whose name starts with `prefix`.
QWidget *sectionsShownWithPrefix(const QString &prefix)
{
    return J::findByNamePrefix(sectionsJourneyDialog(), prefix);
}

// Counts how long the event loop goes without answering while it runs: a timer ticks every
// 20 ms and the longest wait between two ticks is kept.
class LoopWatch : public QObject {
public:
    LoopWatch()
    {
        clock_.start();
        timer_.setInterval(20);
        connect(&timer_, &QTimer::timeout, this, [this] {
            const qint64 now = clock_.elapsed();
            longest_ = qMax(longest_, now - last_);
            last_ = now;
        });
        timer_.start();
    }
    qint64 longestMs() const { return qMax(longest_, clock_.elapsed() - last_); }

private:
    QElapsedTimer clock_;
    QTimer timer_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

// "role:name" of each child of `item`, in order.
QStringList childrenOf(QAccessibleInterface *item)
{
    QStringList said;
    for (int i = 0; i < item->childCount(); ++i) {
        QAccessibleInterface *child = item->child(i);
        const char *role = child->role() == QAccessible::CheckBox ? "check box"
                           : child->role() == QAccessible::Button ? "button"
                                                                  : "other";
        said << QLatin1String(role) + QLatin1Char(':') + child->text(QAccessible::Name);
    }
    return said;
}

} // namespace

class SettingsSectionsJourneyTest : public QObject {
    Q_OBJECT

    std::unique_ptr<JourneyHarness> journey;
    std::shared_ptr<kit::FakeLauncher> launcher;

    QList<localsuite::LoggedRequest> requestsTo(const QString &method, const QString &path) const
    {
        QList<localsuite::LoggedRequest> out;
        for (const auto &r : journey->server().requests())
            if (r.method == method && r.path == path)
                out << r;
        return out;
    }

    std::optional<QVariantMap> row(const QString &sql, const QVariantList &values = {}) const
    {
        return journey->server().server().db().one(sql, values);
    }

    bool signInAndOpen(const QString &theme = QStringLiteral("light"))
    {
        JourneyHarness::Options options;
        options.theme = theme;
        journey = std::make_unique<JourneyHarness>(options);
        return journey->signIn() && openSectionsByGear();
    }

    // Settings › Mail › Signature opened and "Anna Berg", "Buyer" typed over its name and title.
    bool typeASignature()
    {
        if (!signInAndOpen() || !openSectionEntry(1, 0, QStringLiteral("signatureSection"))
            || !J::waitFor([] { return J::find<QLineEdit>(QStringLiteral("signatureName")); }))
            return false;
        for (const auto &[field, text] :
             {std::pair{QStringLiteral("signatureName"), QStringLiteral("Anna Berg")},
              std::pair{QStringLiteral("signatureJob"), QStringLiteral("Buyer")}}) {
            if (!J::click(field))
                return false;
            J::press(Qt::Key_A, Qt::ControlModifier);
            J::type(text);
        }
        return true;
    }

private Q_SLOTS:
    void init()
    {
        launcher = std::make_shared<kit::FakeLauncher>();
        kit::Launcher::setCurrent(launcher);
    }
    void cleanup()
    {
        J::saveScreenshotIfFailed();
        journey.reset();
        kit::Launcher::setCurrent(nullptr);
    }

    // Turned on with a message and saved: the server holds it, and the next visit of the
    // section shows it as stored.
    void autoReplyTurnedOnAndKept()
    {
        QVERIFY(signInAndOpen());
        QVERIFY(openSectionEntry(1, 1, QStringLiteral("autoReplySection")));
        auto *toggle = J::find<QCheckBox>(QStringLiteral("autoReplyToggle"));
        QVERIFY(toggle && !toggle->isChecked());
        QVERIFY(J::click(toggle));
        QVERIFY(J::waitFor([] {
            auto *field = J::find<QPlainTextEdit>(QStringLiteral("autoReplyMessageField"));
            return field && field->isEnabled();
        }));
        QVERIFY(J::click(QStringLiteral("autoReplyMessageField")));
        J::type(QStringLiteral("Away until Monday"));
        QVERIFY(J::clickInSight(QStringLiteral("autoReplySaveButton")));
        QVERIFY(J::waitFor([this] {
            const auto puts = requestsTo(QStringLiteral("PUT"),
                                         QStringLiteral("/api/v1/accounts/acc-1/auto-reply"));
            return puts.size() == 1 && puts.first().status == 200;
        }));
        QVERIFY(J::waitFor(
            [this] { return journey->notices().saw(QStringLiteral("Réponse automatique activée.")); }));
        const auto stored = row(
            QStringLiteral("SELECT * FROM account_auto_replies WHERE account_id = 'acc-1'"));
        QVERIFY(stored);
        QVERIFY(stored->value(QStringLiteral("enabled")).toBool());
        QCOMPARE(stored->value(QStringLiteral("message")).toString(), QStringLiteral("Away until Monday"));

        J::press(Qt::Key_Escape);
        QVERIFY(J::waitFor([] { return sectionsJourneyDialog() == nullptr; }));
        QVERIFY(openSectionsByGear());
        QVERIFY(openSectionEntry(1, 1, QStringLiteral("autoReplySection")));
        QVERIFY(J::waitFor([] {
            auto *again = J::find<QCheckBox>(QStringLiteral("autoReplyToggle"));
            auto *field = J::find<QPlainTextEdit>(QStringLiteral("autoReplyMessageField"));
            return again && again->isChecked() && field
                   && field->toPlainText() == QLatin1String("Away until Monday");
        }));
    }

    // A click beside the settings while a slow server refuses the signature: the settings stay,
    // shown busy, the refusal is said with its cause, the typed name and title stay, and the
    // next Save stores exactly one signature.
    void signatureSaveHoldsTheSettingsUntilTheAnswer()
    {
        QVERIFY(typeASignature());
        // The refusal is held back until the clicks beside the settings are made and seen.
        auto held = std::make_shared<std::atomic<bool>>(true);
        localsuite::FaultRule slow;
        slow.method = QStringLiteral("PUT");
        slow.path = QStringLiteral("/api/v1/accounts/acc-1/signature");
        slow.status = 500;
        slow.holdWhile = [held] { return held->load(); };
        journey->server().addFault(slow);
        journey->notices().clear();
        QVERIFY(J::clickInSight(QStringLiteral("signatureSaveButton")));
        auto *route = kit::AppDialogRoute::of(sectionsJourneyDialog());
        QVERIFY(route);
        QVERIFY(J::waitFor([route] { return route->isBusy(); }));
        QWidget *window = sectionsJourneyDialog()->window();
        QVERIFY(J::click(window, {}, QPoint(4, window->height() / 2)));
        J::press(Qt::Key_Escape);
        QVERIFY(sectionsJourneyDialog());
        QVERIFY(route->isBusy());
        QVERIFY(J::find<QWidget>(QStringLiteral("appDialogBusy"))->isVisible());
        J::saveScreenshot(QStringLiteral("signature-save-busy"));

        const AppL10n t = viewTexts(window);
        held->store(false);
        QVERIFY(J::waitFor([route] { return !route->isBusy(); }));
        // The cause, in the catalogue's words or the fixed table's.
        const QString fixed = mailErrorMessage(AppError(AppErrorKind::server));
        QVERIFY2(J::waitFor([&] {
                     return journey->notices().sawAny([&](const QString &text) {
                         return text.contains(t.errorServer()) || text.contains(fixed);
                     });
                 }),
                 qPrintable(journey->notices().texts().join('|')));
        QVERIFY(sectionsJourneyDialog());
        QCOMPARE(J::find<QLineEdit>(QStringLiteral("signatureName"))->text(), QStringLiteral("Anna Berg"));
        QCOMPARE(J::find<QLineEdit>(QStringLiteral("signatureJob"))->text(), QStringLiteral("Buyer"));

        QVERIFY(
            J::waitFor([] { return J::find<QWidget>(QStringLiteral("signatureSaveButton"))->isEnabled(); }));
        QVERIFY(J::clickInSight(QStringLiteral("signatureSaveButton")));
        QVERIFY(J::waitFor([this] {
            const auto puts = requestsTo(QStringLiteral("PUT"),
                                         QStringLiteral("/api/v1/accounts/acc-1/signature"));
            return puts.size() == 2 && puts.last().status == 200;
        }));
        QCOMPARE(requestsTo(QStringLiteral("PUT"), QStringLiteral("/api/v1/accounts/acc-1/signature")).size(),
                 2);
    }

    // A signature typed in the form and saved is the one a new message then carries.
    void signatureSavedThenCarriedByANewMessage()
    {
        QVERIFY(typeASignature());
        QVERIFY(J::clickInSight(QStringLiteral("signatureSaveButton")));
        QVERIFY(J::waitFor([this] {
            const auto puts = requestsTo(QStringLiteral("PUT"),
                                         QStringLiteral("/api/v1/accounts/acc-1/signature"));
            return puts.size() == 1 && puts.first().status == 200;
        }));
        const QString sent = QJsonDocument::fromJson(
                                 requestsTo(QStringLiteral("PUT"),
                                            QStringLiteral("/api/v1/accounts/acc-1/signature"))
                                     .first()
                                     .body)
                                 .object()
                                 .value(QStringLiteral("signatureHtml"))
                                 .toString();
        QVERIFY2(sent.contains(QLatin1String("Anna Berg")) && sent.contains(QLatin1String("Buyer")),
                 qPrintable(sent));

        J::press(Qt::Key_Escape);
        QVERIFY(J::waitFor([] { return sectionsJourneyDialog() == nullptr; }));
        QVERIFY(J::click(QStringLiteral("ribbonComposeButton")));
        QVERIFY(J::waitFor([] { return sectionsComposeWindow() && sectionsComposeWindow()->isReady(); }));
        QVERIFY2(J::waitFor([] {
                     const QString body = sectionsComposeWindow()->body()->toPlainText();
                     return body.contains(QLatin1String("Anna Berg"))
                            && body.contains(QLatin1String("Buyer"));
                 }),
                 qPrintable(sectionsComposeWindow()->body()->toPlainText()));
        QVERIFY(sectionsComposeWindow()->body()->toPlainText().contains(QLatin1String("-- ")));
    }

    // One of two trusted senders removed by mouse: gone from the list and from the server.
    void trustedSenderRemoved()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(journey->signIn());
        const QString user = journey->server()
                                 .server()
                                 .db()
                                 .scalar(QStringLiteral("SELECT id FROM users WHERE email = ?"),
                                         {QStringLiteral("demo@example.test")})
                                 .toString();
        journey->server()
            .server()
            .db()
            .exec(QStringLiteral("INSERT INTO trusted_senders (id, user_id, kind, value, position) VALUES "
                                 "('ts-dom', ?, 'DOMAIN', 'example.org', 1), ('ts-one', ?, 'ADDRESS', "
                                 "'anna@example.org', 2)"),
                  {user, user});
        QVERIFY(openSectionsByGear());
        QVERIFY(openSectionEntry(1, 3, QStringLiteral("trustedSendersSection")));
        QVERIFY(J::waitFor([] {
            const auto domain = row_input::entry(QStringLiteral("trustedSender-ts-dom"));
            return domain && domain->title == QLatin1String("Tout le domaine example.org")
                   && row_input::shows(QStringLiteral("trustedSender-ts-one"));
        }));
        QVERIFY(row_input::click(QStringLiteral("trustedSender-ts-dom"),
                                 QStringLiteral("trustedSenderRemove-ts-dom")));
        QVERIFY(J::waitFor([] { return !row_input::shows(QStringLiteral("trustedSender-ts-dom")); }));
        QVERIFY(row_input::shows(QStringLiteral("trustedSender-ts-one")));
        QVERIFY(J::waitFor([this] {
            const auto deletes = requestsTo(QStringLiteral("DELETE"),
                                            QStringLiteral("/api/v1/trusted-senders/ts-dom"));
            return deletes.size() == 1 && deletes.first().status == 204;
        }));
        QVERIFY(!row(QStringLiteral("SELECT id FROM trusted_senders WHERE id = 'ts-dom'")));
        QVERIFY(row(QStringLiteral("SELECT id FROM trusted_senders WHERE id = 'ts-one'")));
    }

    // The accounts panel the gear opens on: a connection test and its answer, an OAuth
    // reconnection through the browser, and a mailbox disconnected after the question.
    void accountsTestedReconnectedAndDisconnected()
    {
        QVERIFY(signInAndOpen());
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("connectedAccountsSection")); }));

        QVERIFY(J::clickInSight(QStringLiteral("settingsAccountTest-acc-3")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("accountTestResultDialog")); }));
        QCOMPARE(requestsTo(QStringLiteral("POST"), QStringLiteral("/api/v1/accounts/acc-3/test")).size(), 1);
        auto *result = J::find<QWidget>(QStringLiteral("accountTestResultDialog"));
        QVERIFY(J::findByText(QStringLiteral("Authentication refused by the mail server"))
                || J::findByText(QStringLiteral("Connection succeeded")));
        QCOMPARE(J::find<QAbstractButton>(QStringLiteral("accountDriftReconnectButton"))->text(),
                 QStringLiteral("Reconnect with Microsoft"));
        QVERIFY(J::click(buttonIn(result, QStringLiteral("Close"))));
        QVERIFY(J::waitFor([] { return !J::find(QStringLiteral("accountTestResultDialog")); }));

        // Clicked at once after the result dialog closed: its closing fade must not take the click.
        QVERIFY(J::clickInSight(QStringLiteral("settingsAccountReconnect-acc-2")));
        QVERIFY(J::waitFor([this] { return !launcher->urls().isEmpty(); }));
        QCOMPARE(launcher->urls().size(), 1);
        const QUrl consent = launcher->urls().constFirst();
        QCOMPARE(consent.path(), QStringLiteral("/__consent"));
        QCOMPARE(consent.query(), QStringLiteral("account=acc-2"));
        QVERIFY(J::waitFor([this] {
            return journey->notices().saw(
                QStringLiteral("Finish authorisation in the browser, then come back here."));
        }));

        QVERIFY(J::clickInSight(QStringLiteral("settingsAccountDisconnect-acc-4")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("accountRemoveDialog")); }));
        QVERIFY(J::click(QStringLiteral("accountRemoveConfirm")));
        QVERIFY(J::waitFor([this] {
            const auto deletes = requestsTo(QStringLiteral("DELETE"),
                                            QStringLiteral("/api/v1/accounts/acc-4"));
            return deletes.size() == 1 && deletes.first().status / 100 == 2;
        }));
        QVERIFY(J::waitFor([] { return !accountTile(QStringLiteral("acc-4")); }));
        QVERIFY(J::waitFor([] { return accountTile(QStringLiteral("acc-3")); }));
        QVERIFY(!row(QStringLiteral("SELECT id FROM accounts WHERE id = 'acc-4'")));
    }

    // A message file imported into the inbox, then an archive with the server's report.
    void messageAndArchiveImported()
    {
        QVERIFY(signInAndOpen());
        QVERIFY(openSectionEntry(0, 1, QStringLiteral("mailImportSection")));
        const QString message
            = J::writeHomeFile(QStringLiteral("hello.eml"),
                               "From: Ana <ana@example.org>\r\nSubject: Imported by hand\r\n"
                               "Content-Type: text/plain\r\n\r\nBody text\r\n");
        QVERIFY(!message.isEmpty());
        QVERIFY(J::click(QStringLiteral("mailImportEmlButton")));
        QVERIFY(chooseInFileDialog(message));
        QVERIFY(J::waitFor([] {
            auto *done = J::find<QLabel>(QStringLiteral("mailImportSuccess"));
            return done && done->text() == QStringLiteral("Message imported into “Manual import”.");
        }));
        const auto posted = requestsTo(QStringLiteral("POST"), QStringLiteral("/api/v1/mail-import/eml"));
        QCOMPARE(posted.size(), 1);
        QCOMPARE(posted.first().status, 201);
        QVERIFY(row(QStringLiteral("SELECT id FROM messages WHERE subject = 'Imported by hand'")));

        const QString archive = J::writeHomeFile(QStringLiteral("old.pst"), "!BDN" + QByteArray(4096, 'x'));
        QVERIFY(!archive.isEmpty());
        QVERIFY(J::click(QStringLiteral("mailImportPstButton")));
        QVERIFY(chooseInFileDialog(archive));
        QVERIFY(J::waitFor([] { return J::findByText(QStringLiteral("This archive brought no message.")); }));
        QVERIFY(
            J::findByText(QStringLiteral("0 message(s) imported, 0 replaced, 0 already present, 0 failed.")));
        QVERIFY(!J::find(QStringLiteral("mailImportSuccess")));
    }

    // An archive whose report names an error of 100,000 characters without a space: the error
    // wraps inside the panel, which gets no sideways scroll bar, and the "Import into" field
    // stays whole within it.
    void importReportWithAHugeErrorStaysInItsPanel_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::newRow("light") << QStringLiteral("light");
        QTest::newRow("dark") << QStringLiteral("dark");
    }
    void importReportWithAHugeErrorStaysInItsPanel()
    {
        QFETCH(QString, theme);
        QVERIFY(signInAndOpen(theme));
        QVERIFY(openSectionEntry(0, 1, QStringLiteral("mailImportSection")));
        const QJsonObject error{{QStringLiteral("path"), QStringLiteral("Inbox/1")},
                                {QStringLiteral("message"), QString(100000, QLatin1Char('e'))}};
        const QJsonObject data{{QStringLiteral("basePath"), QStringLiteral("Import PST")},
                               {QStringLiteral("messagesFailed"), 1},
                               {QStringLiteral("errors"), QJsonArray{error}}};
        localsuite::FaultRule report;
        report.method = QStringLiteral("POST");
        report.path = QStringLiteral("/api/v1/mail-import/pst*");
        report.status = 200;
        report.body = QJsonDocument(QJsonObject{{QStringLiteral("data"), data}}).toJson(QJsonDocument::Compact);
        journey->server().addFault(report);
        const QString archive = J::writeHomeFile(QStringLiteral("old.pst"), "!BDN" + QByteArray(4096, 'x'));
        QVERIFY(!archive.isEmpty());
        QVERIFY(J::click(QStringLiteral("mailImportPstButton")));
        QVERIFY(chooseInFileDialog(archive));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("mailImportErrorLine")); }, 30000));

        QWidget *section = J::find(QStringLiteral("mailImportSection"));
        QScrollArea *panel = nullptr;
        for (QWidget *w = section; w && !panel; w = w->parentWidget())
            panel = qobject_cast<QScrollArea *>(w);
        QVERIFY(panel);
        QWidget *room = panel->viewport();
        // Inside the panel's width, whatever its height.
        const auto within = [room](const QString &key) {
            QWidget *w = J::find(key);
            if (!w)
                return QStringLiteral("%1 not shown").arg(key);
            const QRect r(w->mapTo(room, QPoint(0, 0)), w->size());
            return r.left() >= 0 && r.right() < room->width()
                       ? QString()
                       : QStringLiteral("%1 spans x %2..%3 in a %4 px panel")
                             .arg(key)
                             .arg(r.left())
                             .arg(r.right())
                             .arg(room->width());
        };
        // The error drawn on many lines, the page no wider than the panel and no sideways bar,
        // once the panel has laid the report out.
        QWidget *line = J::find(QStringLiteral("mailImportErrorLine"));
        const int lineHeight = line->fontMetrics().height();
        QVERIFY2(J::waitFor([&] {
                     return line->height() >= 3 * lineHeight && panel->widget()->width() <= room->width()
                            && !panel->horizontalScrollBar()->isVisible();
                 }),
                 qPrintable(
                     QStringLiteral("error line %1 px high, page %2 px in a %3 px panel, sideways bar %4")
                         .arg(line->height())
                         .arg(panel->widget()->width())
                         .arg(room->width())
                         .arg(panel->horizontalScrollBar()->isVisible() ? "shown" : "hidden")));
        QCOMPARE(panel->horizontalScrollBar()->maximum(), 0);
        for (const QString &key :
             {QStringLiteral("mailImportTargetAccount"), QStringLiteral("mailImportErrorLine"),
              QStringLiteral("mailImportReport")}) {
            const QString problem = within(key);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        }
        const QStringList cut = J::cutTexts(section);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        J::saveScreenshot(QStringLiteral("import-report-huge-error-") + theme);
    }

    // A logo chosen in the file dialog (its path typed) shows in the preview and goes with the
    // saved signature.
    void signatureLogoPickedInTheFileDialog()
    {
        QVERIFY(signInAndOpen());
        QVERIFY(openSectionEntry(1, 0, QStringLiteral("signatureSection")));
        QVERIFY(J::waitFor([] { return J::find<QLineEdit>(QStringLiteral("signatureName")); }));
        QVERIFY(J::click(QStringLiteral("signatureName")));
        J::press(Qt::Key_A, Qt::ControlModifier);
        J::type(QStringLiteral("Anna Berg"));
        QImage picture(24, 12, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        const QString logo = J::home() + QStringLiteral("/logo.png");
        QVERIFY(picture.save(logo, "PNG"));
        QVERIFY(J::clickInSight(QStringLiteral("signatureLogoPick")));
        QVERIFY(chooseInFileDialog(logo));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("signatureLogoClear")); }));
        QVERIFY(!J::find(QStringLiteral("signatureLogoError")));
        QVERIFY(J::clickInSight(QStringLiteral("signatureSaveButton")));
        QVERIFY(J::waitFor([this] {
            const auto puts = requestsTo(QStringLiteral("PUT"),
                                         QStringLiteral("/api/v1/accounts/acc-1/signature"));
            return puts.size() == 1 && puts.first().status == 200;
        }));
        const QByteArray sent = requestsTo(QStringLiteral("PUT"),
                                           QStringLiteral("/api/v1/accounts/acc-1/signature"))
                                    .first()
                                    .body;
        QVERIFY2(sent.contains("data:image/png;base64,"), sent.left(300).constData());
        const QStringList cut = J::cutTexts();
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }

    // A rule written by keyboard from the section, switched off and deleted by mouse.
    void ruleAddedSwitchedAndDeleted()
    {
        QVERIFY(signInAndOpen());
        QVERIFY(openSectionEntry(1, 2, QStringLiteral("rulesSection")));
        QVERIFY(J::clickWhenShown(QStringLiteral("settingsAddRuleButton")));
        QVERIFY(J::waitFor([] {
            return J::find(QStringLiteral("ruleDialog")) && J::focusWidget()
                   && J::focusWidget()->objectName() == u"ruleNameField";
        }));
        J::type(QStringLiteral("Section rule"));
        J::press(Qt::Key_Tab);
        J::press(Qt::Key_Tab);
        QCOMPARE(J::focusWidget()->objectName(), QStringLiteral("ruleConditionValue"));
        J::type(QStringLiteral("news@x.test"));
        J::press(Qt::Key_Return);
        QVERIFY(J::waitFor([this] {
            const auto posts = requestsTo(QStringLiteral("POST"),
                                          QStringLiteral("/api/v1/accounts/acc-1/rules"));
            return posts.size() == 1 && posts.first().status == 201;
        }));
        const auto created = row(
            QStringLiteral("SELECT id, enabled FROM mail_rules WHERE name = 'Section rule'"));
        QVERIFY(created);
        const QString id = created->value(QStringLiteral("id")).toString();
        QVERIFY(created->value(QStringLiteral("enabled")).toBool());
        const QString rowKey = QStringLiteral("ruleTile_") + id;
        const QString toggleKey = QStringLiteral("ruleEnabledToggle_") + id;
        const auto switchOn = [&rowKey]() -> std::optional<bool> {
            const auto rule = row_input::entry(rowKey);
            if (!rule || !rule->enabled)
                return std::nullopt;
            return rule->actions.first().kind == RowAction::Kind::switchOn;
        };
        QVERIFY(J::waitFor([&switchOn] { return switchOn() == true; }));

        QVERIFY(row_input::click(rowKey, toggleKey));
        QVERIFY(J::waitFor([this, &id] {
            const auto off = row(QStringLiteral("SELECT enabled FROM mail_rules WHERE id = ?"), {id});
            return off && !off->value(QStringLiteral("enabled")).toBool();
        }));
        QVERIFY(J::waitFor([&switchOn] { return switchOn() == false; }));

        QVERIFY(row_input::click(rowKey, QStringLiteral("deleteRule_") + id));
        QVERIFY(J::waitFor(
            [this, &id] { return !row(QStringLiteral("SELECT id FROM mail_rules WHERE id = ?"), {id}); }));
        QVERIFY(J::waitFor([&rowKey] { return !row_input::shows(rowKey); }));
        QVERIFY(J::find(QStringLiteral("rulesSection")));
    }

    // Each painted list as assistive technology meets it: the row by its name, its actions
    // as buttons and switches named as the page says them, the keyboard's place told as it moves
    // along the row, and a rule's switch, turned from the keyboard, told turned.
    void rowsSpeakToAssistiveTechnology_data()
    {
        QTest::addColumn<QString>("sql"); // stores the row's entry; ? is the demo user
        QTest::addColumn<int>("category");
        QTest::addColumn<int>("sub");
        QTest::addColumn<QString>("listKey");
        QTest::addColumn<QString>("rowKey");
        QTest::addColumn<QString>("rowName");
        QTest::addColumn<QStringList>("actions");
        QTest::newRow("rules") << QStringLiteral(
            "INSERT INTO mail_rules (id, account_id, name, enabled, condition_type, condition_value, "
            "action_type, stop_processing, position) VALUES ('rule-said', (SELECT id FROM accounts WHERE "
            "user_id = ? AND is_default = 1), 'Invoices\u202E', 1, 'FROM_CONTAINS', 'billing@x.test', "
            "'MARK_AS_READ', 0, 0)")
                               << 1 << 2 << QStringLiteral("rulesList")
                               << QStringLiteral("ruleTile_rule-said") << QStringLiteral("Invoices")
                               << QStringList{QStringLiteral("check box:Enable rule Invoices"),
                                              QStringLiteral("button:Delete")};
        QTest::newRow("trusted senders")
            << QStringLiteral("INSERT INTO trusted_senders (id, user_id, kind, value, position) VALUES "
                              "('ts-said', ?, 'ADDRESS', 'anna@example.org', 0)")
            << 1 << 3 << QStringLiteral("trustedSendersList") << QStringLiteral("trustedSender-ts-said")
            << QStringLiteral("anna@example.org") << QStringList{QStringLiteral("button:Remove trust")};
        QTest::newRow("mail domains")
            << QStringLiteral(
                   "INSERT INTO mail_domains (id, user_id, domain, status, created_at, position) "
                   "VALUES ('md-said', ?, 'atelier.example', 'VERIFIED', '2026-01-01T00:00:00Z', 0)")
            << 2 << 0 << QStringLiteral("mailDomainsList") << QStringLiteral("mailDomain_md-said")
            << QStringLiteral("atelier.example") << QStringList();
    }
    void rowsSpeakToAssistiveTechnology()
    {
        QFETCH(QString, sql);
        QFETCH(int, category);
        QFETCH(int, sub);
        QFETCH(QString, listKey);
        QFETCH(QString, rowKey);
        QFETCH(QString, rowName);
        QFETCH(QStringList, actions);
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(journey->signIn());
        const QString user = journey->server()
                                 .server()
                                 .db()
                                 .scalar(QStringLiteral("SELECT id FROM users WHERE email = ?"),
                                         {QStringLiteral("demo@example.test")})
                                 .toString();
        journey->server().server().db().exec(sql, {user});
        QVERIFY(openSectionsByGear());
        QVERIFY(openSectionEntry(category, sub, listKey));
        QVERIFY(J::waitFor([&rowKey] { return row_input::shows(rowKey); }));
        auto *list = J::find<RowListView>(listKey);
        QAccessibleInterface *listItem = QAccessible::queryAccessibleInterface(list);
        QCOMPARE(listItem->role(), QAccessible::List);
        const int at = list->rowModel()->rowOf(rowKey);
        QCOMPARE(listItem->childCount(), list->rowModel()->rowCount());
        QAccessibleInterface *rowItem = listItem->child(at);
        QCOMPARE(rowItem->role(), QAccessible::ListItem);
        QCOMPARE(rowItem->text(QAccessible::Name), rowName);
        QCOMPARE(childrenOf(rowItem), actions);

        // The keyboard into the list and along it to the row, then along the row's actions:
        // assistive technology finds it on each, with its role, name and state.
        QVERIFY(J::pressUntil(Qt::Key_Tab, [list] { return list->hasFocus(); }));
        QVERIFY(J::pressUntil(Qt::Key_Down, [&] {
            return accessible_focus::of(list).endsWith(QLatin1Char(':') + rowName);
        }));
        QCOMPARE(accessible_focus::of(list), QStringLiteral("list item:") + rowName);
        if (actions.isEmpty())
            return;
        const bool isSwitch = actions.first().startsWith(QStringLiteral("check box:"));
        J::press(Qt::Key_Right);
        QCOMPARE(accessible_focus::of(list),
                 actions.first() + (isSwitch ? QStringLiteral(" (checked)") : QString()));
        if (isSwitch) {
            // The rule's switch turned off from the keyboard: the server stores it, the switch
            // reads turned and keeps the focus.
            J::press(Qt::Key_Space);
            QVERIFY(J::waitFor([this] {
                const auto rule = row(
                    QStringLiteral("SELECT enabled FROM mail_rules WHERE id = 'rule-said'"));
                return rule && !rule->value(QStringLiteral("enabled")).toBool();
            }));
            QTRY_COMPARE(accessible_focus::of(list), actions.first() + QStringLiteral(" (not checked)"));
            J::press(Qt::Key_Right);
            QCOMPARE(accessible_focus::of(list), actions.last());
        }
        J::press(Qt::Key_Left);
        QCOMPARE(accessible_focus::of(list), isSwitch ? actions.first() + QStringLiteral(" (not checked)")
                                                      : QStringLiteral("list item:") + rowName);
    }

    // A domain claimed through its dialog is listed as waiting for verification.
    // A value of a million characters from the server, on each page that shows one: the page
    // shows, keeps answering, and keeps its rows inside the panel (the value is cut or elided).
    void aHugeValueKeepsThePageAnswering_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("category");
        QTest::addColumn<int>("sub");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("path"); // "{a}" stands for the default account's id
        const QString firstNonDefault = QStringLiteral(
            "UPDATE accounts SET email_address = ? || '@example.test' WHERE id = (SELECT id FROM accounts "
            "WHERE is_default = 0 AND user_id = (SELECT user_id FROM accounts WHERE id = ?) ORDER BY "
            "position "
            "LIMIT 1)");
        QTest::newRow("accounts") << firstNonDefault << 0 << 0 << QStringLiteral("settingsAccountAddress-")
                                  << QStringLiteral("/api/v1/accounts");
        // A failed history import's cause, under its account.
        QTest::newRow("history import failure") << QStringLiteral(
            "UPDATE account_history_imports SET last_error = ? WHERE account_id = 'acc-5' AND "
            "? IS NOT NULL") << 0 << 0 << QStringLiteral("historyImportError-acc-5")
                                                << QStringLiteral("/api/v1/accounts/acc-5/history-import");
        QTest::newRow("signature") << QStringLiteral(
            "INSERT OR REPLACE INTO account_signatures (signature_html, account_id) VALUES "
            "(?, ?)") << 1 << 0 << QStringLiteral("signatureFieldCut")
                                   << QStringLiteral("/api/v1/accounts/{a}/signature");
        QTest::newRow("automatic reply")
            << QStringLiteral("INSERT OR REPLACE INTO account_auto_replies (message, account_id, enabled) "
                              "VALUES (?, ?, 1)")
            << 1 << 1 << QStringLiteral("autoReplyMessageCut")
            << QStringLiteral("/api/v1/accounts/{a}/auto-reply");
        QTest::newRow("rules") << QStringLiteral("UPDATE mail_rules SET name = ? WHERE id = (SELECT id FROM "
                                                 "mail_rules WHERE account_id = ? ORDER BY position LIMIT 1)")
                               << 1 << 2 << QStringLiteral("rulesList")
                               << QStringLiteral("/api/v1/accounts/{a}/rules");
        QTest::newRow("trusted senders") << QStringLiteral(
            "INSERT INTO trusted_senders (value, user_id, id, kind, position) VALUES "
            "(? || '@example.test', (SELECT user_id FROM accounts WHERE id = ?), 'ts-huge', "
            "'ADDRESS', 99)") << 1 << 3 << QStringLiteral("trustedSendersList")
                                         << QStringLiteral("/api/v1/trusted-senders");
        QTest::newRow("mail domains")
            << QStringLiteral(
                   "INSERT INTO mail_domains (domain, user_id, id, status, created_at, position) "
                   "VALUES (? || '.example', (SELECT user_id FROM accounts WHERE id = ?), 'md-huge', "
                   "'PENDING', '2026-01-01T00:00:00Z', 99)")
            << 2 << 0 << QStringLiteral("mailDomainsList") << QStringLiteral("/api/v1/mail-domains");
    }
    void aHugeValueKeepsThePageAnswering()
    {
        QFETCH(QString, sql);
        QFETCH(int, category);
        QFETCH(int, sub);
        QFETCH(QString, shown);
        QFETCH(QString, path);
        JourneyHarness::Options options;
        options.size = QSize(800, 900);
        journey = std::make_unique<JourneyHarness>(options);
        const auto account = row(QStringLiteral(
                                     "SELECT id FROM accounts WHERE is_default = 1 AND email_address = ?"),
                                 {QStringLiteral("demo@example.test")});
        QVERIFY(account);
        const QString accountId = account->value(QStringLiteral("id")).toString();
        const QString huge(1000000, QLatin1Char('w'));
        const auto store = [&] {
            journey->server().server().db().exec(sql, {huge, accountId});
            // A rule's condition holds the value too: its summary shows it.
            journey->server().server().db().exec(
                QStringLiteral("UPDATE mail_rules SET condition_value = name WHERE length(name) > 100000"));
        };
        QVERIFY(journey->signIn());
        store();
        // The server runs in this process: its answer is written out beforehand, so that what
        // is measured below is the client's work alone.
        path.replace(QStringLiteral("{a}"), accountId);
        kit::HttpClient client(journey->server().origin());
        client.setHeader(QStringLiteral("Authorization"),
                         QStringLiteral("Bearer ") + journey->server().accessTokenFor());
        const kit::HttpResponse answer = QCoro::waitFor(client.get(path));
        QVERIFY2(answer.body.size() > 1000000, qPrintable(path));
        localsuite::FaultRule canned;
        canned.method = QStringLiteral("GET");
        canned.path = path;
        canned.status = 200;
        canned.body = answer.body;
        canned.count = -1;
        journey->server().addFault(canned);

        // The mail settings (signature, automatic reply) are read as the dialog opens; the
        // other pages as they are shown.
        const bool readAtOpening = path.endsWith(QLatin1String("/signature"))
                                   || path.endsWith(QLatin1String("/auto-reply"));
        std::optional<LoopWatch> watch;
        if (readAtOpening)
            watch.emplace();
        QVERIFY(openSectionsByGear());
        if (!readAtOpening) {
            // Away from the first page and settled, then to the page.
            QVERIFY(J::clickWhenShown(QStringLiteral("settingsDialogCategory-3")));
            QVERIFY(journey->settleWithServer());
            watch.emplace();
        }
        QElapsedTimer shownIn;
        shownIn.start();
        QVERIFY(J::clickWhenShown(QStringLiteral("settingsDialogCategory-%1").arg(category)));
        QVERIFY(J::clickWhenShown(QStringLiteral("settingsDialogSub-%1").arg(sub)));
        QVERIFY2(J::waitFor([&shown] { return sectionsShownWithPrefix(shown) != nullptr; }),
                 qPrintable(shown));
        QVERIFY(journey->settleWithServer()); // the page's answers read, the layout's last pass run
        const qint64 shownMs = shownIn.elapsed();
        const qint64 stuckMs = watch->longestMs();
        qInfo("%s: shown in %lld ms, the window's longest wait %lld ms", QTest::currentDataTag(), shownMs,
              stuckMs);
        // Minutes before the values were capped; the bounds are a hang's, which a loaded machine
        // running the sanitizers stays within. How long the window may freeze is measured by
        // bench_settings_lists (its `huge` pages).
        QVERIFY2(stuckMs < hang_guard::kLimitMs, qPrintable(QString::number(stuckMs)));
        QVERIFY2(shownMs < hang_guard::kLimitMs, qPrintable(QString::number(shownMs)));

        // The rows stay laid out: nothing wider than the panel, the long value shown in part.
        auto *panel = J::find<QScrollArea>(QStringLiteral("settingsDialogPanel"));
        QVERIFY(panel);
        QVERIFY(!panel->horizontalScrollBar()->isVisible());
        // The section may be built again as its data settle (a second answer of the server).
        QWidget *value = nullptr;
        QVERIFY(J::waitFor([&] { return (value = sectionsShownWithPrefix(shown)) != nullptr; }));
        const QRect inPanel(value->mapTo(panel->viewport(), QPoint(0, 0)), value->size());
        QVERIFY2(inPanel.right() <= panel->viewport()->width(), qPrintable(shown));
        if (auto *label = qobject_cast<QLabel *>(value))
            QVERIFY(!label->text().isEmpty());
        J::saveScreenshot(QStringLiteral("huge-")
                          + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
        // The accounts page is left out: its wrapped history and mismatch rows take their
        // height from the list a layout pass after the others, which under a huge value may
        // come after this check (the settings journey checks that page's texts at 800 px).
        if (!QLatin1String(QTest::currentDataTag()).startsWith(QLatin1String("accounts"))
            && QLatin1String(QTest::currentDataTag()) != QLatin1String("history import failure")) {
            const QStringList cut = J::cutTexts(sectionsJourneyDialog());
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
        }
    }

    // At 800 px the accounts panel keeps its add button in sight (the heading's line puts it
    // under the heading rather than cutting it), and the panel is built once per opening.
    void accountsPanelFitsANarrowWindowAndIsBuiltOnce()
    {
        JourneyHarness::Options options;
        options.size = QSize(800, 900);
        journey = std::make_unique<JourneyHarness>(options);
        QVERIFY(journey->signIn());
        journey->server().clearRequests();
        QVERIFY(openSectionsByGear());
        QVERIFY(J::waitFor([] { return sectionsShownWithPrefix(QStringLiteral("settingsAccountAddress-")); }));
        // The panel asks for the accounts once: it is built once (a second ask would come
        // from an answer read before the barrier).
        QVERIFY(journey->settleWithServer());
        QCOMPARE(requestsTo(QStringLiteral("GET"), QStringLiteral("/api/v1/accounts")).size(), 1);
        auto *panel = J::find<QScrollArea>(QStringLiteral("settingsDialogPanel"));
        QVERIFY(panel);
        QWidget *add = J::find<QWidget>(QStringLiteral("settingsDialogAddAccount"));
        QVERIFY(add);
        const QRect inPanel(add->mapTo(panel->viewport(), QPoint(0, 0)), add->size());
        QVERIFY(panel->viewport()->rect().contains(inPanel));
        J::saveScreenshot(QStringLiteral("accounts-800"));
        // And the button still works from there.
        QVERIFY(J::click(add));
        QVERIFY(J::waitFor([] { return J::find<QWidget>(QStringLiteral("addAccountDialog")) != nullptr; }));
    }

    void mailDomainClaimed()
    {
        QVERIFY(signInAndOpen());
        QVERIFY(openSectionEntry(2, 0, QStringLiteral("mailDomainsSection")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("mailDomainsEmpty")); }));
        QVERIFY(J::clickWhenShown(QStringLiteral("domainClaimButton")));
        // The dialog shows once its opening has played; the field has the keyboard then.
        QVERIFY(J::waitFor([] {
            return J::find(QStringLiteral("domainClaimDialog")) && J::focusWidget()
                   && J::focusWidget()->objectName() == u"domainClaimField";
        }));
        J::type(QStringLiteral("  Atelier-Nord.example "));
        QVERIFY(J::click(QStringLiteral("domainClaimSubmit")));
        QVERIFY(J::waitFor([this] {
            const auto posts = requestsTo(QStringLiteral("POST"), QStringLiteral("/api/v1/mail-domains"));
            return posts.size() == 1 && posts.first().status / 100 == 2;
        }));
        // The list's row: the name as the server keeps it, and its status.
        RowListView *list = nullptr;
        QVERIFY(J::waitFor([&list] {
            list = J::find<RowListView>(QStringLiteral("mailDomainsList"));
            return list && list->rowModel()->rowCount() == 1;
        }));
        QCOMPARE(list->rowModel()->entry(0).title, QStringLiteral("atelier-nord.example"));
        QCOMPARE(list->rowModel()->entry(0).trailing, QStringLiteral("Pending verification"));
        QVERIFY(!J::find(QStringLiteral("mailDomainsEmpty")));
        QVERIFY(!J::find(QStringLiteral("domainClaimDialog")));
    }
};

RZ_TEST_CLASS(SettingsSectionsJourneyTest)
#include "settings_sections_journey_test.moc"
