// What a person imports shows where it went without a reconnection or a trip away: a message
// file imported from the settings shows in the inbox's list and count of the mail window,
// shown behind the dialog or kept behind another module; contacts imported from a vCard file
// show in the list that imported them.
#include "features/account/domain/contact.h"
#include "features/account/presentation/contacts_list_view.h"
#include "features/account/presentation/folder_sidebar_model.h"
#include "support/file_dialog_input.h"
#include "support/journey_harness.h"
#include "support/test_group.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QtTest>

namespace {

using J = JourneyHarness;

// The mail window's message rows, shown or kept behind another module.
QAbstractItemView *messageRows(QWidget *window)
{
    for (auto *view : window->findChildren<QAbstractItemView *>(QStringLiteral("messageRows")))
        return view;
    return nullptr;
}

bool listsSubject(QWidget *window, const QString &subject)
{
    QAbstractItemView *view = messageRows(window);
    if (!view || !view->model())
        return false;
    QAbstractItemModel *model = view->model();
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, 0).data(Qt::DisplayRole).toString() == subject)
            return true;
    return false;
}

// The count the mail window's folder pane shows beside the inbox ("" when none).
std::optional<QString> inboxCountText(QWidget *window)
{
    for (auto *view : window->findChildren<QAbstractItemView *>(QStringLiteral("folderSidebarList"))) {
        QAbstractItemModel *model = view->model();
        for (int row = 0; model && row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            if (index.data(Qt::DisplayRole).toString() == QLatin1String("Inbox")
                && !index.data(FolderSidebarModel::FolderIdRole).toString().isEmpty())
                return index.data(FolderSidebarModel::CountTextRole).toString();
        }
    }
    return std::nullopt;
}

} // namespace

class ImportRefreshJourneyTest : public QObject {
    Q_OBJECT

    std::unique_ptr<JourneyHarness> journey;

    // The settings by the title bar's gear, on the message import panel; then the file.
    bool importMessage(const QString &subject)
    {
        const QString path = J::writeHomeFile(QStringLiteral("imported.eml"),
                                              "From: Ana <ana@example.org>\r\nSubject: " + subject.toUtf8()
                                                  + "\r\nContent-Type: text/plain\r\n\r\nBody text\r\n");
        return !path.isEmpty() && J::click(QStringLiteral("headerSettingsButton"))
               && J::clickWhenShown(QStringLiteral("settingsDialogCategory-0"))
               && J::clickWhenShown(QStringLiteral("settingsDialogSub-1"))
               && J::clickWhenShown(QStringLiteral("mailImportEmlButton")) && chooseInFileDialog(path)
               && J::waitFor([] { return J::find(QStringLiteral("mailImportSuccess")) != nullptr; });
    }

    bool closeSettings()
    {
        return J::click(QStringLiteral("settingsDialogClose"))
               && J::waitFor([] { return !J::find(QStringLiteral("settingsDialog")); });
    }

    static int countOf(const std::optional<QString> &text) { return text ? text->toInt() : -1; }

private Q_SLOTS:
    void cleanup()
    {
        J::saveScreenshotIfFailed();
        journey.reset();
    }

    void messageShowsInTheMailWindowShownOrKept_data()
    {
        QTest::addColumn<bool>("fromAnotherModule");
        QTest::newRow("mail shown behind the settings") << false;
        QTest::newRow("mail kept behind the calendar") << true;
    }

    // The imported message is unread in the inbox: the list holds it and the pane's count
    // grows by one, with no realtime event and no reconnection.
    void messageShowsInTheMailWindowShownOrKept()
    {
        QFETCH(bool, fromAnotherModule);
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(journey->signIn());
        QWidget *window = journey->window();
        QVERIFY(J::waitFor([window] { return inboxCountText(window).has_value(); }));
        const int before = countOf(inboxCountText(window));
        if (fromAnotherModule) {
            QVERIFY(J::click(QStringLiteral("railCalendar")));
            QVERIFY(J::waitFor([this] { return journey->location() == QLatin1String("/calendar"); }));
        }
        const QString subject = QStringLiteral("Imported by hand");
        QVERIFY(importMessage(subject));
        // Read again while the dialog is still open, shown or kept.
        QVERIFY(J::waitFor([window, &subject] { return listsSubject(window, subject); }));
        QVERIFY(J::waitFor([window, before] { return countOf(inboxCountText(window)) == before + 1; }));
        QVERIFY(closeSettings());
        if (fromAnotherModule) {
            QVERIFY(J::click(QStringLiteral("railMail")));
            QVERIFY(J::waitFor([this] { return journey->location() == QLatin1String("/mail/INBOX"); }));
        }
        QAbstractItemView *rows = messageRows(window);
        QVERIFY(rows && rows->isVisible());
        QVERIFY(listsSubject(window, subject));
        QCOMPARE(countOf(inboxCountText(window)), before + 1);
    }

    // Cards imported on the contacts page show in its list at once.
    void contactsShowInTheListThatImportedThem()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(journey->signIn());
        QVERIFY(J::click(QStringLiteral("railContacts")));
        const auto listed = [](const QString &address) {
            auto *list = J::find<ContactsListView>(QStringLiteral("contactsList"));
            if (!list)
                return false;
            for (const Contact &card : list->contactsModel()->contacts())
                if (card.addressToWrite() == address)
                    return true;
            return false;
        };
        QVERIFY(J::waitFor([&] { return listed(QStringLiteral("leo.martin@example.test")); }));
        const QString path = J::writeHomeFile(QStringLiteral("cards.vcf"),
                                              "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Nora Quint\r\n"
                                              "EMAIL;TYPE=WORK:nora.quint@import.test\r\nEND:VCARD\r\n"
                                              "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Omar Reyes\r\n"
                                              "EMAIL;TYPE=WORK:omar.reyes@import.test\r\nEND:VCARD\r\n");
        QVERIFY(!path.isEmpty());
        QVERIFY(J::click(QStringLiteral("ribbonImportContacts")));
        QVERIFY(chooseInFileDialog(path));
        QVERIFY(
            J::waitFor([this] { return journey->notices().saw(QStringLiteral("2 contact(s) imported.")); }));
        QVERIFY(J::waitFor([&] {
            return listed(QStringLiteral("nora.quint@import.test"))
                   && listed(QStringLiteral("omar.reyes@import.test"));
        }));
        QCOMPARE(journey->location(), QStringLiteral("/contacts"));
    }
};

RZ_TEST_CLASS(ImportRefreshJourneyTest)
#include "import_refresh_journey_test.moc"
