// The automatic reply, signature and trusted-sender panels as the settings dialog hosts them:
// built from the holder's loaded state, driven by real input events through the window, their
// saves logged by the local server and their outcomes shown as notices.
#include "../presentation/panel_window.h"
#include "features/account/data/account_repository.h"
#include "features/settings/application/mail_settings_cubit.h"
#include "features/settings/presentation/auto_reply_section.h"
#include "features/settings/presentation/signature_logo.h"
#include "features/settings/presentation/signature_preview.h"
#include "features/settings/presentation/signature_section.h"
#include "features/settings/presentation/trusted_senders_section.h"
#include "kit/clock.h"
#include "kit/dialogs/fake_file_picker.h"
#include "kit/dialogs/motion.h"
#include "kit/safe_html/safe_text_browser.h"
#include "support/api_client_for.h"
#include "support/hang_guard.h"
#include "support/local_suite_fixture.h"
#include "support/row_list_input.h"
#include "support/task_outcome.h"
#include "support/test_group.h"

#include <QBuffer>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeEdit>

namespace {

// A wall clock stopped on a Thursday morning, Paris time.
class PanelsFixedClock : public kit::Clock {
public:
    // Gives local time. The UTC times expected in the saved reply are one hour earlier, so they
    // hold when the test process runs in the Paris time zone.
    QDateTime now() const override { return QDateTime(QDate(2026, 3, 5), QTime(10, 30)); }
};

// Encodes a plain image in memory, so the tests need no image files of their own and can tell
// results apart by the chosen size.
QByteArray panelsPng(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A PNG whose header claims a bitmap of width x height, with no pixel data behind it.
QByteArray panelsClaimingPng(quint32 width, quint32 height)
{
    // Starts from a real 1x1 PNG, so the signature and chunk layout are genuine and just the
    // claimed size changes.
    QByteArray bytes = panelsPng(1, 1);
    // The IHDR chunk follows the 8-byte signature, its length and its type.
    const auto put = [&](int at, quint32 v) {
        // PNG stores numbers with the highest byte first: 30000 is 0x7530 and becomes the bytes 00
        // 00 75 30.
        bytes[at] = char(v >> 24);
        bytes[at + 1] = char(v >> 16);
        bytes[at + 2] = char(v >> 8);
        bytes[at + 3] = char(v);
    };
    // The width begins after 8 bytes of signature, 4 of length and 4 of type, so at byte 16; the
    // height follows 4 bytes later.
    put(16, width);
    put(20, height);
    return bytes;
}

} // namespace

// Each test gets a fresh local server, repository, settings holder, file picker and window from
// init(). A test hosts one panel in the window and clicks or types through it; a save goes from
// the panel through the holder or repository to the server, whose request log is then read with
// requestsTo(). The outcome is checked in three places: the request sent, the holder's state and
// the notice in the window. Waiting checks (QTRY_) are used where the result arrives through the
// event loop.
class MailSettingsPanelsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalSuiteFixture> suite_;
    // Used by the holder, by the trusted-sender panel directly, and by tests that put data on the
    // server before a panel opens.
    std::shared_ptr<AccountRepository> repository_;
    // The reply and signature panels receive it as a plain pointer, so it has to outlive the
    // window that hosts them.
    std::shared_ptr<MailSettingsCubit> cubit_;
    // Installed as the current picker in init(). Tests queue the path it will answer with and read
    // from it what the panel asked for.
    std::shared_ptr<kit::FakeFilePicker> picker_;
    std::unique_ptr<PanelWindow> window_;
    // The clock found before the first test replaced it; cleanup() puts it back so that later test
    // classes don't run with stopped time.
    std::shared_ptr<kit::Clock> realClock_;
    // Lives as long as the test object, so files stay between tests and a second file of the same
    // name overwrites the first. Qt removes the directory at the end.
    QTemporaryDir dir_;

    // Valid only in the loaded state, since std::get throws for another one. init() makes sure of
    // that state through loadHolder() before a test body runs.
    const MailSettingsLoaded &loaded() const { return std::get<MailSettingsLoaded>(cubit_->state()); }

    // Matches the path by part, so callers needn't know the account id in it. The log grows with
    // each request; tests call clearRequests() before an action so that what is found here comes
    // from that action.
    QList<localsuite::LoggedRequest> requestsTo(const QString &method, const QString &pathPart) const
    {
        QList<localsuite::LoggedRequest> out;
        for (const auto &r : suite_->requests())
            if (r.method == method && r.path.contains(pathPart))
                out << r;
        return out;
    }

    // A press and release at the widget's centre, entering through the window system's queue.
    void press(const QString &key)
    {
        // Lets pending layout and show events run first, so the widget is looked up and its centre
        // measured in its final place.
        QCoreApplication::processEvents();
        QWidget *w = window_->find(key);
        // A failed check returns from this helper alone. The failure is recorded, but the calling
        // test goes on to its next line.
        QVERIFY2(w && w->isVisibleTo(window_->window()) && w->isEnabled(), qPrintable(key));
        pressWidget(w);
    }
    // Takes the widget's own top-level window, not the panel window, so it also works for a button
    // in a separate dialog. The click goes to the window at a position, and Qt picks the widget
    // lying there, as with a real mouse.
    void pressWidget(QWidget *w)
    {
        QWidget *top = w->window();
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, w->mapTo(top, w->rect().center()));
    }
    // Keys go to the window and from there to the widget with focus, so a field must be pressed
    // before typing. Characters outside Latin-1 would turn into a zero character; the tests type
    // plain ASCII.
    void typeKeys(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(window_->window()->windowHandle(), c.toLatin1());
    }

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(dir_.filePath(name));
        // Aborts the run, because a logo test with a half-written file would fail for a reason
        // that has nothing to do with the panel.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(name));
        // The file is closed when this function returns, which flushes the bytes before the panel
        // opens the path.
        return file.fileName();
    }

    // Finds a button by its label, for dialog buttons such as Cancel that the tests reach without
    // a key. Null means that the page isn't there yet or has no such button, so the call can be
    // repeated inside QTRY_VERIFY.
    QPushButton *dialogButton(const QString &page, const QString &text)
    {
        auto *p = window_->find(page);
        if (!p)
            return nullptr;
        for (auto *b : p->findChildren<QPushButton *>())
            if (b->text() == text)
                return b;
        return nullptr;
    }

    // Waits for the load to finish and checks that it ended in the loaded state, on which loaded()
    // and the open helpers depend.
    void loadHolder()
    {
        awaitResult(cubit_->load());
        QVERIFY(std::holds_alternative<MailSettingsLoaded>(cubit_->state()));
    }

    // The reply stored on the server, then loaded by the holder the panel follows.
    AutoReplySection *openAutoReply(const AutoReplySettings &reply)
    {
        // Needs the account id from an earlier load, which init() provides. The second load makes
        // the panel start from the reply as the server returned it, not from the object passed in.
        awaitResult(repository_->updateAutoReply(loaded().accountId, reply));
        awaitResult(cubit_->load());
        return window_->host(new AutoReplySection(nullptr, cubit_.get(), loaded()));
    }

    // Replaces the signature just in a copy of the state. The server and the holder keep their own
    // value until the panel saves, so a test can open a given text without a request.
    SignatureSection *openSignature(const std::optional<QString> &stored)
    {
        MailSettingsLoaded state = loaded();
        state.signatureHtml = stored;
        auto *section = window_->host(new SignatureSection(nullptr, cubit_.get(), state));
        // Runs the event loop once, for work the new panel has queued to itself.
        QTest::qWait(0);
        return section;
    }

    // Checks for cut text at 800 and 1400 pixels. At 480 it takes a picture without checking, and
    // it leaves the window at that width, so a test that goes on with clicks may have to resize
    // it.
    void checkNoCutText(const QString &shot)
    {
        for (const int width : {800, 1400}) {
            window_->resize(width);
            // The layout follows a resize through the event loop; measuring at once could still
            // see the old width.
            QTest::qWait(20);
            const QStringList cut = window_->cutTexts();
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
            window_->shoot(shot);
        }
        window_->resize(480);
        QTest::qWait(20);
        window_->shoot(shot + QStringLiteral("-narrow"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Without animations, pages and dialogs reach their final place at once, so clicks at a
        // widget's centre don't chase a moving target.
        kit::Motion::setAnimationsEnabled(false);
        PanelWindow::applyTheme();
        // Must be read here, before the first init() installs the stopped clock.
        realClock_ = kit::Clock::current();
    }
    void init()
    {
        // The order follows the dependencies: the repository needs the server's address and the
        // holder needs the repository. The picker and clock are set before a panel exists, so
        // panels find the replacements from the start.
        suite_ = std::make_unique<LocalSuiteFixture>();
        repository_ = std::make_shared<AccountRepository>(apiClientFor(*suite_));
        cubit_ = std::make_shared<MailSettingsCubit>(repository_);
        picker_ = std::make_shared<kit::FakeFilePicker>();
        kit::FilePicker::setCurrent(picker_);
        kit::Clock::setCurrent(std::make_shared<PanelsFixedClock>());
        window_ = std::make_unique<PanelWindow>();
        loadHolder();
    }
    void cleanup()
    {
        // The window goes first, since its panels hold a plain pointer to the holder. The rest
        // follows in the reverse order of init(), with the server last.
        window_.reset();
        kit::Clock::setCurrent(realClock_);
        kit::FilePicker::setCurrent(nullptr);
        cubit_.reset();
        repository_.reset();
        suite_.reset();
    }

    // --- Automatic reply ---

    void autoReplyTurnedOnWithDatesAndSaved()
    {
        // Starts from a default reply, which is off. The date buttons are then disabled, and
        // neither the schedule hint nor the button for clearing dates is shown.
        AutoReplySection *section = openAutoReply(AutoReplySettings{});
        QVERIFY(!window_->shows(QStringLiteral("autoReplyNoScheduleHint")));
        QVERIFY(!window_->shows(QStringLiteral("autoReplyClearDatesButton")));
        QCOMPARE(window_->find<QPushButton>(QStringLiteral("autoReplyStartButton"))->text(),
                 QStringLiteral("Start (optional)"));
        QVERIFY(!window_->find(QStringLiteral("autoReplyStartButton"))->isEnabled());

        press(QStringLiteral("autoReplyToggle"));
        // enabledCopy() is the panel's working copy. It changes with the toggle, while the
        // holder's state changes when the reply is saved.
        QTRY_VERIFY(section->enabledCopy());
        QVERIFY(window_->shows(QStringLiteral("autoReplyNoScheduleHint")));

        // The click gives the field focus; without it the typed keys would end up in another
        // widget.
        press(QStringLiteral("autoReplyMessageField"));
        typeKeys(QStringLiteral("Away until Monday"));
        QCOMPARE(window_->find<QPlainTextEdit>(QStringLiteral("autoReplyMessageField"))->toPlainText(),
                 QStringLiteral("Away until Monday"));

        // Start: today, the time picker cancelled, so midnight.
        press(QStringLiteral("autoReplyStartButton"));
        QTRY_VERIFY(window_->shows(QStringLiteral("calendarDayPickerOk")));
        QCOMPARE(window_->find<QCalendarWidget>(QStringLiteral("calendarDayPickerCalendar"))->selectedDate(),
                 QDate(2026, 3, 5));
        press(QStringLiteral("calendarDayPickerOk"));
        // The time picker follows the day picker, so its Cancel button has to be awaited before it
        // can be clicked.
        QTRY_VERIFY(dialogButton(QStringLiteral("calendarTimePicker"), QStringLiteral("Cancel")));
        pressWidget(dialogButton(QStringLiteral("calendarTimePicker"), QStringLiteral("Cancel")));
        QTRY_COMPARE(window_->find<QPushButton>(QStringLiteral("autoReplyStartButton"))->text(),
                     QStringLiteral("05/03/2026 00:00"));
        // A start alone counts as a schedule: the hint goes and the clear button appears before an
        // end is chosen.
        QVERIFY(!window_->shows(QStringLiteral("autoReplyNoScheduleHint")));
        QVERIFY(window_->shows(QStringLiteral("autoReplyClearDatesButton")));

        // End: today at the time the picker opens on (the clock's 10:30).
        press(QStringLiteral("autoReplyEndButton"));
        QTRY_VERIFY(window_->shows(QStringLiteral("calendarDayPickerOk")));
        press(QStringLiteral("calendarDayPickerOk"));
        QTRY_VERIFY(window_->shows(QStringLiteral("calendarTimePickerTime")));
        press(QStringLiteral("calendarTimePickerOk"));
        QTRY_COMPARE(window_->find<QPushButton>(QStringLiteral("autoReplyEndButton"))->text(),
                     QStringLiteral("05/03/2026 10:30"));

        // Drops the PUT that openAutoReply() sent while preparing the reply, which would otherwise
        // be counted with the save.
        suite_->clearRequests();
        press(QStringLiteral("autoReplySaveButton"));
        QTRY_VERIFY(window_->noticed(QStringLiteral("Réponse automatique activée.")));
        const auto puts = requestsTo(QStringLiteral("PUT"), QStringLiteral("/auto-reply"));
        QCOMPARE(puts.size(), 1);
        const QByteArray body = puts.first().body;
        // Compares raw bytes, so the order of the keys matters as well. Midnight on 5 March in
        // Paris is 23:00 on 4 March in UTC, and the text stops after the seconds to leave the
        // ending of the time open.
        QVERIFY2(body.contains(R"("enabled":true,"message":"Away until Monday","start":"2026-03-04T23:00:00)"),
                 body.constData());
        // The end was 10:30 in Paris, one hour ahead of UTC in March, so 09:30 is sent.
        QVERIFY2(body.contains(R"("end":"2026-03-05T09:30:00)"), body.constData());
        QVERIFY(loaded().autoReply.enabled);
    }

    void autoReplyRefusedSaveIsANotice()
    {
        // The blank message is stored through the repository, which takes it as it is. The refusal
        // tested here comes from the later save through the panel.
        AutoReplySection *section = openAutoReply(
            AutoReplySettings{true, kit::OutsideText(QStringLiteral("   ")), {}, {}});
        suite_->clearRequests();
        press(QStringLiteral("autoReplySaveButton"));
        QTRY_VERIFY(!window_->notices().isEmpty());
        QVERIFY(!window_->noticed(QStringLiteral("Réponse automatique activée.")));
        // The notice must be the error text the holder carries in its state, so panel and holder
        // can't drift apart in what they report.
        QCOMPARE(window_->notices().first(), *loaded().error);
        // The save is refused before a request is made, so the reply on the server stays
        // unchanged.
        QVERIFY(requestsTo(QStringLiteral("PUT"), QStringLiteral("/auto-reply")).isEmpty());
        // The copy stays as the user left it.
        QVERIFY(section->enabledCopy());
        QCOMPARE(window_->find<QPlainTextEdit>(QStringLiteral("autoReplyMessageField"))->toPlainText(),
                 QStringLiteral("   "));
        QVERIFY(window_->find(QStringLiteral("autoReplySaveButton"))->isEnabled());
    }

    void autoReplyKeepsEditsUntilANewReply()
    {
        AutoReplySection *section = openAutoReply(
            AutoReplySettings{false, kit::OutsideText(QStringLiteral("Stored")), {}, {}});
        press(QStringLiteral("autoReplyToggle"));
        QTRY_VERIFY(section->enabledCopy());
        // Taken as a copy so that both setLoaded() calls below vary the same starting state,
        // whatever the holder does in between.
        const MailSettingsLoaded state = loaded();
        // Only `saving` changes: the copy stays, every control is disabled.
        section->setLoaded(state.copyWith({.saving = true}));
        QVERIFY(section->enabledCopy());
        for (const char *key :
             {"autoReplyToggle", "autoReplyMessageField", "autoReplyStartButton", "autoReplySaveButton"})
            QVERIFY2(!window_->find(QString::fromLatin1(key))->isEnabled(), key);
        // A new reply (another revision) resets it, the server's values winning.
        section->setLoaded(state.copyWith(
            {.autoReply = AutoReplySettings{false, kit::OutsideText(QStringLiteral("From server")), {}, {}},
             .saving = false}));
        QVERIFY(!section->enabledCopy());
        QCOMPARE(window_->find<QPlainTextEdit>(QStringLiteral("autoReplyMessageField"))->toPlainText(),
                 QStringLiteral("From server"));
    }

    void autoReplyEarlyStartOpensOnFirstDay()
    {
        // The stored start lies more than a year before the clock's day, earlier than the first
        // day the calendar offers.
        const QDateTime stored(QDate(2025, 1, 1), QTime(8, 0));
        AutoReplySection *section = openAutoReply(
            AutoReplySettings{true, kit::OutsideText(QStringLiteral("x")), stored, {}});
        QCOMPARE(window_->find<QPushButton>(QStringLiteral("autoReplyStartButton"))->text(),
                 QStringLiteral("01/01/2025 08:00"));
        press(QStringLiteral("autoReplyStartButton"));
        QTRY_VERIFY(window_->shows(QStringLiteral("calendarDayPickerCalendar")));
        // The selection is moved up to the first day on offer, one day before the clock's 5 March.
        QCOMPARE(window_->find<QCalendarWidget>(QStringLiteral("calendarDayPickerCalendar"))->selectedDate(),
                 QDate(2026, 3, 4));
        // Escape leaves the picker without a choice. The stored date must survive, even though the
        // calendar was showing another day.
        QTest::keyClick(window_->window()->windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY(!window_->shows(QStringLiteral("calendarDayPickerCalendar")));
        QCOMPARE(section->startCopy(), stored);
        // Removing the dates clears both.
        press(QStringLiteral("autoReplyClearDatesButton"));
        QTRY_VERIFY(!section->startCopy());
        QVERIFY(window_->shows(QStringLiteral("autoReplyNoScheduleHint")));
    }

    void autoReplyFitsAndShoots()
    {
        // A reply with a start but no end, so the pictures show a filled date button beside an
        // empty one.
        openAutoReply(AutoReplySettings{true,
                                        kit::OutsideText(QStringLiteral("Back on Monday.")),
                                        QDateTime(QDate(2026, 3, 6), QTime(9, 0)),
                                        {}});
        checkNoCutText(QStringLiteral("auto-reply"));
    }

    // --- Signature ---

    void signatureFormEditedAndSaved()
    {
        // With nothing stored the panel opens as a form, not as raw HTML, and the preview shows
        // its empty state.
        SignatureSection *section = openSignature(std::nullopt);
        QVERIFY(!section->rawMode());
        QVERIFY(window_->shows(QStringLiteral("signaturePreviewEmpty")));
        press(QStringLiteral("signatureName"));
        typeKeys(QStringLiteral("Anna Berg"));
        press(QStringLiteral("signatureJob"));
        typeKeys(QStringLiteral("Buyer"));
        press(QStringLiteral("signatureEmail"));
        typeKeys(QStringLiteral("anna@example.org"));
        // The button keys end in the layout's name or the accent's value, so they change along
        // with those.
        press(QStringLiteral("signatureLayout-card"));
        press(QStringLiteral("signatureAccent-#107C41"));
        QTRY_COMPARE(section->model().accentColor, QStringLiteral("#107C41"));
        QCOMPARE(section->model().fullName, QStringLiteral("Anna Berg"));
        QCOMPARE(section->model().layout, SignatureLayout::card);
        QVERIFY(!window_->shows(QStringLiteral("signaturePreviewEmpty")));
        QVERIFY(qobject_cast<SignaturePreview *>(window_->find(QStringLiteral("signaturePreview"))));

        suite_->clearRequests();
        press(QStringLiteral("signatureSaveButton"));
        QTRY_VERIFY(!window_->notices().isEmpty());
        const auto puts = requestsTo(QStringLiteral("PUT"), QStringLiteral("/signature"));
        QCOMPARE(puts.size(), 1);
        const QJsonObject sent = QJsonDocument::fromJson(puts.first().body).object();
        // The form saves the stored form with its marker, not just the visible HTML. The marker is
        // what lets parse() fill the form again at the next opening.
        QCOMPARE(sent.value(QStringLiteral("signatureHtml")).toString(), section->model().toHtml());
        // The holder takes over the saved text, and the panel is then given the new state. The
        // check below makes sure that this doesn't reset the fields.
        QCOMPARE(loaded().signatureHtml, section->model().toHtml());
        // The new loaded state kept the form.
        QCOMPARE(window_->find<QLineEdit>(QStringLiteral("signatureName"))->text(),
                 QStringLiteral("Anna Berg"));
        checkNoCutText(QStringLiteral("signature-form"));
    }

    void signatureRawEditedAndSaved()
    {
        SignatureSection *section = openSignature(std::nullopt);
        press(QStringLiteral("signatureToggleRaw"));
        QTRY_VERIFY(section->rawMode());
        auto *raw = window_->find<QPlainTextEdit>(QStringLiteral("signatureField"));
        // Switching to raw mode fills the editor with the model's stored form. For an empty model
        // that is still a marker, hence the comment start.
        QVERIFY(raw->toPlainText().startsWith(QStringLiteral("<!--")));
        press(QStringLiteral("signatureField"));
        // Selects the whole text so that the typing replaces the marker instead of being added to
        // it.
        QTest::keyClick(window_->window()->windowHandle(), Qt::Key_A, Qt::ControlModifier);
        typeKeys(QStringLiteral("<b>Anna</b>"));
        QCOMPARE(raw->toPlainText(), QStringLiteral("<b>Anna</b>"));
        // Waited for, since the preview may follow the editor with a delay.
        QTRY_VERIFY(section->rawPreview()->toPlainText().contains(QStringLiteral("Anna")));
        suite_->clearRequests();
        press(QStringLiteral("signatureSaveButton"));
        QTRY_VERIFY(!window_->notices().isEmpty());
        const auto puts = requestsTo(QStringLiteral("PUT"), QStringLiteral("/signature"));
        QCOMPARE(puts.size(), 1);
        // Raw text is sent exactly as typed, with no marker added. At a later opening such a text
        // has no model in it and leads to raw mode.
        QCOMPARE(QJsonDocument::fromJson(puts.first().body)
                     .object()
                     .value(QStringLiteral("signatureHtml"))
                     .toString(),
                 QStringLiteral("<b>Anna</b>"));
        // Back to the form: the raw edits are not read back.
        press(QStringLiteral("signatureToggleRaw"));
        QTRY_VERIFY(!section->rawMode());
        // The model is still the empty one from before the switch: "Anna" was typed in raw mode
        // and doesn't reach the form.
        QVERIFY(section->model().isEmpty());
        checkNoCutText(QStringLiteral("signature-form-empty"));
    }

    // Clearing in raw mode stays in raw mode with an empty editor and clears the stored text; a
    // form left blank saves nothing either, whatever its layout and accent.
    void signatureClearedAndBlankFormSavesNothing()
    {
        // A text without a marker can't be parsed into a model, so the panel opens in raw mode.
        SignatureSection *section = openSignature(QStringLiteral("<p>Old</p>"));
        QVERIFY(section->rawMode());
        suite_->clearRequests();
        press(QStringLiteral("signatureClearButton"));
        QTRY_VERIFY(!requestsTo(QStringLiteral("PUT"), QStringLiteral("/signature")).isEmpty());
        // The request is logged before its answer has been handled; the holder's state can be
        // judged once saving has ended.
        QTRY_VERIFY(!loaded().saving);
        QVERIFY(section->rawMode());
        QVERIFY(window_->find<QPlainTextEdit>(QStringLiteral("signatureField"))->toPlainText().isEmpty());
        const auto cleared = requestsTo(QStringLiteral("PUT"), QStringLiteral("/signature"));
        // isNull() is true for an explicit JSON null and false for a missing key, so this also
        // checks that the key is sent.
        QVERIFY(QJsonDocument::fromJson(cleared.first().body)
                    .object()
                    .value(QStringLiteral("signatureHtml"))
                    .isNull());
        QVERIFY(!loaded().signatureHtml);

        press(QStringLiteral("signatureToggleRaw"));
        QTRY_VERIFY(!section->rawMode());
        // Layout and accent aren't content by themselves. The model stays empty despite both
        // choices, so the save sends null instead of a marker with no signature in it.
        press(QStringLiteral("signatureLayout-minimal"));
        press(QStringLiteral("signatureAccent-#C4314B"));
        QTRY_COMPARE(section->model().accentColor, QStringLiteral("#C4314B"));
        suite_->clearRequests();
        press(QStringLiteral("signatureSaveButton"));
        QTRY_VERIFY(!requestsTo(QStringLiteral("PUT"), QStringLiteral("/signature")).isEmpty());
        const auto blank = requestsTo(QStringLiteral("PUT"), QStringLiteral("/signature"));
        QVERIFY(QJsonDocument::fromJson(blank.first().body)
                    .object()
                    .value(QStringLiteral("signatureHtml"))
                    .isNull());
    }

    void signaturePlainHtmlOpensRawAndPreviewsSafely()
    {
        // A real image of 4x4 pixels in a local file. Its size serves to recognise it later if the
        // preview were to load it.
        QFile canary(dir_.filePath(QStringLiteral("canary.png")));
        QVERIFY(canary.open(QIODevice::WriteOnly));
        canary.write(panelsPng(4, 4));
        canary.close();
        // One arg() call with two values replaces both at once, so a "%2" occurring in the file's
        // path wouldn't be mistaken for a placeholder.
        const QString stored = QStringLiteral("<p>Regards</p><script>document.write('x')</script>"
                                              "<img src=\"file://%1\"><img src=\"%2/remote.png\">"
                                              "<meta http-equiv=\"refresh\" content=\"0;url=%2/refresh\">")
                                   .arg(canary.fileName(), suite_->origin().toString());
        // Has to come before the panel is built, so that a fetch made while it is built would be
        // in the log too.
        suite_->clearRequests();
        SignatureSection *section = openSignature(stored);
        QVERIFY(section->rawMode());
        QCOMPARE(window_->find<QPlainTextEdit>(QStringLiteral("signatureField"))->toPlainText(), stored);
        QTRY_VERIFY(section->rawPreview()->toPlainText().contains(QStringLiteral("Regards")));
        QVERIFY(!section->rawPreview()->toPlainText().contains(QStringLiteral("document.write")));
        // Every image the preview shows is asked for as its layout is made: made here, in full.
        (void)section->rawPreview()->safeDocument()->size();
        QCoreApplication::processEvents();
        // Two views of the same rule: the document notes no requested address, and the server saw
        // no request, neither for the remote image nor for the refresh target.
        QVERIFY(section->rawPreview()->safeDocument()->requestedUrls().isEmpty());
        QVERIFY(suite_->requests().isEmpty());
        // The local file is never read: the document answers with its placeholder instead.
        const QVariant local = section->rawPreview()->loadResource(QTextDocument::ImageResource,
                                                                   QUrl::fromLocalFile(canary.fileName()));
        QVERIFY(local.value<QImage>().size() != QSize(4, 4));
        checkNoCutText(QStringLiteral("signature-raw"));
    }

    void signatureLogoChecks()
    {
        SignatureSection *section = openSignature(std::nullopt);
        // One byte over the limit: refused, sizes rounded to whole kilobytes.
        picker_->queue(writeFile(QStringLiteral("heavy.png"), QByteArray(153601, 'x')));
        // Counts finished picks, whether refused or accepted. The total goes up by one for each
        // pick, so waiting for 1, 2, 3 and 4 ties the checks to the right file.
        QSignalSpy settled(section, &SignatureSection::logoSettled);
        press(QStringLiteral("signatureLogoPick"));
        QTRY_COMPARE(settled.size(), 1);
        QVERIFY(window_->shows(QStringLiteral("signatureLogoError")));
        QCOMPARE(window_->find<QLabel>(QStringLiteral("signatureLogoError"))->text(),
                 QStringLiteral("Image too heavy (150 KB). Maximum 150 KB."));
        QVERIFY(!section->model().hasLogo());

        // A header claiming 30000 x 30000 pixels is refused before decoding.
        picker_->queue(writeFile(QStringLiteral("huge.png"), panelsClaimingPng(30000, 30000)));
        // The file is small, so it passes the weight limit and is refused for its claimed size.
        press(QStringLiteral("signatureLogoPick"));
        QTRY_COMPARE(settled.size(), 2);
        QCOMPARE(window_->find<QLabel>(QStringLiteral("signatureLogoError"))->text(),
                 QStringLiteral("Unreadable image. Choose a PNG or JPEG."));

        // A real PNG, its extension in capitals, is measured and kept; the error goes.
        picker_->queue(writeFile(QStringLiteral("LOGO.JPG"), panelsPng(64, 32)));
        press(QStringLiteral("signatureLogoPick"));
        QTRY_COMPARE(settled.size(), 3);
        QVERIFY(!window_->shows(QStringLiteral("signatureLogoError")));
        QVERIFY(section->model().logoDataUri->startsWith(QStringLiteral("data:image/jpeg;base64,")));
        QCOMPARE(section->model().logoWidth, 64);
        QCOMPARE(section->model().logoHeight, 32);
        QVERIFY(window_->shows(QStringLiteral("signatureLogoClear")));
        // Run while the logo is present, so that the button for removing it is part of the width
        // check.
        checkNoCutText(QStringLiteral("signature-logo"));
        press(QStringLiteral("signatureLogoClear"));
        QTRY_VERIFY(!section->model().hasLogo());

        // A bitmap is offered by the picker and, as it decodes, kept as image/png.
        QImage bitmap(20, 10, QImage::Format_RGB32);
        bitmap.fill(Qt::darkRed);
        QByteArray bmp;
        QBuffer bmpBuffer(&bmp);
        bmpBuffer.open(QIODevice::WriteOnly);
        QVERIFY(bitmap.save(&bmpBuffer, "BMP"));
        picker_->queue(writeFile(QStringLiteral("logo.bmp"), bmp));
        press(QStringLiteral("signatureLogoPick"));
        QTRY_COMPARE(settled.size(), 4);
        // Shows that the panel itself asks for bitmaps; the fake picker would hand over a queued
        // file regardless.
        QVERIFY(picker_->asked.last().contains(QStringLiteral("bmp")));
        QVERIFY(!window_->shows(QStringLiteral("signatureLogoError")));
        // The type differs from the extension here, unlike for the JPEG name above.
        QVERIFY(section->model().logoDataUri->startsWith(QStringLiteral("data:image/png;base64,")));
        QCOMPARE(section->model().logoWidth, 20);
        QCOMPARE(section->model().logoHeight, 10);
    }

    // Text that goes into a stored signature can hold a damaged logo URI, so decoding is tested
    // apart from the picker's checks.
    void signatureLogoDecoding_data()
    {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<bool>("decodes");
        const QString png = QString::fromLatin1(panelsPng(3, 2).toBase64());
        QTest::newRow("png") << QStringLiteral("data:image/png;base64,") + png << true;
        // "*" and "!" lie outside the base64 alphabet. The valid image in front doesn't help:
        // decoding has to refuse the whole text instead of skipping the strange characters.
        QTest::newRow("broken base64")
            << QStringLiteral("data:image/png;base64,") + png + QStringLiteral("*!") << false;
        // The comma separates the type from the data, so without it there is no data part to
        // decode.
        QTest::newRow("no comma") << QStringLiteral("data:image/png;base64") << false;
        QTest::newRow("huge claim") << QStringLiteral("data:image/png;base64,")
                                           + QString::fromLatin1(panelsClaimingPng(30000, 30000).toBase64())
                                    << false;
    }
    void signatureLogoDecoding()
    {
        QFETCH(QString, uri);
        // A new cache for each row, so an image kept from an earlier row can't answer for this
        // one.
        signature_logo::Cache cache;
        QTEST(!cache.imageOf(uri).isNull(), "decodes");
    }

    void signatureStoredLogoMeasured()
    {
        // The logo sizes are left unset, as in a stored signature that lacks them. The panel has
        // to measure the image itself.
        SignatureModel model;
        model.fullName = QStringLiteral("Anna");
        model.logoDataUri = QStringLiteral("data:image/png;base64,")
                            + QString::fromLatin1(panelsPng(40, 20).toBase64());
        model.accentColor = QStringLiteral("#0f6cbd");
        SignatureSection *section = openSignature(model.toHtml());
        // Waited for, because the size is filled in after the panel has opened.
        QTRY_COMPARE(section->model().logoWidth, 40);
        QCOMPARE(section->model().logoHeight, 20);
        // The dot of the same accent in capitals shows as selected.
        QVERIFY(window_->find(QStringLiteral("signatureAccent-#0F6CBD"))
                    ->styleSheet()
                    .contains(QStringLiteral("rgba(0,0,0,222)")));
    }

    // --- Trusted senders ---

    void trustedSendersListedAndRemoved()
    {
        // A rule with status 200 serves as a prepared answer, which lets the test choose ids that
        // the server wouldn't give out itself.
        localsuite::FaultRule list;
        list.method = QStringLiteral("GET");
        list.path = QStringLiteral("/api/v1/trusted-senders");
        list.status = 200;
        // The first id holds a slash and a blank, two characters that can't stand unescaped inside
        // one path segment.
        list.body = R"({"data":[{"id":"a/b c","kind":"DOMAIN","value":"example.org"},)"
                    R"({"id":"2","kind":"ADDRESS","value":"anna@example.org"}]})";
        const int listFault = suite_->addFault(list);
        auto *section = window_->host(new TrustedSendersSection(nullptr, repository_));
        QTRY_VERIFY(section->entries().has_value());
        QTRY_VERIFY(row_input::shows(QStringLiteral("trustedSender-a/b c"), window_->window()));
        // A domain entry is shown as a phrase around its value, an address entry as the value
        // alone.
        QCOMPARE(row_input::entry(QStringLiteral("trustedSender-a/b c"))->title,
                 QStringLiteral("Tout le domaine example.org"));
        checkNoCutText(QStringLiteral("trusted-senders"));
        // checkNoCutText() left the window 480 pixels wide; the click below needs the row at a
        // normal width again.
        window_->resize(900);
        Q_UNUSED(listFault);
        suite_->clearRequests();
        QVERIFY(row_input::click(QStringLiteral("trustedSender-a/b c"),
                                 QStringLiteral("trustedSenderRemove-a/b c"), window_->window()));
        // The row's disappearance doesn't prove that the request has gone out, so the DELETE is
        // awaited by itself on the next line.
        QTRY_VERIFY(!row_input::shows(QStringLiteral("trustedSender-a/b c"), window_->window()));
        QTRY_VERIFY(!requestsTo(QStringLiteral("DELETE"), QStringLiteral("/trusted-senders/")).isEmpty());
        // The log keeps the path as sent. The slash must arrive as %2F: unescaped, it would split
        // the id into two segments and address another resource.
        QCOMPARE(requestsTo(QStringLiteral("DELETE"), QStringLiteral("/trusted-senders/")).first().path,
                 QStringLiteral("/api/v1/trusted-senders/a%2Fb%20c"));
    }

    // A trusted sender's value comes from the server: its row shows it literally (markup as
    // typed), on one line, without the bidirectional controls that would reverse it.
    void trustedSenderShownLiterally_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        // The override U+202E makes what follows run from right to left, so "gro.elpmaxe" would
        // read as "example.org". With the control removed, the row shows the characters in their
        // true order.
        QTest::newRow("address with an override")
            << QStringLiteral("ADDRESS") << QStringLiteral("anna@\u202Egro.elpmaxe")
            << QStringLiteral("anna@gro.elpmaxe");
        // The controls sit in the middle of the name too, so removing them just at the ends
        // wouldn't be enough.
        QTest::newRow("domain with isolates and embeddings")
            << QStringLiteral("DOMAIN") << QStringLiteral("\u2067exa\u2069mple\u202A.org\u202C")
            << QStringLiteral("Tout le domaine example.org");
        QTest::newRow("markup") << QStringLiteral("ADDRESS")
                                << QStringLiteral("<b>x</b><img src=\"/dev/zero\">@example.org")
                                << QStringLiteral("<b>x</b><img src=\"/dev/zero\">@example.org");
    }
    void trustedSenderShownLiterally()
    {
        QFETCH(QString, kind);
        QFETCH(QString, value);
        QFETCH(QString, shown);
        localsuite::FaultRule list;
        list.method = QStringLiteral("GET");
        list.path = QStringLiteral("/api/v1/trusted-senders");
        list.status = 200;
        // Built with QJsonDocument because the markup value contains quotes, which would break a
        // JSON text put together by hand.
        list.body = QJsonDocument(
                        QJsonObject{{QStringLiteral("data"),
                                     QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("t1")},
                                                            {QStringLiteral("kind"), kind},
                                                            {QStringLiteral("value"), value}}}}})
                        .toJson(QJsonDocument::Compact);
        suite_->addFault(list);
        auto *section = window_->host(new TrustedSendersSection(nullptr, repository_));
        QTRY_VERIFY(section->entries().has_value());
        QTRY_VERIFY(row_input::shows(QStringLiteral("trustedSender-t1"), window_->window()));
        QCOMPARE(row_input::entry(QStringLiteral("trustedSender-t1"))->title, shown);
        // What assistive tools read is the text as shown.
        auto *shownIn = row_input::listOf(QStringLiteral("trustedSender-t1"));
        QCOMPARE(shownIn->rowModel()->index(0).data(Qt::AccessibleTextRole).toString(), shown);
    }

    void trustedSenderRemovedOffline()
    {
        // Added through the repository, so the entry exists on the server with an id chosen there;
        // the loop below looks it up by its value.
        awaitResult(
            repository_->addTrustedSender(QStringLiteral("ADDRESS"), QStringLiteral("zoe@example.org")));
        auto *section = window_->host(new TrustedSendersSection(nullptr, repository_));
        QTRY_VERIFY(section->entries().has_value() && !section->entries()->isEmpty());
        QString id;
        // Copied first, so the loop runs over a list that stays alive and unchanged.
        const QList<TrustedSender> entries = *section->entries();
        for (const TrustedSender &e : entries)
            if (e.value.rawForWire() == QLatin1String("zoe@example.org"))
                id = e.id;
        QVERIFY(!id.isEmpty());
        QTest::qWait(0);
        // Stopped after the list has loaded and before the click, so that only the removal meets a
        // dead server.
        suite_->stop();
        QVERIFY(row_input::click(QStringLiteral("trustedSender-") + id,
                                 QStringLiteral("trustedSenderRemove-") + id, window_->window()));
        QTRY_VERIFY(!row_input::shows(QStringLiteral("trustedSender-") + id, window_->window()));
        // A failed removal is reported twice: as a passing notice, and as an error in the panel
        // with a button to try again.
        QTRY_VERIFY(window_->noticed(QStringLiteral("Could not remove.")));
        QTRY_VERIFY(window_->shows(QStringLiteral("trustedSendersError")));
        QVERIFY(window_->shows(QStringLiteral("trustedSendersRetry")));
        checkNoCutText(QStringLiteral("trusted-senders-error"));
    }

    // Ten thousand entries make one list, not a widget each; the keyboard reaches a row's
    // remove button: Down to the row, Right to its button, Enter.
    void manyTrustedSendersByKeyboard()
    {
        // Ids run from t0 to t9999 in list order, so the checks can name the first, second and
        // last row.
        QJsonArray many;
        for (int i = 0; i < 10000; ++i)
            many.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("t%1").arg(i)},
                                    {QStringLiteral("kind"), QStringLiteral("ADDRESS")},
                                    {QStringLiteral("value"), QStringLiteral("person%1@example.org").arg(i)}});
        localsuite::FaultRule list;
        list.method = QStringLiteral("GET");
        list.path = QStringLiteral("/api/v1/trusted-senders");
        list.status = 200;
        list.body = QJsonDocument(QJsonObject{{QStringLiteral("data"), many}}).toJson(QJsonDocument::Compact);
        suite_->addFault(list);
        // In a scrolling panel, as the settings dialog shows it.
        auto *panel = new QScrollArea;
        // Lets the section take the width of the scroll area instead of keeping its own size.
        panel->setWidgetResizable(true);
        auto *section = new TrustedSendersSection(nullptr, repository_);
        panel->setWidget(section);
        window_->host(panel);
        QTRY_VERIFY(row_input::shows(QStringLiteral("trustedSender-t9999"), window_->window()));
        // One widget per row would give at least 10000 children. The bound of 50 leaves room for
        // the panel's fixed parts.
        QVERIFY2(section->findChildren<QWidget *>().size() < 50,
                 qPrintable(QString::number(section->findChildren<QWidget *>().size())));
        // The empty button key means a click on the row itself, which gives the list focus and
        // makes t0 the current row.
        QVERIFY(row_input::click(QStringLiteral("trustedSender-t0"), {}, window_->window()));
        QWindow *window = window_->window()->windowHandle();
        // Moves from t0 to t1, which is why t1 is the id expected in the request.
        QTest::keyClick(window, Qt::Key_Down);
        QTest::keyClick(window, Qt::Key_Right);
        // Cleared just before Enter, so a DELETE found afterwards was caused by that key and not
        // by the click or the arrows.
        suite_->clearRequests();
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(!requestsTo(QStringLiteral("DELETE"), QStringLiteral("/trusted-senders/")).isEmpty());
        QCOMPARE(requestsTo(QStringLiteral("DELETE"), QStringLiteral("/trusted-senders/")).first().path,
                 QStringLiteral("/api/v1/trusted-senders/t1"));
    }
};

RZ_TEST_CLASS(MailSettingsPanelsTest)
#include "mail_settings_panels_test.moc"
