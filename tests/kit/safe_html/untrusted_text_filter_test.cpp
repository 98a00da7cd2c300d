// Whatever kind of widget or view carries it, a tooltip made of outside text shows that text
// literally: no markup acted on, no image read from a local file, no bidirectional control.
#include "kit/safe_html/untrusted_text.h"
#include "kit/safe_html/untrusted_text_filter.h"
#include "support/folder_access_watch.h"
#include "support/hang_guard.h"
#include "support/test_group.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHelpEvent>
#include <QImage>
#include <QItemDelegate>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>

#include <functional>

namespace {

QLabel *shownTip()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            return static_cast<QLabel *>(w);
    return nullptr;
}

bool anyTip()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel"))
            return true;
    return false;
}

// A widget that draws itself, as the drive's chips and the ribbon's buttons do.
class PaintedButton : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;
    QSize sizeHint() const override { return {120, 30}; }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).drawText(rect(), text()); }
};

// A view that shows a tooltip of its own making, as a delegate naming its hover buttons does.
class SelfTippingWidget : public QWidget {
public:
    QString tip;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::ToolTip)
            return QWidget::event(event);
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), tip, this);
        return true;
    }
};

// A delegate of a view's own that paints its rows as cards, as the people row's does.
class CardDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        painter->drawRect(option.rect);
    }
};

// Builds the widget that carries `name` in the window and returns where a hover lands.
using Arrange = std::function<QWidget *(QWidget *window, const QString &name)>;
// What a widget shows of its text.
using Shown = std::function<QString(QWidget *widget)>;

} // namespace

Q_DECLARE_METATYPE(Arrange)
Q_DECLARE_METATYPE(Shown)

class UntrustedTextFilterTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString imagePath;

private Q_SLOTS:
    void initTestCase()
    {
        kit::UntrustedTextFilter::install();
        kit::UntrustedTextFilter::install(); // a second call adds no second filter
        QCOMPARE(qApp->findChildren<kit::UntrustedTextFilter *>().size(), 1);
        // A large picture on disk: a tooltip read as markup would grow to its height.
        imagePath = dir.filePath(QStringLiteral("big.png"));
        QImage image(600, 600, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(imagePath));
    }

    void outsideTextShowsLiterally_data()
    {
        QTest::addColumn<Arrange>("arrange");
        const auto add = [](const char *name, Arrange arrange) { QTest::newRow(name) << arrange; };
        add("label", [](QWidget *window, const QString &name) {
            auto *label = new QLabel(QStringLiteral("title"), window);
            label->setToolTip(name);
            return label;
        });
        add("push button (a calendar row)", [](QWidget *window, const QString &name) {
            auto *button = new QPushButton(QStringLiteral("row"), window);
            button->setToolTip(name);
            return button;
        });
        add("tool button (an account header, a share button)", [](QWidget *window, const QString &name) {
            auto *button = new QToolButton(window);
            button->setText(QStringLiteral("header"));
            button->setToolTip(name);
            return button;
        });
        add("painted button (a ribbon button, a drive chip)", [](QWidget *window, const QString &name) {
            auto *button = new PaintedButton(window);
            button->setText(QStringLiteral("chip"));
            button->setToolTip(name);
            return button;
        });
        add("child of a card that carries the tooltip", [](QWidget *window, const QString &name) {
            auto *card = new QWidget(window);
            card->setToolTip(name);
            auto *inner = new QLabel(QStringLiteral("inside"), card);
            (new QVBoxLayout(card))->addWidget(inner);
            return inner;
        });
        add("list row", [](QWidget *window, const QString &name) {
            auto *view = new QListView(window);
            auto *model = new QStandardItemModel(view);
            auto *item = new QStandardItem(QStringLiteral("row"));
            item->setToolTip(name);
            model->appendRow(item);
            view->setModel(model);
            view->setFixedSize(200, 100);
            return view->viewport();
        });
        // Shown through QToolTip directly: the tip window itself is held to the rules.
        add("widget calling QToolTip itself", [](QWidget *window, const QString &name) {
            auto *widget = new SelfTippingWidget;
            widget->setParent(window);
            widget->tip = name;
            widget->setFixedSize(100, 30);
            return widget;
        });
    }
    void outsideTextShowsLiterally()
    {
        QFETCH(Arrange, arrange);
        const QString name = QStringLiteral("<b>Team</b><img src=\"") + imagePath
                             + QStringLiteral("\" width=\"600\" height=\"600\">\u202Egnp.exe");
        QWidget window;
        (void)new QVBoxLayout(&window);
        QWidget *target = arrange(&window, name);
        QWidget *placed = target;
        while (placed->parentWidget() != &window)
            placed = placed->parentWidget();
        window.layout()->addWidget(placed);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        FolderAccessWatch watch(dir.path());
        // As Qt's hover timer does: the event goes to the widget under the pointer.
        const QPoint at(5, 5);
        QHelpEvent help(QEvent::ToolTip, at, target->mapToGlobal(at));
        QCoreApplication::sendEvent(target, &help);
        QTRY_VERIFY(shownTip());
        QLabel *tip = shownTip();
        QCOMPARE(tip->textFormat(), Qt::PlainText);
        QString expected = name;
        expected.remove(QChar(0x202E));
        QTRY_COMPARE(tip->text(), expected);
        // No picture was laid out: the tip is a line or two of text, not 600 px high.
        QVERIFY2(tip->sizeHint().height() < 100, qPrintable(QString::number(tip->sizeHint().height())));
        // ... and no file it names was opened.
        if (watch.works()) {
            QTest::qWait(50);
            QCOMPARE(watch.events(), 0);
        }

        QToolTip::hideText();
        QTRY_VERIFY(!anyTip());
    }

    // "gnp.exe" after U+202E shows as "exe.png" and pulls the size after it into the
    // reversed run: each kind of widget a view fills with outside text shows it without the
    // controls once it went through the one cleaning call (or the kit's entry for it), and
    // nothing rewrites it afterwards: a text set as it is stays as it is, paint after paint.
    // `shown` reads what the widget draws.
    void widgetTextsLoseBidiControls_data()
    {
        QTest::addColumn<Arrange>("arrange");
        QTest::addColumn<Shown>("shown");
        const Shown buttonText = [](QWidget *w) { return static_cast<QAbstractButton *>(w)->text(); };
        const Shown labelText = [](QWidget *w) { return static_cast<QLabel *>(w)->text(); };
        const auto add = [](const char *name, Arrange arrange, Shown shown) {
            QTest::newRow(name) << arrange << shown;
        };
        add(
            "label",
            [](QWidget *window, const QString &text) {
                auto *label = new QLabel(window);
                label->setTextFormat(Qt::PlainText);
                label->setText(text);
                return label;
            },
            labelText);
        add(
            "wrapping label",
            [](QWidget *window, const QString &text) {
                auto *label = new QLabel(text, window);
                label->setWordWrap(true);
                return label;
            },
            labelText);
        add(
            "push button", [](QWidget *window, const QString &text) { return new QPushButton(text, window); },
            buttonText);
        add(
            "tool button",
            [](QWidget *window, const QString &text) {
                auto *button = new QToolButton(window);
                button->setText(text);
                return button;
            },
            buttonText);
        add(
            "check box", [](QWidget *window, const QString &text) { return new QCheckBox(text, window); },
            buttonText);
        add(
            "painted button",
            [](QWidget *window, const QString &text) {
                auto *button = new PaintedButton(window);
                button->setText(text);
                return button;
            },
            buttonText);
        // A name filled into a field for the person to change.
        add(
            "line edit", [](QWidget *window, const QString &text) { return new QLineEdit(text, window); },
            [](QWidget *w) { return static_cast<QLineEdit *>(w)->text(); });
        // A folder picker: the current entry and the popup's entries.
        add(
            "combo box",
            [](QWidget *window, const QString &text) {
                auto *box = new QComboBox(window);
                box->addItem(text, QStringLiteral("id-1"));
                box->addItem(text + QStringLiteral(" 2"), QStringLiteral("id-2"));
                return box;
            },
            [](QWidget *w) {
                auto *box = static_cast<QComboBox *>(w);
                if (box->itemData(1).toString() != QLatin1String("id-2"))
                    return QStringLiteral("data lost");
                if (box->itemText(1) != box->itemText(0) + QStringLiteral(" 2"))
                    return QStringLiteral("second entry: ") + box->itemText(1);
                return box->currentText();
            });
        // A move-to menu of folder names, through the kit's entry.
        add(
            "menu entry",
            [](QWidget *window, const QString &text) {
                auto *button = new QToolButton(window);
                auto *menu = new QMenu(button);
                kit::addOutsideEntry(menu, text);
                button->setMenu(menu);
                return button;
            },
            [](QWidget *w) { return static_cast<QToolButton *>(w)->menu()->actions().constFirst()->text(); });
        // Names set as rows' display texts, drawn by Qt's default delegate: the model keeps them,
        // the row is drawn without the controls.
        add(
            "list view without a delegate",
            [](QWidget *window, const QString &text) {
                auto *view = new QListView(window);
                auto *model = new QStandardItemModel(view);
                model->appendRow(new QStandardItem(text));
                view->setModel(model);
                return view;
            },
            [](QWidget *w) {
                auto *view = static_cast<QListView *>(w);
                auto *delegate = qobject_cast<QStyledItemDelegate *>(view->itemDelegate());
                return delegate ? delegate->displayText(view->model()->index(0, 0).data(), QLocale())
                                : QStringLiteral("no delegate");
            });
    }
    void widgetTextsLoseBidiControls()
    {
        QFETCH(Arrange, arrange);
        QFETCH(Shown, shown);
        const QString outside = QStringLiteral("Report \u202Egnp.exe\u202C (12 KB) \u2067x\u2069");
        const QString expected = QStringLiteral("Report gnp.exe (12 KB) x");
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        QWidget *widget = arrange(&window, kit::withoutBidiControls(outside));
        layout->addWidget(widget);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(shown(widget), expected);

        // A text given as it is (the person's own, with an isolate they typed) is drawn as it is:
        // nothing strips it at paint time.
        const QString own = QStringLiteral("\u2067\u05E9\u05DC\u05D5\u05DD\u2069 2");
        QWidget second;
        auto *secondLayout = new QVBoxLayout(&second);
        QWidget *kept = arrange(&second, own);
        secondLayout->addWidget(kept);
        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(&second));
        (void)second.grab();
        kept->repaint();
        QCoreApplication::processEvents();
        if (QString(QTest::currentDataTag()) == QLatin1String("list view without a delegate"))
            QCOMPARE(static_cast<QListView *>(kept)->model()->index(0, 0).data().toString(), own);
        else if (QString(QTest::currentDataTag()) != QLatin1String("menu entry"))
            QCOMPARE(shown(kept), own);
    }

    // What the person types is theirs: an isolate around a right-to-left name stays through
    // every paint, and the field's undo history is whole. Typed with real key events, in a
    // field and in an editable combo box's field.
    void typedIsolateSurvivesAndUndoWorks_data()
    {
        QTest::addColumn<bool>("inCombo");
        QTest::newRow("line edit") << false;
        QTest::newRow("editable combo box") << true;
    }
    void typedIsolateSurvivesAndUndoWorks()
    {
        QFETCH(bool, inCombo);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        QLineEdit *field = nullptr;
        if (inCombo) {
            auto *box = new QComboBox(&window);
            box->setEditable(true);
            layout->addWidget(box);
            field = box->lineEdit();
        } else {
            field = new QLineEdit(&window);
            layout->addWidget(field);
        }
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());

        const QString typed = QStringLiteral("Meet \u2067\u05E9\u05E8\u05D4\u2069 at 9");
        for (const QChar c : typed)
            QTest::sendKeyEvent(QTest::Click, window.windowHandle(), Qt::Key_unknown, QString(c),
                                Qt::NoModifier);
        QTRY_COMPARE(field->text(), typed);
        // Paint after paint, the text stays as typed.
        for (int i = 0; i < 3; ++i) {
            (void)window.grab();
            field->repaint();
            QCoreApplication::processEvents();
        }
        QCOMPARE(field->text(), typed);
        QVERIFY(field->isModified());
        QVERIFY(field->isUndoAvailable());

        // Undo takes back the typing, and redo brings it again.
        QTest::keyClick(window.windowHandle(), Qt::Key_Z, Qt::ControlModifier);
        QTRY_VERIFY(field->text().size() < typed.size());
        QTest::keyClick(window.windowHandle(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(field->text(), typed);
    }

    // A menu entry holding an outside name never widens the menu past the screen: the name is
    // cut in its middle, and the entry names it whole in its tooltip; an "&" shows as itself.
    void outsideMenuEntries_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown"); // the entry's text, or empty: cut
        QTest::addColumn<bool>("tip");
        QTest::newRow("short") << QStringLiteral("Inbox") << QStringLiteral("Inbox") << false;
        QTest::newRow("override") << QStringLiteral("Inbox \u202Egnp.exe") << QStringLiteral("Inbox gnp.exe")
                                  << false;
        QTest::newRow("ampersand") << QStringLiteral("R&D") << QStringLiteral("R&&D") << false;
        QTest::newRow("1,000 characters") << QString(1000, QLatin1Char('W')) << QString() << true;
        QTest::newRow("1,000,000 characters, with controls")
            << (QStringLiteral("\u202E") + QString(1000 * 1000, QLatin1Char('m'))) << QString() << true;
    }
    void outsideMenuEntries()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QFETCH(bool, tip);
        QMenu menu;
        menu.addAction(QStringLiteral("Archive"));
        QAction *entry = kit::addOutsideEntry(&menu, name);
        QVERIFY(std::none_of(entry->text().cbegin(), entry->text().cend(), kit::isBidiControl));
        if (!shown.isEmpty())
            QCOMPARE(entry->text(), shown);
        else
            QVERIFY(entry->text().contains(QChar(0x2026)));
        QCOMPARE(menu.toolTipsVisible(), tip);
        if (tip) {
            QVERIFY(entry->toolTip().size() > entry->text().size());
            QVERIFY(std::none_of(entry->toolTip().cbegin(), entry->toolTip().cend(), kit::isBidiControl));
        }
        menu.popup(QPoint(0, 0));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        const int screen = menu.screen()->availableGeometry().width();
        QVERIFY2(menu.width() <= kit::kMenuEntryMaxWidth + 200 && menu.width() < screen,
                 qPrintable(QString::number(menu.width())));
        menu.close();
    }

    // A view given a delegate of its own keeps it, whatever the delegate's meta-object says.
    void ownDelegatesAreKept_data()
    {
        QTest::addColumn<bool>("styled");
        QTest::newRow("subclass of the default one, without Q_OBJECT") << true;
        QTest::newRow("another kind") << false;
    }
    void ownDelegatesAreKept()
    {
        QFETCH(bool, styled);
        QListView view;
        auto *mine = new QStyledItemDelegate(&view);
        auto *model = new QStandardItemModel(&view);
        model->appendRow(new QStandardItem(QStringLiteral("x")));
        view.setModel(model);
        view.setItemDelegateForColumn(0, mine);
        QAbstractItemDelegate *other = styled ? static_cast<QAbstractItemDelegate *>(new CardDelegate(&view))
                                              : new QItemDelegate(&view);
        view.setItemDelegate(other);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.itemDelegate(), other);
        QCOMPARE(view.itemDelegateForColumn(0), mine);
    }

    void rowTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("expected");
        QTest::newRow("override") << QStringLiteral("\u202Egnp.exe") << 1000 << QStringLiteral("gnp.exe");
        QTest::newRow("isolates and embeddings")
            << QStringLiteral("\u2066a\u2069\u202Ab\u202C\u202Bc\u202D\u2068d") << 1000
            << QStringLiteral("abcd");
        QTest::newRow("untouched") << QStringLiteral("Zoé Brun") << 1000 << QStringLiteral("Zoé Brun");
    }
    void rowTexts()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, expected);
        const QFontMetrics metrics(QApplication::font());
        QCOMPARE(kit::elidedRowText(metrics, text, width), expected);
        // Cut to the room, the controls are gone before the cut is measured.
        const QString cut = kit::elidedRowText(metrics, text.repeated(200), 100);
        QVERIFY(metrics.horizontalAdvance(cut) <= 100);
        QVERIFY(std::none_of(cut.cbegin(), cut.cend(), kit::isBidiControl));
    }

    void cappedTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxChars");
        QTest::addColumn<QString>("expected");
        QTest::newRow("short") << QStringLiteral("Zoé") << 5 << QStringLiteral("Zoé");
        QTest::newRow("cut") << QString(5000, QLatin1Char('a')) << 5 << QStringLiteral("aaaaa");
        // The controls dropped do not count against what is kept.
        QTest::newRow("controls before the cut")
            << (QString(30, QChar(0x202E)) + QStringLiteral("abcdefgh")) << 5 << QStringLiteral("abcde");
        QTest::newRow("only controls") << QString(3, QChar(0x2066)) << 5 << QString();
    }
    void cappedTexts()
    {
        QFETCH(QString, text);
        QFETCH(int, maxChars);
        QFETCH(QString, expected);
        QCOMPARE(kit::withoutBidiControlsCapped(text, maxChars), expected);
    }

    void menuEntryTooltip()
    {
        QMenu menu;
        menu.setToolTipsVisible(true);
        QAction *entry = menu.addAction(QStringLiteral("Entry"));
        entry->setToolTip(QStringLiteral("<img src=\"") + imagePath
                          + QStringLiteral("\" width=600 height=600>"));
        menu.popup(QPoint(100, 100));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        const QPoint at = menu.actionGeometry(entry).center();
        QHelpEvent help(QEvent::ToolTip, at, menu.mapToGlobal(at));
        QCoreApplication::sendEvent(&menu, &help);
        QTRY_VERIFY(shownTip());
        QCOMPARE(shownTip()->textFormat(), Qt::PlainText);
        QCOMPARE(shownTip()->text(), entry->toolTip());
        QVERIFY(shownTip()->sizeHint().height() < 100);
        menu.close();
        QToolTip::hideText();
        QTRY_VERIFY(!anyTip());
    }
};

RZ_TEST_CLASS(UntrustedTextFilterTest)
#include "untrusted_text_filter_test.moc"
