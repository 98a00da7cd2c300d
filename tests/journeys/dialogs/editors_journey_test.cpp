// Editors whose save fails: the rule editor and the mail template editor stay on screen
// holding what was typed, the notice names the cause, and the next Save stores exactly one.
// The template picker and its confirmation answer Escape and a click beside them as dialogs do.
#include "core/api/mail_api_client.h"
#include "core/widgets/dialog_page.h"
#include "core/widgets/notice_host.h"
#include "features/account/application/folder_list_cubit.h"
#include "features/account/presentation/folder_sidebar.h"
#include "features/account/presentation/folder_sidebar_delegate.h"
#include "features/account/presentation/folder_sidebar_model.h"
#include "features/account/presentation/folder_sidebar_view.h"
#include "features/account/presentation/rules_screen.h"
#include "features/calendar/application/calendar_cubit.h"
#include "features/calendar/presentation/calendar_screen.h"
#include "kit/dialogs/app_dialog_route.h"
#include "kit/http/http_client.h"
#include "kit/service_registry.h"
#include "support/journey_harness.h"
#include "support/row_list_input.h"
#include "support/test_group.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QtTest>

namespace {

using J = JourneyHarness;

RulesScreen *rulesScreen()
{
    return J::find<RulesScreen>(QStringLiteral("rulesScreen"));
}

int rulesNamed(const QString &name)
{
    RulesScreen *screen = rulesScreen();
    const auto *loaded = screen ? std::get_if<RulesLoaded>(&screen->cubit()->state()) : nullptr;
    if (!loaded)
        return -1;
    int count = 0;
    for (const MailRule &rule : loaded->rules)
        count += rule.name == name ? 1 : 0;
    return count;
}

// The notice showing now on any host of the main window, or "".
QString noticeShown()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        for (NoticeHost *host : top->findChildren<NoticeHost *>())
            if (host->isVisible() && host->isShowingNotice())
                return host->currentText();
    return {};
}

QString fieldText(const QString &name)
{
    if (auto *line = J::find<QLineEdit>(name))
        return line->text();
    if (auto *plain = J::find<QPlainTextEdit>(name))
        return plain->toPlainText();
    return QStringLiteral("<none>");
}

int calendarsNamed(const QString &name)
{
    auto *screen = J::find<CalendarScreen>(QStringLiteral("calendarScreen"));
    const CalendarLoaded *loaded = screen ? screen->cubit()->loaded() : nullptr;
    if (!loaded)
        return -1;
    int count = 0;
    for (const CalendarRef &calendar : loaded->calendars)
        count += calendar.name == name ? 1 : 0;
    return count;
}

int foldersNamed(const QString &name)
{
    auto *sidebar = J::find<FolderSidebar>(QStringLiteral("folderSidebar"));
    const FolderListLoaded *loaded = sidebar && sidebar->cubit() ? sidebar->cubit()->loaded() : nullptr;
    if (!loaded)
        return -1;
    int count = 0;
    for (const Folder &folder : loaded->folders)
        count += folder.name == name ? 1 : 0;
    return count;
}

// A click on the folders header's add button, found where the row's delegate draws it.
bool clickNewFolder()
{
    auto *sidebar = J::find<FolderSidebar>(QStringLiteral("folderSidebar"));
    if (!sidebar)
        return false;
    FolderSidebarView *view = sidebar->listView();
    auto *delegate = qobject_cast<FolderSidebarDelegate *>(view->itemDelegate());
    for (int row = 0; delegate && row < sidebar->model()->rowCount(); ++row) {
        if (sidebar->model()->paneRow(row).kind != FolderPaneRow::FoldersHeader)
            continue;
        const QModelIndex index = sidebar->model()->index(row, 0);
        const QRect rect = view->visualRect(index);
        for (int x = rect.right(); x > rect.left(); --x) {
            const QPoint at(x, rect.center().y());
            if (delegate->partAt(rect, index, at, true) == FolderSidebarDelegate::Part::add)
                return J::click(view->viewport(), {}, at);
        }
    }
    return false;
}

} // namespace

class EditorsJourneyTest : public QObject {
    Q_OBJECT
    std::unique_ptr<JourneyHarness> journey_;

    int answered(const QString &method, const QString &pathPart, int status) const
    {
        int n = 0;
        for (const localsuite::LoggedRequest &r : journey_->server().requests())
            if (r.method == method && r.path.contains(pathPart) && r.status == status)
                ++n;
        return n;
    }

    bool openRules()
    {
        if (!journey_->signIn() || !J::openFromAppLauncher(QStringLiteral("navRulesItem")))
            return false;
        return J::waitFor([] { return rulesNamed(QStringLiteral("Ancien projet")) == 1; });
    }

    // The ribbon's New menu, its template entry: the picker over the window.
    bool openTemplates()
    {
        if (!journey_->signIn())
            return false;
        QWidget *newButton = J::find(QStringLiteral("ribbonComposeButton"));
        auto *chevron = newButton
                            ? newButton->findChild<QAbstractButton *>(QStringLiteral("ribbonSplitChevron"))
                            : nullptr;
        if (!chevron || !J::waitFor([chevron] { return chevron->isEnabled(); }) || !J::click(chevron))
            return false;
        if (!J::waitFor([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); }))
            return false;
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QAction *entry = menu->findChild<QAction *>(QStringLiteral("nouveauMenu-modele"));
        if (!entry || !J::waitFor([entry] { return entry->data().isValid(); }, 2000)
            || !J::click(menu, {}, menu->actionGeometry(entry).center()))
            return false;
        return J::waitFor([] {
            QWidget *picker = J::find(QStringLiteral("templatePickerDialog"));
            return picker && kit::AppDialogRoute::of(picker) && J::find(QStringLiteral("templatesMessage"));
        });
    }

    // A fault on the next matching request: a server fault, or an answer later than the
    // client waits (a time-out).
    void failNext(const QString &method, const QString &path, bool timeOut)
    {
        localsuite::FaultRule fault;
        fault.method = method;
        fault.path = path;
        fault.status = 500;
        if (timeOut) {
            kit::di<MailApiClient>()->http()->setReceiveTimeout(std::chrono::milliseconds(400));
            fault.delayMs = 2000;
        }
        journey_->server().addFault(fault);
    }

    static void addFailureRows()
    {
        QTest::addColumn<bool>("timeOut");
        QTest::newRow("server fault") << false;
        QTest::newRow("time-out") << true;
    }

    static QString causeOf(bool timeOut, const AppL10n &t)
    {
        return timeOut ? t.errorTimeout() : t.errorServer();
    }

private Q_SLOTS:
    void init() { journey_ = std::make_unique<JourneyHarness>(); }
    void cleanup()
    {
        J::saveScreenshotIfFailed();
        kit::di<MailApiClient>()->http()->setReceiveTimeout(kit::HttpClient::kDefaultReceiveTimeout);
        journey_.reset();
    }

    void failedRuleSaveKeepsTheTypedRule_data() { addFailureRows(); }
    void failedRuleSaveKeepsTheTypedRule()
    {
        QFETCH(bool, timeOut);
        QVERIFY(openRules());
        QVERIFY(J::click(QStringLiteral("addRuleButton")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("ruleDialog")); }));
        QVERIFY(J::click(QStringLiteral("ruleNameField")));
        J::type(QStringLiteral("Relevés"));
        QVERIFY(J::click(QStringLiteral("ruleConditionValue")));
        J::type(QStringLiteral("banque@x.test"));
        failNext(QStringLiteral("POST"), QStringLiteral("/api/v1/accounts/acc-1/rules*"), timeOut);

        QVERIFY(J::click(QStringLiteral("saveRuleButton")));
        if (timeOut) {
            // While the save runs, Escape leaves the editor where it is.
            J::press(Qt::Key_Escape);
            QVERIFY(J::find(QStringLiteral("ruleDialog")));
        }
        const AppL10n t = viewTexts(J::find(QStringLiteral("ruleDialog")));
        const QString said = t.rulesSaveFailedBecause(causeOf(timeOut, t));
        QVERIFY2(J::waitFor([&] { return noticeShown() == said; }), qPrintable(noticeShown()));
        QVERIFY(J::find(QStringLiteral("ruleDialog")));
        QCOMPARE(fieldText(QStringLiteral("ruleNameField")), QStringLiteral("Relevés"));
        QCOMPARE(fieldText(QStringLiteral("ruleConditionValue")), QStringLiteral("banque@x.test"));
        QCOMPARE(rulesNamed(QStringLiteral("Relevés")), 0);
        kit::di<MailApiClient>()->http()->setReceiveTimeout(kit::HttpClient::kDefaultReceiveTimeout);

        // The fault has passed: Save stores the rule once and the editor goes.
        QVERIFY(J::click(QStringLiteral("saveRuleButton")));
        QVERIFY(J::waitFor([] { return !J::find(QStringLiteral("ruleDialog")); }));
        QVERIFY(J::waitFor([] { return rulesNamed(QStringLiteral("Relevés")) == 1; }));
        QCOMPARE(answered(QStringLiteral("POST"), QStringLiteral("/rules"), 201)
                     + answered(QStringLiteral("POST"), QStringLiteral("/rules"), 200),
                 1);
    }

    void failedTemplateSaveKeepsTheTypedTemplate_data() { addFailureRows(); }
    void failedTemplateSaveKeepsTheTypedTemplate()
    {
        QFETCH(bool, timeOut);
        QVERIFY(openTemplates());
        QVERIFY(J::click(QStringLiteral("templateNewButton")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("templateNameField")); }));
        QVERIFY(J::click(QStringLiteral("templateNameField")));
        J::type(QStringLiteral("Relance"));
        QVERIFY(J::click(QStringLiteral("templateSubjectField")));
        J::type(QStringLiteral("Suivi"));
        QVERIFY(J::click(QStringLiteral("templateBodyField")));
        J::type(QStringLiteral("Bonjour,"));
        failNext(QStringLiteral("POST"), QStringLiteral("/api/v1/mail-templates"), timeOut);

        QVERIFY(J::click(QStringLiteral("templateSaveButton")));
        const AppL10n t = viewTexts(J::find(QStringLiteral("templateEditorDialog")));
        const QString said = t.templatesSaveFailedBecause(causeOf(timeOut, t));
        QVERIFY2(J::waitFor([&] { return noticeShown() == said; }), qPrintable(noticeShown()));
        QVERIFY(J::find(QStringLiteral("templateEditorDialog")));
        QCOMPARE(fieldText(QStringLiteral("templateNameField")), QStringLiteral("Relance"));
        QCOMPARE(fieldText(QStringLiteral("templateSubjectField")), QStringLiteral("Suivi"));
        QCOMPARE(fieldText(QStringLiteral("templateBodyField")), QStringLiteral("Bonjour,"));
        kit::di<MailApiClient>()->http()->setReceiveTimeout(kit::HttpClient::kDefaultReceiveTimeout);

        QVERIFY(J::click(QStringLiteral("templateSaveButton")));
        QVERIFY(J::waitFor([] { return !J::find(QStringLiteral("templateEditorDialog")); }));
        // Back in the picker, which lists the one template stored.
        QVERIFY(J::waitFor([] {
            auto *list = J::find<RowListView>(QStringLiteral("templatesList"));
            return list && list->rowModel()->rowCount() == 1;
        }));
        QCOMPARE(answered(QStringLiteral("POST"), QStringLiteral("/api/v1/mail-templates"), 201)
                     + answered(QStringLiteral("POST"), QStringLiteral("/api/v1/mail-templates"), 200),
                 1);
    }

    // The new-folder prompt: a refused creation says its cause above the prompt, which keeps
    // the name; the next Create makes one folder.
    void failedFolderCreationKeepsTheName()
    {
        QVERIFY(journey_->signIn());
        QVERIFY(J::waitFor([] { return foldersNamed(QStringLiteral("Chantier Nord")) == 0; }));
        QVERIFY(clickNewFolder());
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("newFolderNameField")); }));
        QVERIFY(J::click(QStringLiteral("newFolderNameField")));
        J::type(QStringLiteral("Chantier Nord"));
        failNext(QStringLiteral("POST"), QStringLiteral("/api/v1/accounts/acc-1/folders"), false);
        QVERIFY(J::click(QStringLiteral("createFolderButton")));
        const AppL10n t = viewTexts(J::find(QStringLiteral("newFolderDialog")));
        const QString said = t.folderCreateFailedBecause(t.errorServer());
        QVERIFY2(J::waitFor([&] { return noticeShown() == said; }), qPrintable(noticeShown()));
        QVERIFY(J::find(QStringLiteral("newFolderDialog")));
        QCOMPARE(fieldText(QStringLiteral("newFolderNameField")), QStringLiteral("Chantier Nord"));
        QCOMPARE(foldersNamed(QStringLiteral("Chantier Nord")), 0);

        QVERIFY(J::click(QStringLiteral("createFolderButton")));
        QVERIFY(J::waitFor([] { return !J::find(QStringLiteral("newFolderDialog")); }));
        QVERIFY(J::waitFor([] { return foldersNamed(QStringLiteral("Chantier Nord")) == 1; }));
    }

    // Add a calendar says its failure in its own line, with the cause, and keeps the name.
    void failedCalendarCreationKeepsTheName()
    {
        QVERIFY(journey_->signIn());
        QVERIFY(J::click(QStringLiteral("railCalendar")));
        QVERIFY(J::waitFor([] { return calendarsNamed(QStringLiteral("Jardin")) == 0; }));
        QVERIFY(J::click(QStringLiteral("calendarAddCalendar")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("addCalendarName")); }));
        QVERIFY(J::click(QStringLiteral("addCalendarName")));
        J::type(QStringLiteral("Jardin"));
        failNext(QStringLiteral("POST"), QStringLiteral("/api/v1/calendar/calendars"), false);
        QVERIFY(J::click(QStringLiteral("addCalendarSave")));
        const AppL10n t = viewTexts(J::find(QStringLiteral("addCalendarDialog")));
        QVERIFY(J::waitFor([&t] {
            auto *error = J::find<QLabel>(QStringLiteral("addCalendarError"));
            return error && error->text() == t.calendarCreationFailedBecause(t.errorServer());
        }));
        QCOMPARE(fieldText(QStringLiteral("addCalendarName")), QStringLiteral("Jardin"));
        QVERIFY(J::find<QAbstractButton>(QStringLiteral("addCalendarSave"))->isEnabled());

        QVERIFY(J::click(QStringLiteral("addCalendarSave")));
        QVERIFY(J::waitFor([] { return !J::find(QStringLiteral("addCalendarDialog")); }));
        QVERIFY(J::waitFor([] { return calendarsNamed(QStringLiteral("Jardin")) == 1; }));
    }

    // A compose opened as a dialog asks its page before a click beside it drops anything: the
    // close question comes, Cancel keeps the message, Discard closes it.
    void composeDialogAsksBeforeADismissal()
    {
        QVERIFY(journey_->signIn());
        QVERIFY(J::click(QStringLiteral("railCalendar")));
        // The calendar loaded (-1 until then).
        QVERIFY(J::waitFor([] { return calendarsNamed(QString()) >= 0; }));
        QVERIFY(J::click(QStringLiteral("calendarNewEventCaret")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("calendarNewMenu")); }));
        QVERIFY(J::clickMenuEntry(QStringLiteral("Mail")));
        QVERIFY(J::waitFor([] {
            QWidget *compose = J::find(QStringLiteral("composeDialog"));
            return compose && kit::AppDialogRoute::of(compose)
                   && kit::AppDialogRoute::of(compose)->progress() == 1.0;
        }));
        QVERIFY(J::click(QStringLiteral("composeSubjectField")));
        J::type(QStringLiteral("Ordre du jour"));
        QWidget *window = J::find(QStringLiteral("composeDialog"))->window();
        const QPoint beside(4, window->height() / 2);
        QVERIFY(!J::find(QStringLiteral("composeDialog"))->geometry().contains(beside));

        QVERIFY(J::click(window, {}, beside));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("discardComposeDialog")); }));
        const AppL10n t = viewTexts(window);
        QVERIFY(J::clickText(t.actionCancel()));
        QVERIFY(J::waitFor([] { return !J::find(QStringLiteral("discardComposeDialog")); }));
        QVERIFY(J::find(QStringLiteral("composeDialog")));
        QCOMPARE(fieldText(QStringLiteral("composeSubjectField")), QStringLiteral("Ordre du jour"));

        QVERIFY(J::click(window, {}, beside));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("discardComposeButton")); }));
        QVERIFY(J::click(QStringLiteral("discardComposeButton")));
        QVERIFY(J::waitFor([] { return !J::find(QStringLiteral("composeDialog")); }));
    }

    // The picker and its confirmation are dialogs of the window: a click beside the
    // confirmation gives it up like Cancel, Escape closes the picker.
    void templatePickerDismissals()
    {
        QVERIFY(openTemplates());
        QVERIFY(J::click(QStringLiteral("templateNewButton")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("templateNameField")); }));
        QVERIFY(J::click(QStringLiteral("templateNameField")));
        J::type(QStringLiteral("Merci"));
        QVERIFY(J::click(QStringLiteral("templateSaveButton")));
        QString tile;
        QVERIFY(J::waitFor([&tile] {
            auto *list = J::find<RowListView>(QStringLiteral("templatesList"));
            tile = list && list->rowModel()->rowCount() > 0 ? list->rowModel()->entry(0).key : QString();
            return !tile.isEmpty();
        }));
        const QString id = tile.mid(QStringLiteral("templateTile-").size());

        QVERIFY(row_input::click(tile, QStringLiteral("templateDelete-") + id));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("templateDeleteConfirm")); }));
        QWidget *confirm = J::find(QStringLiteral("templateDeleteConfirm"));
        QVERIFY(kit::AppDialogRoute::of(confirm));
        QWidget *window = confirm->window();
        QVERIFY(J::click(window, {}, QPoint(10, window->height() - 10)));
        QVERIFY(J::waitFor([] { return !J::find(QStringLiteral("templateDeleteConfirm")); }));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("templatePickerDialog")); }));
        QCOMPARE(answered(QStringLiteral("DELETE"), QStringLiteral("/api/v1/mail-templates/"), 200)
                     + answered(QStringLiteral("DELETE"), QStringLiteral("/api/v1/mail-templates/"), 204),
                 0);

        QVERIFY(row_input::click(tile, QStringLiteral("templateDelete-") + id));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("templateDeleteOk")); }));
        QVERIFY(J::click(QStringLiteral("templateDeleteOk")));
        QVERIFY(J::waitFor([] {
            auto *message = J::find<QLabel>(QStringLiteral("templatesMessage"));
            return message && message->isVisible();
        }));

        J::press(Qt::Key_Escape);
        QVERIFY(J::waitFor([] { return !J::find(QStringLiteral("templatePickerDialog")); }));
        QVERIFY(J::waitFor([] { return !J::find(QStringLiteral("appDialogRoute")); }));
    }
};

RZ_TEST_CLASS(EditorsJourneyTest)
#include "editors_journey_test.moc"
