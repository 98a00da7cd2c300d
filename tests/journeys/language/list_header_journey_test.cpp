// The message list's header keeps the folder's name and its unread count where both fit: after
// the language changes while the window is open, as at a start in that language, and for
// every folder.
#include "features/account/application/folder_list_cubit.h"
#include "l10n/app_l10n_lookup.h"
#include "support/journey_harness.h"
#include "support/test_group.h"

#include "../shell/shell_journey_support.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QtTest>

namespace {

using J = JourneyHarness;

QWidget *settingsDialog()
{
    return J::find<QWidget>(QStringLiteral("settingsDialog"));
}

bool clickWhenShown(const QString &key)
{
    return J::waitFor([&key] { return J::find<QWidget>(key) != nullptr; }) && J::click(key);
}

// The language picked in the settings opened from the title bar, the dialog closed by Escape.
bool chooseLanguage(const QString &language)
{
    if (!J::click(QStringLiteral("headerSettingsButton"))
        || !J::waitFor([] { return settingsDialog() != nullptr; }))
        return false;
    if (!clickWhenShown(QStringLiteral("settingsDialogCategory-3"))
        || !clickWhenShown(QStringLiteral("settingDisplayLanguage-") + language))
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
};

RZ_TEST_CLASS(ListHeaderJourneyTest)
#include "list_header_journey_test.moc"
