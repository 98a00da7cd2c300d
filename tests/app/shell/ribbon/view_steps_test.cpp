// One click of each View-tab setting control, from the settings as stored (or none loaded).
#include "app/shell/ribbon/view_steps.h"
#include "features/settings/application/user_settings.h"
#include "support/test_group.h"

#include <QtTest>

using namespace ribbon;

namespace {

using Step = viewSteps::Change (*)(const UserSettings *);

} // namespace

// Lets a function pointer travel through a test data column, which stores its values as QVariant.
// The macro has to stand at global scope, outside the namespace above.
Q_DECLARE_METATYPE(Step)

class ViewStepsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void nextValue_data();
    void nextValue();
    void readingPaneCycles();
};

void ViewStepsTest::nextValue_data()
{
    // Each row names the step to call, the key it should write, the settings it starts from and
    // the value expected back.
    QTest::addColumn<Step>("step");
    QTest::addColumn<QString>("key");
    QTest::addColumn<std::optional<QString>>("stored"); // absent: the key is missing
    QTest::addColumn<bool>("loaded");                   // false: no settings at all
    QTest::addColumn<QString>("written");
    using O = std::optional<QString>;
    const QString pane = QStringLiteral("readingPanePosition");
    // The order is right, bottom, off. A missing value counts as right, so one click gives bottom.
    QTest::newRow("reading pane: missing")
        << &viewSteps::readingPane << pane << O() << true << QStringLiteral("bottom");
    QTest::newRow("reading pane: bottom")
        << &viewSteps::readingPane << pane << O(QStringLiteral("bottom")) << true << QStringLiteral("off");
    // An unknown value is not treated like a missing one: it restarts the order at right.
    QTest::newRow("reading pane: unknown")
        << &viewSteps::readingPane << pane << O(QStringLiteral("left")) << true << QStringLiteral("right");
    QTest::newRow("reading pane: no settings")
        << &viewSteps::readingPane << pane << O() << false << QStringLiteral("bottom");
    const QString density = QStringLiteral("density");
    QTest::newRow("density: medium") << &viewSteps::density << density << O(QStringLiteral("medium")) << true
                                     << QStringLiteral("compact");
    // Leaving compact writes "default", although the row above shows that "medium" is also
    // accepted as a stored value.
    QTest::newRow("density: compact") << &viewSteps::density << density << O(QStringLiteral("compact"))
                                      << true << QStringLiteral("default");
    const QString lines = QStringLiteral("previewLines");
    QTest::newRow("preview: missing")
        << &viewSteps::previewLines << lines << O() << true << QStringLiteral("3");
    QTest::newRow("preview: 3") << &viewSteps::previewLines << lines << O(QStringLiteral("3")) << true
                                << QStringLiteral("0");
    // Text that is no number gives the same result as a missing value, 3.
    QTest::newRow("preview: not a number")
        << &viewSteps::previewLines << lines << O(QStringLiteral("x")) << true << QStringLiteral("3");
    const QString zoom = QStringLiteral("messageZoom");
    QTest::newRow("zoom: xlarge") << &viewSteps::zoom << zoom << O(QStringLiteral("xlarge")) << true
                                  << QStringLiteral("normal");
    QTest::newRow("zoom: normal") << &viewSteps::zoom << zoom << O(QStringLiteral("normal")) << true
                                  << QStringLiteral("large");
    // Without settings the step writes normal, whereas a stored normal would move on to large.
    QTest::newRow("zoom: no settings")
        << &viewSteps::zoom << zoom << O() << false << QStringLiteral("normal");
    const QString light = QStringLiteral("messageBodyLight");
    // In loaded settings a missing key counts as on, so the click turns it off. With no settings
    // at all, two rows below, the click turns it on.
    QTest::newRow("light body: missing")
        << &viewSteps::bodyLight << light << O() << true << QStringLiteral("false");
    QTest::newRow("light body: false")
        << &viewSteps::bodyLight << light << O(QStringLiteral("false")) << true << QStringLiteral("true");
    QTest::newRow("light body: no settings")
        << &viewSteps::bodyLight << light << O() << false << QStringLiteral("true");
    QTest::newRow("sender first: true") << &viewSteps::senderFirst << QStringLiteral("senderFirst")
                                        << O(QStringLiteral("true")) << true << QStringLiteral("false");
}

void ViewStepsTest::nextValue()
{
    QFETCH(Step, step);
    QFETCH(QString, key);
    QFETCH(std::optional<QString>, stored);
    QFETCH(bool, loaded);
    QFETCH(QString, written);
    // Stays without overrides when nothing is stored, which is how a missing key is built.
    UserSettings settings;
    if (stored)
        settings = settings.withOverride(key, *stored);
    // A null pointer stands for settings not loaded yet, a case the steps must accept.
    const viewSteps::Change change = step(loaded ? &settings : nullptr);
    // The change is a pair of key and value. Checking the key too catches a step that writes to
    // another setting.
    QCOMPARE(change.first, key);
    QCOMPARE(change.second, written);
}

// Feeds each answer back in as the stored value, as repeated clicks would. Four steps are taken
// because the cycle has three values: the fourth must equal the first.
void ViewStepsTest::readingPaneCycles()
{
    UserSettings settings;
    QStringList seen;
    for (int i = 0; i < 4; ++i) {
        const viewSteps::Change change = viewSteps::readingPane(&settings);
        seen << change.second;
        // withOverride() returns the changed settings, so without the assignment every round would
        // start from the missing value and give bottom.
        settings = settings.withOverride(change.first, change.second);
    }
    QCOMPARE(seen, (QStringList{QStringLiteral("bottom"), QStringLiteral("off"), QStringLiteral("right"),
                                QStringLiteral("bottom")}));
}

RZ_TEST_CLASS(ViewStepsTest)
#include "view_steps_test.moc"
