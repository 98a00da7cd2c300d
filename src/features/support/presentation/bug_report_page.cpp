/*
 * Builds the report form and takes the typed text to the mail client or the clipboard. The
 * constructor fills in unset services, lays out the fields and finally starts the coroutine that
 * reads the version, which reaches the preview when it arrives. Send and copy take the same path:
 * validate() marks blank fields, report() joins the fields with a freshly built diagnostic if the
 * switch is on, and settled() ends the run. That signal stores the fields' text in handedOver_,
 * which holdsTypedText() compares with the current text.
 */
#include "features/support/presentation/bug_report_page.h"
#include "core/hub/desktop_hand_off.h"
#include "kit/safe_html/untrusted_text.h"

#include "core/api/build_settings.h"
#include "core/desktop/window_buttons_room.h"
#include "core/widgets/dialog_page.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/snack_bar_sink.h"
#include "core/widgets/switch_box.h"
#include "core/widgets/theme_roles.h"
#include "features/support/domain/diagnostics.h"
#include "features/support/presentation/diagnostic_preview.h"
#include "kit/icons.h"
#include "kit/launcher/clipboard.h"
#include "kit/launcher/launcher.h"
#include "kit/start_detached.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegion>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

Q_LOGGING_CATEGORY(lcBugReport, "BugReport")

QLabel *bugReportFieldError(const QString &key, QWidget *parent)
{
    QLabel *label = wrappedPlainLabel(QString(), parent);
    label->setObjectName(key);
    label->setProperty("tone", QStringLiteral("error"));
    label->hide();
    return label;
}

// A multi-line field growing from `minLines` to `maxLines` of its font.
QPlainTextEdit *bugReportArea(const QString &key, const QString &hint, int minLines, int maxLines,
                              QWidget *parent)
{
    auto *area = new QPlainTextEdit(parent);
    area->setObjectName(key);
    area->setPlaceholderText(hint);
    // Tab moves to the next field instead of typing a tab character, so the form can be crossed
    // with the keyboard.
    area->setTabChangesFocus(true);
    const int line = area->fontMetrics().lineSpacing();
    // Added to the text height in both limits. With a line spacing of 16 and a frame width of 1 it
    // is 28, so a field of 4 to 8 lines may be 92 to 156 pixels high.
    const int frame = 2 * 13 + 2 * area->frameWidth();
    area->setMinimumHeight(minLines * line + frame);
    area->setMaximumHeight(maxLines * line + frame);
    return area;
}

// Shows `text` under the field and marks the field itself; an empty text clears both, which is how
// validate() removes an earlier error.
void showFieldError(QWidget *field, QLabel *error, const QString &text)
{
    error->setText(kit::withoutBidiControls(text));
    error->setVisible(!text.isEmpty());
    field->setProperty("error", !text.isEmpty());
    // A style sheet rule that depends on a dynamic property is not evaluated again when the
    // property changes; unpolishing and polishing makes the new "error" value visible.
    field->style()->unpolish(field);
    field->style()->polish(field);
}

// Percent-encodes every byte outside the unreserved set, so a space is %20 and a "+" %2B.
QByteArray mailtoValue(const QString &text)
{
    return QUrl::toPercentEncoding(text);
}

} // namespace

BugReportPage::BugReportPage(BugReportKind kind, QWidget *parent, Services services)
    : WindowPage(parent), kind_(kind), services_(std::move(services)),
      includeDiagnostics_(kind == BugReportKind::problem)
{
    connect(this, &BugReportPage::settled, this, [this] { handedOver_ = typedText(); });
    // The defaults must be in place before the rest of the constructor: the introduction prints
    // the support address and readVersion() calls the package reader.
    if (!services_.launcher)
        services_.launcher = kit::Launcher::current();
    if (!services_.clipboard)
        services_.clipboard = kit::Clipboard::current();
    if (!services_.packageInfo)
        services_.packageInfo = &PackageInfo::read;
    if (services_.supportAddress.isEmpty())
        services_.supportAddress = BuildSettings::supportAddress();

    setObjectName(QStringLiteral("bugReportPage"));
    // A child widget does not fill its background by default; without this the window's content
    // would show through the page lying over it.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setFocusPolicy(Qt::StrongFocus);
    const AppL10n t = viewTexts(parent);
    const bool feedback = kind == BugReportKind::feedback;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QWidget(this);
    titleRow_ = new QHBoxLayout(bar);
    auto *row = titleRow_;
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(8);
    buttonsRoom_ = new WindowButtonsRoom(this, row, 8);
    auto *back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("bugReportBack"));
    back->setAutoRaise(true);
    back->setCursor(Qt::PointingHandCursor);
    back->setToolTip(t.actionClose());
    back->setIcon(kit::Icons::icon(QStringLiteral("arrow_back"), palette().color(QPalette::WindowText), 20));
    back->setIconSize(QSize(20, 20));
    back->setMinimumSize(36, 36);
    connect(back, &QToolButton::clicked, this, &BugReportPage::leave);
    row->addWidget(back);
    title_ = new QLabel(feedback ? t.bugReportTitreCommentaire() : t.bugReportTitreProbleme(), bar);
    title_->setObjectName(QStringLiteral("bugReportTitle"));
    title_->setTextFormat(Qt::PlainText);
    QFont font = title_->font();
    font.setPixelSize(20);
    font.setWeight(QFont::DemiBold);
    title_->setFont(font);
    row->addWidget(title_, 1);
    column->addWidget(bar);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("bugReportScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The body follows the viewport's width, so wrapped labels and the preview reflow and only
    // vertical scrolling is needed.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget(scroll);
    body->setAutoFillBackground(true);
    body->setBackgroundRole(QPalette::Base);
    auto *form = new QVBoxLayout(body);
    form->setContentsMargins(24, 24, 24, 24);
    form->setSpacing(8);

    QLabel *intro = wrappedPlainLabel(t.bugReportIntro(services_.supportAddress), body);
    intro->setObjectName(QStringLiteral("bugIntro"));
    intro->setForegroundRole(QPalette::PlaceholderText);
    form->addWidget(intro);
    form->addSpacing(8);

    form->addWidget(wrappedPlainLabel(t.bugReportSujet(), body));
    subject_ = new QLineEdit(body);
    subject_->setObjectName(QStringLiteral("bugSubject"));
    subject_->setPlaceholderText(t.bugReportSujetExemple());
    form->addWidget(subject_);
    subjectError_ = bugReportFieldError(QStringLiteral("bugSubjectError"), body);
    form->addWidget(subjectError_);

    form->addWidget(wrappedPlainLabel(t.bugReportDescription(), body));
    description_ = bugReportArea(QStringLiteral("bugDescription"), t.bugReportDescriptionExemple(), 4, 8,
                                 body);
    form->addWidget(description_);
    descriptionError_ = bugReportFieldError(QStringLiteral("bugDescriptionError"), body);
    form->addWidget(descriptionError_);
    // The keyboard's next-field action of the subject line.
    connect(subject_, &QLineEdit::returnPressed, description_,
            [this] { description_->setFocus(Qt::TabFocusReason); });

    // For feedback steps_ stays null, so each later use of it has to test the pointer, as
    // report(), holdsTypedText() and typedText() do.
    if (!feedback) {
        form->addWidget(wrappedPlainLabel(t.bugReportEtapes(), body));
        steps_ = bugReportArea(QStringLiteral("bugSteps"), t.bugReportEtapesExemple(), 3, 6, body);
        form->addWidget(steps_);
    }

    auto *card = new QFrame(body);
    card->setProperty("role", QStringLiteral("card"));
    auto *cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(16, 12, 16, 12);
    auto *cardTexts = new QVBoxLayout;
    cardTexts->setSpacing(2);
    cardTexts->addWidget(wrappedPlainLabel(t.bugReportJoindreDiagnostic(), card));
    QLabel *detail = wrappedPlainLabel(t.bugReportJoindreDiagnosticDetail(), card);
    detail->setForegroundRole(QPalette::PlaceholderText);
    cardTexts->addWidget(detail);
    cardRow->addLayout(cardTexts, 1);
    diagToggle_ = new SwitchBox(card);
    diagToggle_->setObjectName(QStringLiteral("bugDiagToggle"));
    diagToggle_->setAccessibleName(t.bugReportJoindreDiagnostic());
    // Set before the connection below is made: the handler calls refreshPreview(), which needs
    // preview_, and that is still null at this point.
    diagToggle_->setChecked(includeDiagnostics_);
    connect(diagToggle_, &SwitchBox::toggled, this, [this](bool on) {
        includeDiagnostics_ = on;
        refreshPreview();
    });
    cardRow->addWidget(diagToggle_, 0, Qt::AlignVCenter);
    form->addSpacing(8);
    form->addWidget(card);

    preview_ = new DiagnosticPreview(body);
    preview_->setObjectName(QStringLiteral("bugDiagPreview"));
    form->addWidget(preview_);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    QPushButton *send = appDialogButton(t.bugReportEnvoyerEmail(), QStringLiteral("filled"), body,
                                        QStringLiteral("bugSend"));
    send->setIcon(kit::Icons::icon(QStringLiteral("mail"), ThemeRoles::of(palette()).onPrimary, 18));
    QPushButton *copy = appDialogButton(t.bugReportCopier(), QStringLiteral("outlined"), body,
                                        QStringLiteral("bugCopy"));
    copy->setIcon(kit::Icons::icon(QStringLiteral("content_copy"), ThemeRoles::of(palette()).primary, 18));
    // Sending is a coroutine, so the click starts it detached and returns at once; copying
    // finishes within the click and is connected directly.
    connect(send, &QPushButton::clicked, this, [this] { kit::startDetached(sendByEmail(), lcBugReport()); });
    connect(copy, &QPushButton::clicked, this, &BugReportPage::copyReport);
    buttons->addWidget(send);
    buttons->addWidget(copy);
    buttons->addStretch(1);
    form->addSpacing(8);
    form->addLayout(buttons);
    form->addStretch(1);

    scroll->setWidget(body);
    column->addWidget(scroll, 1);
    setTabOrder(subject_, description_);
    refreshPreview();
    // Started last, because a reader that answers without waiting leads straight to
    // refreshPreview(), which needs the preview built above.
    kit::startDetached(readVersion(), lcBugReport());
}

BugReportPage *BugReportPage::open(QWidget *context, BugReportKind kind, Services services)
{
    // The parent is the top-level window rather than `context`, so the page can cover all of it
    // even when opened from a small widget.
    auto *page = new BugReportPage(kind, context->window(), std::move(services));
    cover(page);
    page->leaveWindowButtons();
    page->subject_->setFocus(Qt::OtherFocusReason);
    return page;
}

// Each part ends with a line feed, so one more before the next part gives the blank line between
// them. Subject " Crash " and description "Boom", without steps or diagnostic, give "Sujet :
// Crash", an empty line, "Description :" and "Boom".
QString BugReportPage::composeReport(const QString &subject, const QString &description, const QString &steps,
                                     const std::optional<QString> &diagnostic)
{
    const QChar nl(QLatin1Char('\n'));
    QString text = QStringLiteral("Sujet : ") + subject.trimmed() + nl;
    text += nl;
    text += QStringLiteral("Description :") + nl;
    text += description.trimmed() + nl;
    // Steps made only of white space are left out together with their heading; this also covers
    // the feedback form, where report() passes an empty text.
    if (!steps.trimmed().isEmpty()) {
        text += nl;
        text += QStringLiteral("Étapes pour reproduire :") + nl;
        text += steps.trimmed() + nl;
    }
    if (diagnostic) {
        text += nl;
        text += *diagnostic;
    }
    return text;
}

QUrl BugReportPage::mailtoLink(BugReportKind kind, const QString &address, const QString &subject,
                               const QString &report)
{
    const QString prefix = kind == BugReportKind::feedback
                               ? QStringLiteral("[RezadAzed desktop] Commentaire : ")
                               : QStringLiteral("[RezadAzed desktop] ");
    // The values are encoded one by one, so a "&", "=" or "?" typed by the user cannot end a value
    // or begin another field; only the address keeps its "@". For a problem with the subject "A+B
    // c", the subject value is "%5BRezadAzed%20desktop%5D%20A%2BB%20c", and a line feed in the
    // report becomes %0A.
    const QByteArray encoded = "mailto:" + QUrl::toPercentEncoding(address, "@") + "?subject="
                               + mailtoValue(prefix + subject.trimmed()) + "&body=" + mailtoValue(report);
    // The text is already encoded, so it is parsed as such; strict mode does not try to repair it,
    // which could alter a percent sequence.
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

bool BugReportPage::validate()
{
    const AppL10n t = viewTexts(this);
    // Both fields are judged before anything is returned, so that two blank fields show their
    // errors together. White space alone counts as blank.
    const bool subjectOk = !subject_->text().trimmed().isEmpty();
    const bool descriptionOk = !description_->toPlainText().trimmed().isEmpty();
    showFieldError(subject_, subjectError_, subjectOk ? QString() : t.bugReportSujetObligatoire());
    showFieldError(description_, descriptionError_,
                   descriptionOk ? QString() : t.bugReportDescriptionObligatoire());
    return subjectOk && descriptionOk;
}

// Builds the text anew at each call. The diagnostic therefore carries the time of this send or
// copy, which can be later than the time last painted in the preview.
QString BugReportPage::report() const
{
    std::optional<QString> diagnostic;
    if (includeDiagnostics_)
        diagnostic = construireDiagnostic(version_);
    return composeReport(subject_->text(), description_->toPlainText(),
                         steps_ ? steps_->toPlainText() : QString(), diagnostic);
}

void BugReportPage::refreshPreview()
{
    // The version is passed on even while the preview is hidden, so switching the diagnostic on
    // later shows the right one.
    preview_->setVisible(includeDiagnostics_);
    preview_->setVersion(version_);
}

bool BugReportPage::holdsTypedText() const
{
    // Fields holding only white space count as empty, whatever was handed over before. Otherwise
    // the untrimmed texts are compared, so any edit after a send or copy, even an added space,
    // makes this true again.
    const bool typed = !subject_->text().trimmed().isEmpty()
                       || !description_->toPlainText().trimmed().isEmpty()
                       || (steps_ && !steps_->toPlainText().trimmed().isEmpty());
    // Sent by mail or copied as it stands: leaving loses nothing.
    return typed && typedText() != handedOver_;
}

QString BugReportPage::typedText() const
{
    // The null characters keep the field boundaries: subject "ab" with an empty description
    // differs from subject "a" with description "b", so moving text between fields counts as a
    // change.
    return subject_->text() + QChar(0) + description_->toPlainText() + QChar(0)
           + (steps_ ? steps_->toPlainText() : QString());
}

QString BugReportPage::shownDiagnostic() const
{
    // isVisible() also requires the page and its window to be shown, so the result is empty before
    // that even with the switch on.
    return preview_->isVisible() ? preview_->shownText() : QString();
}

void BugReportPage::leaveWindowButtons()
{
    buttonsRoom_->update();
}

QCoro::Task<> BugReportPage::readVersion()
{
    // The page can be closed and deleted while the reader is awaited; the guarded pointer then
    // becomes null and no member may be touched.
    QPointer<BugReportPage> self(this);
    // Copied into the coroutine's frame, because services_ is destroyed with the page while the
    // reader may still be running.
    PackageInfoReader reader = services_.packageInfo;
    try {
        const PackageInfo info = co_await reader();
        if (!self)
            co_return;
        // Version "1.4.0" with build number "27" gives "1.4.0+27", the form collecterDiagnostic()
        // also uses.
        version_ = info.version + QLatin1Char('+') + info.buildNumber;
        refreshPreview();
    } catch (...) {
        // The preview keeps "(indisponible)".
    }
}

QCoro::Task<> BugReportPage::sendByEmail()
{
    if (!validate())
        co_return;
    // The link is complete before the wait below, so typing while the mail client opens does not
    // change what it receives.
    const QUrl link = mailtoLink(kind_, services_.supportAddress, subject_->text(), report());
    QPointer<BugReportPage> self(this);
    const QString failed = viewTexts(this).bugReportAucunClient(services_.supportAddress);
    co_await DesktopHandOff::openUrl(this, services_.launcher, link, kit::LaunchMode::platformDefault, failed);
    // The page may have been deleted during the hand-off, and emitting a signal on it would then
    // be invalid.
    if (!self)
        co_return;
    Q_EMIT settled();
}

void BugReportPage::copyReport()
{
    if (!validate())
        return;
    services_.clipboard->setText(report());
    SnackBarSink::of(this).show(viewTexts(this).bugReportCopie());
    Q_EMIT settled();
}
