// The message list's header keeps the folder's name and its unread count where both fit: after
// the language changes while the window is open, as at a start in that language, and for
// every folder.
#include "core/layout/resizable_sidebar_layout.h"
#include "core/layout/resize_handle.h"
#include "features/account/application/folder_list_cubit.h"
#include "l10n/app_l10n_lookup.h"
#include "support/journey_harness.h"
#include "support/test_group.h"

#include "../shell/shell_journey_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QWindow>
#include <QtTest>

namespace {

using J = JourneyHarness;

QWidget *settingsDialog()
{
    return J::find<QWidget>(QStringLiteral("settingsDialog"));
}

// The language picked in the settings opened from the title bar, the dialog closed by Escape.
bool chooseLanguage(const QString &language)
{
    if (!J::click(QStringLiteral("headerSettingsButton"))
        || !J::waitFor([] { return settingsDialog() != nullptr; }))
        return false;
    if (!J::clickWhenShown(QStringLiteral("settingsDialogCategory-3"))
        || !J::clickWhenShown(QStringLiteral("settingDisplayLanguage-") + language))
        return false;
    const QString home = lookupAppL10n(L10nLocale(language)).ribbonHome();
    if (!J::waitFor([&home] {
            auto *tab = J::find<QAbstractButton>(QStringLiteral("ribbonTab-0"));
            return tab && tab->text() == home;
        }))
        return false;
    J::press(Qt::Key_Escape);
    return J::waitFor([] { return settingsDialog() == nullptr; });
}

// The header shows the count and the name, cut only where the room it has is too short
// for it, and nothing gave way while the name could still shorten.
QString headerFault(const QString &name, int unread, const AppL10n &texts)
{
    auto *title = J::find<QLabel>(QStringLiteral("folderHeaderTitle"));
    auto *count = J::find<QLabel>(QStringLiteral("folderHeaderUnread"));
    if (!title)
        return QStringLiteral("no header title");
    if (title->text() != name) {
        const int needs = QFontMetrics(title->font()).horizontalAdvance(name);
        if (!name.startsWith(title->text().chopped(1).trimmed()) || needs <= title->contentsRect().width())
            return QStringLiteral("title \"%1\" for \"%2\" in %3 px")
                .arg(title->text(), name)
                .arg(title->contentsRect().width());
    }
    if (unread > 0 && (!count || count->text() != texts.folderUnreadCount(unread)))
        return QStringLiteral("no unread count \"%1\"").arg(texts.folderUnreadCount(unread));
    const QStringList cut = J::cutTexts(J::find(QStringLiteral("folderHeader")));
    return cut.join(u'\n');
}

std::optional<Folder> folderOfType(const QString &type)
{
    if (const FolderListLoaded *loaded = shelljourney::folders())
        for (const Folder &f : loaded->folders)
            if (f.type.compare(type, Qt::CaseInsensitive) == 0)
                return f;
    return std::nullopt;
}

} // namespace

class ListHeaderJourneyTest : public QObject {
    Q_OBJECT

    std::unique_ptr<JourneyHarness> journey;

private Q_SLOTS:
    void cleanup()
    {
        J::saveScreenshotIfFailed();
        journey.reset();
    }

    void headerKeepsNameAndCount_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("folderType");
        QTest::newRow("French start, Inbox") << "fr" << QString() << "INBOX";
        QTest::newRow("English to French, Inbox") << "en"
                                                  << "fr"
                                                  << "INBOX";
        QTest::newRow("French to English, Inbox") << "fr"
                                                  << "en"
                                                  << "INBOX";
        QTest::newRow("English, Junk") << "en" << QString() << "JUNK";
        QTest::newRow("French, Junk") << "fr" << QString() << "JUNK";
    }
    void headerKeepsNameAndCount()
    {
        QFETCH(QString, stored);
        QFETCH(QString, chosen);
        QFETCH(QString, folderType);
        JourneyHarness::Options options;
        options.language = stored;
        options.size = QSize(1400, 900);
        journey = std::make_unique<JourneyHarness>(options);
        QVERIFY(journey->signIn());
        if (!chosen.isEmpty())
            QVERIFY(chooseLanguage(chosen));
        const AppL10n texts = lookupAppL10n(L10nLocale(chosen.isEmpty() ? stored : chosen));
        std::optional<Folder> folder = folderOfType(folderType);
        if (!folder && folderType == u"JUNK")
            folder = folderOfType(QStringLiteral("SPAM"));
        QVERIFY(folder);
        if (folderType != u"INBOX") {
            QVERIFY(shelljourney::clickFolder(folder->id));
            QVERIFY(J::waitFor([&] {
                return journey->location().contains(folder->id, Qt::CaseInsensitive)
                       || !journey->location().startsWith(QLatin1String("/mail/INBOX"));
            }));
        }
        QVERIFY2(folder->unreadCount > 0, "the demo folder has unread mail");
        // The folder's rows are in: the header has all its parts.
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("folderHeaderSelectAll")); }));
        auto *title = J::find<QLabel>(QStringLiteral("folderHeaderTitle"));
        QVERIFY(title);
        // The name as the header words it: the folder pane's label of the same folder.
        QString name;
        QVERIFY(J::waitFor([&] {
            name = J::find<QLabel>(QStringLiteral("folderHeaderTitle"))->toolTip();
            if (name.isEmpty())
                name = J::find<QLabel>(QStringLiteral("folderHeaderTitle"))->text();
            return !name.isEmpty() && !name.endsWith(QChar(0x2026));
        }));
        QString fault;
        const bool fine = J::waitFor([&] {
            fault = headerFault(name, folder->unreadCount, texts);
            return fault.isEmpty();
        });
        QVERIFY2(fine, qPrintable(fault));
    }

    // The list pane widened by its edge, a few pixels at a time: at every width the name of
    // the Junk folder is cut only while the room beside its count is too short for it.
    void headerFollowsThePaneWidth()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(journey->signIn());
        std::optional<Folder> junk = folderOfType(QStringLiteral("JUNK"));
        if (!junk)
            junk = folderOfType(QStringLiteral("SPAM"));
        QVERIFY(junk && junk->unreadCount > 0);
        QVERIFY(shelljourney::clickFolder(junk->id));
        QVERIFY(J::waitFor([] {
            auto *title = J::find<QLabel>(QStringLiteral("folderHeaderTitle"));
            return title && J::find(QStringLiteral("folderHeaderSelectAll"))
                   && (title->toolTip().isEmpty() ? title->text() : title->toolTip()).startsWith(u'J');
        }));
        auto *title = J::find<QLabel>(QStringLiteral("folderHeaderTitle"));
        const QString name = title->toolTip().isEmpty() ? title->text() : title->toolTip();
        const AppL10n texts = lookupAppL10n(L10nLocale(QStringLiteral("en")));

        auto *layout = J::find<ResizableSidebarLayout>(QStringLiteral("listPaneLayout"));
        QVERIFY(layout);
        QVERIFY(J::waitFor([layout] { return layout->isLoaded(); }));
        QWindow *window = journey->window()->windowHandle();
        ResizeHandle *handle = layout->handle();
        const QPoint start = handle->mapTo(journey->window(), handle->rect().center());
        QTest::mousePress(window, Qt::LeftButton, {}, start);
        // Past the distance that starts a drag.
        QTest::mouseMove(window, start + QPoint(QApplication::startDragDistance() + 2, 0));
        QVERIFY(J::waitFor([layout] { return layout->isDragging(); }));
        QStringList faults;
        int widened = 0;
        for (int dx = QApplication::startDragDistance() + 6; dx <= 120; dx += 4) {
            const int before = layout->side()->width();
            const double askedBefore = layout->sideWidth();
            QTest::mouseMove(window, start + QPoint(dx, 0));
            // The move handled (the wait's first turn of the event loop): the drag asks for no
            // more width once the pane is as wide as it goes, else the pane follows.
            QVERIFY(J::waitFor(
                [&] { return layout->sideWidth() == askedBefore || layout->side()->width() != before; }));
            if (layout->side()->width() == before)
                break; // the pane is as wide as it goes
            ++widened;
            QString fault;
            if (!J::waitFor(
                    [&] {
                        fault = headerFault(name, junk->unreadCount, texts);
                        return fault.isEmpty();
                    },
                    2000))
                faults << QStringLiteral("%1 px: %2").arg(layout->side()->width()).arg(fault);
        }
        QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(120, 0));
        QVERIFY2(widened >= 8, "the pane widened step by step");
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }
};

RZ_TEST_CLASS(ListHeaderJourneyTest)
#include "list_header_journey_test.moc"
