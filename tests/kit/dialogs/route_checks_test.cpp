// What the route asks before it closes: the page's say on a dismissal, and the save an editor's
// value goes through before the editor may go (kit::showEditorUntilSaved).
#include "kit/dialogs/edit_until_saved.h"
#include "kit/dialogs/motion.h"
#include "support/hang_guard.h"
#include "support/optional_metatypes.h"
#include "support/test_group.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A page with a field and a Save button that closes the route with the field's text.
QWidget *editorPage(kit::AppDialogRoute &route)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("editorPage"));
    auto *layout = new QVBoxLayout(page);
    auto *field = new QLineEdit(page);
    field->setObjectName(QStringLiteral("field"));
    auto *save = new QPushButton(QStringLiteral("Save"), page);
    save->setObjectName(QStringLiteral("save"));
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), page);
    cancel->setObjectName(QStringLiteral("cancel"));
    layout->addWidget(field);
    layout->addWidget(save);
    layout->addWidget(cancel);
    page->setMinimumSize(320, 160);
    QObject::connect(save, &QPushButton::clicked, &route, [&route, field] { route.close(field->text()); });
    QObject::connect(cancel, &QPushButton::clicked, &route, [&route] { route.close(); });
    return page;
}

// The answer of a save, given by the test when it chooses.
class Gate : public QObject {
    Q_OBJECT
public:
    int asked = 0;
    QStringList values;
Q_SIGNALS:
    void answered(std::optional<QString> failure);
};

} // namespace

class RouteChecksTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        kit::Motion::setAnimationsEnabled(false);
        window_ = std::make_unique<QWidget>();
        window_->resize(900, 700);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    void cleanup()
    {
        window_.reset();
        kit::Motion::setAnimationsEnabled(true);
    }

    // Escape and a click on the barrier ask the page; its answer decides.
    void dismissalAsksThePage_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("allowed");
        for (const char *how : {"escape", "barrier"}) {
            QTest::addRow("%s, allowed", how) << QString::fromLatin1(how) << true;
            QTest::addRow("%s, taken over", how) << QString::fromLatin1(how) << false;
        }
    }
    void dismissalAsksThePage()
    {
        QFETCH(QString, how);
        QFETCH(bool, allowed);
        int asked = 0;
        kit::AppDialogBuilder build = [&](kit::AppDialogRoute &route) {
            route.setDismissalCheck([&asked, allowed] {
                ++asked;
                return allowed;
            });
            return editorPage(route);
        };
        auto task = kit::showAppDialog(window_.get(), build);
        auto *route = window_->findChild<kit::AppDialogRoute *>();
        QVERIFY(route);
        dismiss(route, how);
        QCOMPARE(asked, 1);
        QCOMPARE(route->isClosing(), allowed);
        if (!allowed) {
            // The page still closes itself when it is done.
            QVERIFY(!task.isReady());
            route->close(QStringLiteral("done"));
        }
        QCOMPARE(QCoro::waitFor(task), allowed ? QVariant() : QVariant(QStringLiteral("done")));
    }

    // A failed save keeps the editor as the person left it and says why; the save is not run
    // twice for a double Save, a dismissal waits for its end, and the next Save stores.
    void editorStaysUntilSaved()
    {
        Gate gate;
        QStringList said;
        kit::EditorSave save = [&gate](QVariant value) -> QCoro::Task<std::optional<QString>> {
            ++gate.asked;
            gate.values << value.toString();
            co_return co_await qCoro(&gate, &Gate::answered);
        };
        kit::SaveFailureSink sink = [&said](const QString &text) { said << text; };
        auto task = kit::showEditorUntilSaved(window_.get(), &editorPage, save, sink);
        auto *route = window_->findChild<kit::AppDialogRoute *>();
        QVERIFY(route);
        QSignalSpy busy(route, &kit::AppDialogRoute::submittingChanged);
        auto *field = route->findChild<QLineEdit *>(QStringLiteral("field"));
        auto *saveButton = route->findChild<QPushButton *>(QStringLiteral("save"));
        QTest::keyClicks(field, QStringLiteral("Projet X"));
        QTest::mouseClick(saveButton, Qt::LeftButton);
        QTest::mouseClick(saveButton, Qt::LeftButton);
        QCOMPARE(gate.asked, 1);
        QVERIFY(route->isSubmitting());
        QCOMPARE(busy.count(), 1);
        QWidget *page = route->page();
        QCOMPARE(page->cursor().shape(), Qt::BusyCursor);
        // While the save runs, Escape and the barrier leave the editor in place.
        dismiss(route, QStringLiteral("escape"));
        dismiss(route, QStringLiteral("barrier"));
        QVERIFY(!route->isClosing());

        Q_EMIT gate.answered(QStringLiteral("Could not save: the server failed."));
        QTRY_COMPARE(said, QStringList{QStringLiteral("Could not save: the server failed.")});
        QTRY_VERIFY(!route->isSubmitting());
        QCOMPARE(busy.count(), 2);
        QVERIFY(!page->testAttribute(Qt::WA_SetCursor));
        QVERIFY(!route->isClosing());
        QVERIFY(field->isVisible());
        QCOMPARE(field->text(), QStringLiteral("Projet X"));
        QVERIFY(!task.isReady());

        field->setFocus();
        field->end(false);
        QTest::keyClicks(field, QStringLiteral(" bis"));
        QTest::mouseClick(saveButton, Qt::LeftButton);
        QCOMPARE(gate.asked, 2);
        Q_EMIT gate.answered(std::nullopt);
        QCOMPARE(QCoro::waitFor(task), QVariant(QStringLiteral("Projet X bis")));
        QCOMPARE(gate.values, (QStringList{QStringLiteral("Projet X"), QStringLiteral("Projet X bis")}));
        QCOMPARE(said.size(), 1);
    }

    // Cancel gives the editor up even while its save runs, and the opener learns how that save
    // ended: the value when it was stored after all, nothing when it failed (said as usual).
    void cancelWhileSaving_data()
    {
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<QVariant>("completesWith");
        QTest::newRow("stored after all") << std::optional<QString>() << QVariant(QStringLiteral("x"));
        QTest::newRow("failed") << std::optional<QString>(QStringLiteral("late")) << QVariant();
    }
    void cancelWhileSaving()
    {
        QFETCH(std::optional<QString>, answer);
        QFETCH(QVariant, completesWith);
        Gate gate;
        kit::EditorSave save = [&gate](QVariant) -> QCoro::Task<std::optional<QString>> {
            ++gate.asked;
            co_return co_await qCoro(&gate, &Gate::answered);
        };
        QStringList said;
        kit::SaveFailureSink sink = [&said](const QString &text) { said << text; };
        auto task = kit::showEditorUntilSaved(window_.get(), &editorPage, save, sink);
        auto *route = window_->findChild<kit::AppDialogRoute *>();
        QVERIFY(route);
        QTest::keyClicks(route->findChild<QLineEdit *>(QStringLiteral("field")), QStringLiteral("x"));
        QTest::mouseClick(route->findChild<QPushButton *>(QStringLiteral("save")), Qt::LeftButton);
        QTest::mouseClick(route->findChild<QPushButton *>(QStringLiteral("cancel")), Qt::LeftButton);
        QTRY_VERIFY(!window_->findChild<kit::AppDialogRoute *>());
        // The editor is gone, the opener waits for the save's answer.
        QVERIFY(!task.isReady());
        Q_EMIT gate.answered(answer);
        QCOMPARE(QCoro::waitFor(task), completesWith);
        QCOMPARE(said, answer ? QStringList{*answer} : QStringList());
        QCOMPARE(gate.asked, 1);
    }

    // Given up with no save under way, the editor completes at once with nothing.
    void cancelWithoutSaving()
    {
        int asked = 0;
        kit::EditorSave save = [&asked](QVariant) -> QCoro::Task<std::optional<QString>> {
            ++asked;
            co_return std::nullopt;
        };
        auto task = kit::showEditorUntilSaved(window_.get(), &editorPage, save, {});
        auto *route = window_->findChild<kit::AppDialogRoute *>();
        QVERIFY(route);
        QTest::mouseClick(route->findChild<QPushButton *>(QStringLiteral("cancel")), Qt::LeftButton);
        QVERIFY(task.isReady());
        QCOMPARE(QCoro::waitFor(task), QVariant());
        QCOMPARE(asked, 0);
    }

private:
    static void dismiss(kit::AppDialogRoute *route, const QString &how)
    {
        if (how == QLatin1String("escape"))
            QTest::keyClick(route->findChild<QLineEdit *>(QStringLiteral("field")), Qt::Key_Escape);
        else
            QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, route->height() - 5));
    }

    std::unique_ptr<QWidget> window_;
};

RZ_TEST_CLASS(RouteChecksTest)
#include "route_checks_test.moc"
