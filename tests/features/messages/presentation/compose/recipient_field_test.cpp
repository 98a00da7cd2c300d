// The address field of the compose window, driven offscreen: typed and pasted addresses
// become chips, the window's text always holds chips and pending text, and suggestions come
// after a pause, with stale answers dropped.
#include "features/messages/presentation/compose/recipient_field.h"
#include "kit/clock.h"
#include "support/hang_guard.h"
#include "support/test_group.h"

#include "l10n/l10n.h"

#include <QApplication>
#include <QCoroTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <chrono>
#include <memory>

namespace {

RecipientSuggestion suggestion(const QString &address, const std::optional<QString> &name = std::nullopt)
{
    return RecipientSuggestion{kit::OutsideText(address), kit::outsideText(name)};
}

} // namespace

class RecipientFieldTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void typedAndPastedTextBecomesChips_data();
    void typedAndPastedTextBecomesChips();
    void startingTextIsSplitAndRewritten();
    void noKeyHandlingOfItsOwn();
    void removeChip();
    void suggestionsAfterPause();
    void staleAnswerDropped();
    void answerForAnEarlierTextNotShown();
    void chooseSuggestionTwice();
    void craftedSuggestionShownCleanSentAsGiven();
    void leavingFieldClosesPanel();
    void disabledChipsHaveNoDeleteControl();
    void inputKeepsItsRoomBesideChips_data();
    void inputKeepsItsRoomBesideChips();
    void storedAddressShownOnOneLine();

private:
    void makeField(const QString &start = QString(), bool enabled = true);
    QStringList chipNames() const;
    bool panelShown() const
    {
        auto *panel = field_->findChild<QWidget *>(QStringLiteral("recipientSuggestions"));
        return panel && panel->isVisible();
    }

    std::unique_ptr<QWidget> window_;
    RecipientField *field_ = nullptr;
    std::unique_ptr<kit::ValueNotifier<QString>> text_;
    QStringList queries_;
    // The queries answered so far.
    QStringList answered_;
    // Answers by query, and how long each takes.
    QHash<QString, QList<RecipientSuggestion>> answers_;
    QHash<QString, int> delays_;
    int searchPeople_ = 0;
};

void RecipientFieldTest::init()
{
    queries_.clear();
    answered_.clear();
    answers_.clear();
    delays_.clear();
    searchPeople_ = 0;
}

void RecipientFieldTest::cleanup()
{
    kit::Clock::setCurrent(nullptr);
    window_.reset();
    text_.reset();
}

void RecipientFieldTest::makeField(const QString &start, bool enabled)
{
    window_ = std::make_unique<QWidget>();
    window_->resize(600, 300);
    text_ = std::make_unique<kit::ValueNotifier<QString>>(start);
    RecipientFieldOptions options;
    options.controller = text_.get();
    options.label = QStringLiteral("To");
    options.fieldKey = QStringLiteral("composeToField");
    options.hint = QStringLiteral("Add recipients");
    options.enabled = enabled;
    options.onSearchPeople = [this] { ++searchPeople_; };
    options.loadSuggestions = [this](QString query) -> QCoro::Task<QList<RecipientSuggestion>> {
        queries_.append(query);
        const int delay = delays_.value(query, 0);
        const auto answer = answers_.value(query);
        if (delay > 0)
            co_await QCoro::sleepFor(std::chrono::milliseconds(delay));
        answered_.append(query);
        co_return answer;
    };
    field_ = new RecipientField(options, window_.get());
    auto *other = new QLineEdit(window_.get());
    other->setObjectName(QStringLiteral("elsewhere"));
    other->move(0, 250);
    field_->resize(600, 240);
    window_->show();
    QApplication::setActiveWindow(window_.get());
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
}

QStringList RecipientFieldTest::chipNames() const
{
    QStringList out;
    for (QWidget *w : field_->findChildren<QWidget *>()) {
        if (w->objectName().startsWith(QLatin1String("recipientChip_")))
            out.append(w->objectName().mid(14));
    }
    return out;
}

void RecipientFieldTest::typedAndPastedTextBecomesChips_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("chips");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("controller");
    QTest::newRow("address and comma") << "a@x.fr," << QStringList{"a@x.fr"} << ""
                                       << "a@x.fr";
    QTest::newRow("paste with empty piece") << "a@x.fr; ;b@y.fr," << QStringList{"a@x.fr", "b@y.fr"} << ""
                                            << "a@x.fr; b@y.fr";
    QTest::newRow("paste of three") << "a@x.fr, b@y.fr; c@z.fr" << QStringList{"a@x.fr", "b@y.fr"}
                                    << " c@z.fr"
                                    << "a@x.fr; b@y.fr; c@z.fr";
    QTest::newRow("separators only") << ";;" << QStringList{} << ""
                                     << "";
    QTest::newRow("comma, space, comma") << ", ," << QStringList{} << ""
                                         << "";
    QTest::newRow("malformed address is a chip too")
        << "not an address;" << QStringList{"not an address"} << ""
        << "not an address";
}

void RecipientFieldTest::typedAndPastedTextBecomesChips()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, chips);
    QFETCH(QString, input);
    QFETCH(QString, controller);
    makeField();
    auto *line = field_->findChild<QLineEdit *>(QStringLiteral("composeToField"));
    QVERIFY(line);
    line->setFocus();
    line->insert(typed); // one change, as a paste
    QCOMPARE(field_->chips(), chips);
    QCOMPARE(line->text(), input);
    QCOMPARE(line->cursorPosition(), int(input.size()));
    QCOMPARE(text_->value(), controller);
    QTRY_COMPARE(chipNames(), chips);
    QCOMPARE(line->placeholderText(), chips.isEmpty() ? QStringLiteral("Add recipients") : QString());
}

void RecipientFieldTest::startingTextIsSplitAndRewritten()
{
    makeField(QStringLiteral("a@x.fr, b@y.fr,,"));
    QCOMPARE(field_->chips(), (QStringList{"a@x.fr", "b@y.fr"}));
    QCOMPARE(text_->value(), QStringLiteral("a@x.fr; b@y.fr"));
    // Later changes others make to the text do not change the chips.
    text_->setValue(QStringLiteral("z@z.fr"));
    QCOMPARE(field_->chips(), (QStringList{"a@x.fr", "b@y.fr"}));
}

void RecipientFieldTest::noKeyHandlingOfItsOwn()
{
    makeField(QStringLiteral("a@x.fr"));
    auto *line = field_->input();
    line->setFocus();
    QTest::keyClicks(line, QStringLiteral("b@y.fr"));
    QTest::keyClick(line, Qt::Key_Return);
    QCOMPARE(field_->chips(), QStringList{"a@x.fr"});
    QCOMPARE(text_->value(), QStringLiteral("a@x.fr; b@y.fr"));
    line->clear();
    QTest::keyClick(line, Qt::Key_Backspace);
    QCOMPARE(field_->chips(), QStringList{"a@x.fr"});
}

void RecipientFieldTest::removeChip()
{
    makeField(QStringLiteral("a@x.fr; b@y.fr; c@z.fr"));
    auto *chip = field_->findChild<QWidget *>(QStringLiteral("recipientChip_b@y.fr"));
    QVERIFY(chip);
    auto *remove = chip->findChild<QToolButton *>(QStringLiteral("recipientChipDelete"));
    QVERIFY(remove);
    remove->click();
    QCOMPARE(field_->chips(), (QStringList{"a@x.fr", "c@z.fr"}));
    QCOMPARE(text_->value(), QStringLiteral("a@x.fr; c@z.fr"));
    QTRY_COMPARE(chipNames(), (QStringList{"a@x.fr", "c@z.fr"}));
}

void RecipientFieldTest::suggestionsAfterPause()
{
    answers_.insert(QStringLiteral("bo"),
                    {suggestion(QStringLiteral("bob@y.fr"), QStringLiteral("Bob Martin")),
                     suggestion(QStringLiteral("bo@z.fr"), QStringLiteral("  "))});
    answers_.insert(QString(), {suggestion(QStringLiteral("ann@x.fr"))});
    makeField();
    field_->input()->setFocus();
    // Focusing an empty field asks for an empty query after the pause.
    QTRY_COMPARE(queries_, QStringList{QString()});
    QTRY_VERIFY(panelShown());
    QVERIFY(field_->findChild<QWidget *>(QStringLiteral("recipientSuggestionsHeader")));

    QTest::keyClicks(field_->input(), QStringLiteral("bo"));
    QVERIFY(!panelShown()); // typing clears the shown suggestions at once
    QTRY_VERIFY(panelShown());
    // Only the last text asked, once the typing paused.
    QCOMPARE(queries_, (QStringList{QString(), QStringLiteral("bo")}));
    QVERIFY(!field_->findChild<QWidget *>(QStringLiteral("recipientSuggestionsHeader")));
    auto *bob = field_->findChild<QPushButton *>(QStringLiteral("recipientSuggestion_bob@y.fr"));
    QVERIFY(bob);
    QStringList texts;
    for (auto *label : bob->findChildren<QLabel *>())
        texts.append(label->text());
    QCOMPARE(texts, (QStringList{"Bob Martin", "bob@y.fr"}));
    auto *blankName = field_->findChild<QPushButton *>(QStringLiteral("recipientSuggestion_bo@z.fr"));
    QCOMPARE(blankName->findChildren<QLabel *>().size(), 1); // the label is the address: no subtitle

    auto *search = field_->findChild<QPushButton *>(QStringLiteral("recipientSearchPeople"));
    QVERIFY(search);
    QCOMPARE(search->text(), L10n().current().recipientSearchPeople());
    search->click();
    QCOMPARE(searchPeople_, 1);
}

void RecipientFieldTest::staleAnswerDropped()
{
    answers_.insert(QStringLiteral("a"), {suggestion(QStringLiteral("slow@x.fr"))});
    delays_.insert(QStringLiteral("a"), 600);
    answers_.insert(QStringLiteral("ab"), {suggestion(QStringLiteral("fast@x.fr"))});
    makeField();
    field_->input()->setFocus();
    QTest::keyClicks(field_->input(), QStringLiteral("a"));
    // The focus asked for the empty query, but typing came before the pause ended.
    QTRY_COMPARE(queries_, QStringList{QStringLiteral("a")});
    QTest::keyClicks(field_->input(), QStringLiteral("b"));
    QTRY_VERIFY(field_->findChild<QWidget *>(QStringLiteral("recipientSuggestion_fast@x.fr")));
    // The slow answer is back, and what it carries has been dealt with.
    QTRY_VERIFY(answered_.contains(QStringLiteral("a")));
    QCoreApplication::processEvents();
    QVERIFY(field_->findChild<QWidget *>(QStringLiteral("recipientSuggestion_fast@x.fr")));
    QVERIFY(!field_->findChild<QWidget *>(QStringLiteral("recipientSuggestion_slow@x.fr")));
}

// The answer for the text before a change, back while the pause before asking for the new text
// runs, is not shown either: it would stand under the pointer until the new answer replaces it.
void RecipientFieldTest::answerForAnEarlierTextNotShown()
{
    answers_.insert(QStringLiteral("a"), {suggestion(QStringLiteral("slow@x.fr"))});
    delays_.insert(QStringLiteral("a"), 300);
    makeField();
    field_->input()->setFocus();
    QTest::keyClicks(field_->input(), QStringLiteral("a"));
    QTRY_COMPARE(queries_, QStringList{QStringLiteral("a")});
    // The pause before "ab" is asked for outlasts the answer for "a".
    kit::Clock::setCurrent(std::make_shared<kit::ScaledClock>(0.01));
    QTest::keyClicks(field_->input(), QStringLiteral("b"));
    QTRY_VERIFY(answered_.contains(QStringLiteral("a")));
    QCoreApplication::processEvents();
    QVERIFY(!field_->findChild<QWidget *>(QStringLiteral("recipientSuggestion_slow@x.fr")));
    QCOMPARE(queries_, QStringList{QStringLiteral("a")});
}

// A suggestion the server crafted: its entry shows the name and the address on one line each,
// without bidi controls; chosen, the field holds the address as the server gave it, the one the
// message goes to (a shown form would name another mailbox), and its chip shows the name clean.
void RecipientFieldTest::craftedSuggestionShownCleanSentAsGiven()
{
    const QString address = QStringLiteral("ann\u202Efdp.exe@x.fr");
    answers_.insert(QString(),
                    {suggestion(address, QStringLiteral("Ann\u202Efdp.exe\u202C \u2067ab\u2069\r\nL2"))});
    makeField();
    field_->input()->setFocus();
    const auto entryOf = [this, &address] {
        return field_->findChild<QPushButton *>(QStringLiteral("recipientSuggestion_") + address);
    };
    QTRY_VERIFY(entryOf());
    auto *entry = entryOf();
    QStringList texts;
    for (auto *label : entry->findChildren<QLabel *>())
        texts.append(label->text());
    QCOMPARE(texts, (QStringList{"Annfdp.exe ab L2", "annfdp.exe@x.fr"}));
    entry->click();
    QCOMPARE(field_->chips(), QStringList{address});
    QCOMPARE(text_->value(), address);
    QTRY_COMPARE(field_->findChild<QLabel *>(QStringLiteral("recipientChipText"))->text(),
                 QStringLiteral("Annfdp.exe ab L2"));
}

void RecipientFieldTest::chooseSuggestionTwice()
{
    answers_.insert(QString(), {suggestion(QStringLiteral("bob@y.fr"), QStringLiteral(" Bob "))});
    makeField();
    field_->input()->setFocus();
    for (int i = 0; i < 2; ++i) {
        QTRY_VERIFY(field_->findChild<QPushButton *>(QStringLiteral("recipientSuggestion_bob@y.fr")));
        field_->findChild<QPushButton *>(QStringLiteral("recipientSuggestion_bob@y.fr"))->click();
        QVERIFY(field_->input()->hasFocus());
        QVERIFY(!panelShown());
        // Coming back to the empty field asks again.
        window_->findChild<QLineEdit *>(QStringLiteral("elsewhere"))->setFocus();
        field_->input()->setFocus();
    }
    QCOMPARE(field_->chips(), (QStringList{"bob@y.fr", "bob@y.fr"}));
    QCOMPARE(text_->value(), QStringLiteral("bob@y.fr; bob@y.fr"));
    QTRY_COMPARE(chipNames().size(), 2);
    auto *chip = field_->findChild<QWidget *>(QStringLiteral("recipientChip_bob@y.fr"));
    QCOMPARE(chip->findChild<QLabel *>(QStringLiteral("recipientChipText"))->text(), QStringLiteral("Bob"));
    QCOMPARE(chip->toolTip(), QStringLiteral("bob@y.fr"));
}

void RecipientFieldTest::leavingFieldClosesPanel()
{
    answers_.insert(QString(), {suggestion(QStringLiteral("ann@x.fr"))});
    answers_.insert(QStringLiteral("an"), {suggestion(QStringLiteral("ann@x.fr"))});
    delays_.insert(QStringLiteral("an"), 300);
    makeField();
    auto *elsewhere = window_->findChild<QLineEdit *>(QStringLiteral("elsewhere"));
    field_->input()->setFocus();
    QTRY_VERIFY(panelShown());
    elsewhere->setFocus();
    QVERIFY(!panelShown());

    // An answer that arrives without focus is kept hidden, and shows on return.
    field_->input()->setFocus();
    QTest::keyClicks(field_->input(), QStringLiteral("an"));
    QTRY_COMPARE(queries_.last(), QStringLiteral("an"));
    elsewhere->setFocus();
    QTRY_VERIFY(answered_.contains(QStringLiteral("an")));
    QCoreApplication::processEvents();
    QVERIFY(!panelShown());
    field_->input()->setFocus();
    QTRY_VERIFY(panelShown());
}

void RecipientFieldTest::disabledChipsHaveNoDeleteControl()
{
    makeField(QStringLiteral("a@x.fr"), false);
    auto *chip = field_->findChild<QWidget *>(QStringLiteral("recipientChip_a@x.fr"));
    QVERIFY(chip);
    QVERIFY(!chip->isEnabled());
    QVERIFY(!chip->findChild<QToolButton *>(QStringLiteral("recipientChipDelete")));
    QVERIFY(!field_->input()->isEnabled());
}

// Beside chips, with or without the focus, the input is never narrower than 160 px: when the
// chips leave less on their line, it goes to the next one.
void RecipientFieldTest::inputKeepsItsRoomBesideChips_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<bool>("ownLine");
    QTest::newRow("short chip, focus elsewhere") << QStringLiteral("a@x.fr") << false << false;
    QTest::newRow("short chip, focused") << QStringLiteral("a@x.fr") << true << false;
    const QString longAddress = QString(40, QLatin1Char('w')) + QStringLiteral("@example.com");
    QTest::newRow("row full, focus elsewhere") << longAddress << false << true;
    QTest::newRow("row full, focused") << longAddress << true << true;
}

void RecipientFieldTest::inputKeepsItsRoomBesideChips()
{
    QFETCH(QString, start);
    QFETCH(bool, focused);
    QFETCH(bool, ownLine);
    makeField(start);
    QWidget *chip = field_->findChild<QWidget *>(QStringLiteral("recipientChip_") + start);
    QVERIFY(chip);
    QLineEdit *input = field_->input();
    if (focused)
        input->setFocus();
    else
        window_->findChild<QLineEdit *>(QStringLiteral("elsewhere"))->setFocus();
    QTRY_VERIFY2(input->width() >= 160, qPrintable(QString::number(input->width())));
    QWidget *row = input->parentWidget();
    QVERIFY(input->geometry().right() < row->width());
    // A row too full for it leaves the chip with a line of its own, the input under it.
    const bool belowChip = input->geometry().top() > chip->geometry().bottom();
    QVERIFY2(belowChip == ownLine,
             qPrintable(
                 QStringLiteral("chip %1 px wide in a row of %2").arg(chip->width()).arg(row->width())));
    if (!ownLine)
        QVERIFY(input->geometry().left() > chip->geometry().right());
}

// An address as the server wrote it (an answer's) stays so in the window's text; its chip shows
// it on one line without bidi controls.
void RecipientFieldTest::storedAddressShownOnOneLine()
{
    const QString stored = QStringLiteral("ann\u202Efdp.exe\r\n@x.fr");
    makeField(stored);
    QCOMPARE(field_->chips(), QStringList{stored});
    QCOMPARE(text_->value(), stored);
    auto *text = field_->findChild<QLabel *>(QStringLiteral("recipientChipText"));
    QVERIFY(text);
    QCOMPARE(text->text(), QStringLiteral("annfdp.exe @x.fr"));
}

RZ_TEST_CLASS(RecipientFieldTest)
#include "recipient_field_test.moc"
