/*
 * Runs the editor of one mail: build creates the widgets, start completes the set-up one
 * event-loop turn later, and user actions run as detached coroutines that hand the fields to the
 * cubit. The cubit answers through its state, which onState turns into notices, a new saved
 * baseline or the end of the window. Fingerprints of the content decide whether there is anything
 * to save or ask about. The window can close or be deleted during a wait, so code that goes on
 * afterwards checks a guarded pointer or finished_ first, and finish ends the window once.
 */
#include "features/messages/presentation/compose/compose_window.h"
#include "kit/safe_html/outside_text_field.h"
#include "kit/safe_html/untrusted_text.h"

#include "core/error/app_error.h"
#include "core/widgets/provided.h"
#include "core/widgets/theme_follower.h"
#include "core/widgets/theme_roles.h"
#include "features/account/data/account_repository.h"
#include "features/messages/application/compose_session.h"
#include "features/messages/presentation/compose/compose_link.h"
#include "features/messages/presentation/compose/compose_texts.h"
#include "features/messages/presentation/compose/recipient_field.h"
#include "kit/blank_text.h"
#include "kit/exception_text.h"
#include "kit/icons.h"
#include "kit/injected_clock.h"
#include "kit/richtext/editor/rich_text_edit.h"
#include "kit/richtext/html_to_delta.h"
#include "kit/richtext/inline_image.h"
#include "kit/richtext/mail_html.h"
#include "kit/server_writes.h"
#include "kit/start_detached.h"
#include "l10n/l10n.h"

#include <QComboBox>
#include <QCoroTimer>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>

namespace {
Q_LOGGING_CATEGORY(lcComposeWindow, "RezadAzedComposeWindow")

using kit::richtext::RichDocument;

QFrame *separator(QWidget *parent)
{
    auto *line = new QFrame(parent);
    // One pixel of filled background in a palette role, so the line takes its colour from the
    // palette instead of a fixed value.
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    line->setBackgroundRole(QPalette::Midlight);
    return line;
}

QToolButton *iconButton(const QString &key, const QString &icon, const QString &tooltip, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(key);
    b->setAutoRaise(true);
    b->setToolTip(tooltip);
    // The icon is drawn in a theme colour, so it is set inside the theme callback; an icon set
    // once would keep the colour of the theme it was made in.
    followTheme(b, [b, icon](const ThemeRoles &roles) {
        b->setIcon(kit::Icons::icon(icon, roles.onSurface, 18));
    });
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// `oversizedImages` counts the pictures of a reopened draft or quoted message left out for size.
RichDocument initialDocument(const std::optional<ComposePrefill> &prefill, int *oversizedImages)
{
    if (!prefill)
        return RichDocument();
    // HTML wins over the plain body when both are given. Blank HTML is ignored, so that the plain
    // text is still used and the mail does not open empty.
    if (prefill->bodyHtml && !kit::isBlank(*prefill->bodyHtml))
        return kit::richtext::htmlToQuillDocument(*prefill->bodyHtml, oversizedImages);
    if (prefill->body.isEmpty())
        return RichDocument();
    return RichDocument(kit::richtext::Delta().insert(prefill->body));
}

} // namespace

// options_ must be declared before clock_ and senderId_ in the class, because their initialisers
// read it. The cubit is connected only after build, so onState finds its widgets in place. The
// autosave timer is set up here but started at the end of start.
ComposeWindow::ComposeWindow(ComposeWindowOptions options, std::unique_ptr<ComposeCubit> cubit,
                             QWidget *parent)
    : QWidget(parent), options_(std::move(options)), cubit_(std::move(cubit)),
      clock_(kit::injectedOrCurrent(options_.clock)), senderId_(options_.accountId)
{
    setObjectName(QStringLiteral("composeWindow"));
    if (options_.prefill) {
        to_.setValue(options_.prefill->to);
        cc_.setValue(options_.prefill->cc);
        bcc_.setValue(options_.prefill->bcc);
        importance_ = options_.prefill->importance;
        // A prefilled Cc or Bcc opens the extra row at once, so that no recipient is hidden from
        // the user.
        showCcBcc_ = !kit::isBlank(options_.prefill->cc) || !kit::isBlank(options_.prefill->bcc);
    }
    // The caret starts in the body when the recipients are already known (an existing draft or a
    // filled To), otherwise in the To field.
    focusBody_ = options_.isExistingDraft || (options_.prefill && !kit::isBlank(options_.prefill->to));
    build();
    connect(cubit_.get(), &kit::CubitBase::changed, this, &ComposeWindow::onState);
    autosaveTimer_ = new QTimer(this);
    autosaveTimer_->setInterval(autosavePeriod());
    connect(autosaveTimer_, &QTimer::timeout, this, &ComposeWindow::autosaveTick);
    kit::startDetached(start(), lcComposeWindow());
}

ComposeWindow::~ComposeWindow()
{
    // Set before the clean-up, since closing the cubit or unwiring the session may call back into
    // this object; onState and the session hooks return as soon as they see it.
    finished_ = true;
    unwireSession();
    if (cubit_)
        cubit_->close();
}

AppL10n ComposeWindow::texts() const
{
    // Uses the catalogue provided by a surrounding widget, so the texts follow the language chosen
    // there, and falls back to a default one when the window stands alone.
    if (const L10n *l10n = provided<L10n>(this))
        return l10n->current();
    return L10n().current();
}

void ComposeWindow::build()
{
    const AppL10n t = texts();
    auto *outer = new QVBoxLayout(this);
    const int margin = 20;
    outer->setContentsMargins(margin, margin, margin, margin);
    outer->setSpacing(0);
    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("composeContent"));
    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(content, 1);
    if (isInline()) {
        // Up to 980 px from the left edge, however wide the window.
        content->setMaximumWidth(980);
        line->addStretch(0);
    }
    outer->addLayout(line, 1);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    heading_ = new QLabel(options_.isExistingDraft ? t.editDraft() : t.composeNew(), content);
    heading_->setObjectName(QStringLiteral("composeHeading"));
    heading_->setTextFormat(Qt::PlainText);
    heading_->setAccessibleName(heading_->text());
    heading_->hide(); // for assistive technology only
    column->addWidget(heading_);

    buildCommandRow(column);
    column->addWidget(separator(content));

    externalWarning_ = new QLabel(t.composeExternalWarning(), content);
    externalWarning_->setObjectName(QStringLiteral("externalDeliveryWarning"));
    externalWarning_->setTextFormat(Qt::PlainText);
    externalWarning_->setWordWrap(true);
    externalWarning_->setAutoFillBackground(true);
    externalWarning_->setContentsMargins(8, 6, 8, 6);
    {
        QPalette pal = externalWarning_->palette();
        const ThemeRoles roles = ThemeRoles::of(pal);
        pal.setColor(QPalette::Window, roles.surfaceContainerHighest);
        pal.setColor(QPalette::WindowText, roles.error);
        externalWarning_->setPalette(pal);
    }
    column->addWidget(externalWarning_);

    fromRow_ = new QWidget(content);
    fromRow_->setObjectName(QStringLiteral("composeFromRow"));
    auto *fromLine = new QHBoxLayout(fromRow_);
    fromLine->setContentsMargins(0, 0, 0, 0);
    fromLabel_ = new QPushButton(t.columnFrom(), fromRow_);
    auto *fromLabel = fromLabel_;
    fromLabel->setEnabled(false);
    fromLabel->setFlat(true);
    fromLine->addWidget(fromLabel);
    from_ = new QComboBox(fromRow_);
    from_->setObjectName(QStringLiteral("composeFromSelector"));
    fromLine->addWidget(from_, 1);
    // activated fires only for a choice made by the user. The setCurrentIndex calls in
    // rebuildFromRow and in a refused change therefore do not come back here as a new change of
    // sender.
    connect(from_, &QComboBox::activated, this, &ComposeWindow::changeSenderTo);
    fromRow_->hide();
    column->addWidget(fromRow_);

    const auto suggestions = [this](QString query) { return cubit_->suggestRecipients(std::move(query)); };
    const auto searchPeople = [this] {
        if (options_.prompts.searchPeople)
            options_.prompts.searchPeople(this);
    };
    auto *toLine = new QHBoxLayout;
    toLine->setContentsMargins(0, 0, 0, 0);
    RecipientFieldOptions toOptions;
    toOptions.controller = &to_;
    toOptions.label = t.composeTo();
    toOptions.hint = t.composeToHint();
    toOptions.loadSuggestions = suggestions;
    toOptions.onSearchPeople = searchPeople;
    toOptions.autofocus = !focusBody_;
    toOptions.fieldKey = QStringLiteral("composeToField");
    toField_ = new RecipientField(toOptions, content);
    toLine->addWidget(toField_, 1);
    showCcBccButton_ = new QPushButton(t.composeBcc(), content);
    showCcBccButton_->setObjectName(QStringLiteral("composeShowCcBccButton"));
    showCcBccButton_->setFlat(true);
    showCcBccButton_->setCursor(Qt::PointingHandCursor);
    // The button only opens the row. refresh hides it once the row is shown, and the test keeps a
    // late click from closing the row again.
    connect(showCcBccButton_, &QPushButton::clicked, this, [this] {
        if (!showCcBcc_)
            toggleCcBcc();
    });
    // A compact button level with the row's label button: as high as that one line, not as
    // a full-size button, which would push the Cc row down.
    showCcBccButton_->setProperty("density", QStringLiteral("compact"));
    showCcBccButton_->setFixedHeight(RecipientField::kLabelHeight);
    auto *bccColumn = new QVBoxLayout;
    bccColumn->setContentsMargins(0, RecipientField::kLineMargin, 0, 0);
    bccColumn->addWidget(showCcBccButton_);
    bccColumn->addStretch(1);
    toLine->addLayout(bccColumn);
    // The address rows carry their own space above and below; nothing more stands between them.
    auto *addresses = new QVBoxLayout;
    addresses->setContentsMargins(0, 0, 0, 0);
    addresses->setSpacing(0);
    addresses->addLayout(toLine);
    column->addLayout(addresses);

    RecipientFieldOptions ccOptions;
    ccOptions.controller = &cc_;
    ccOptions.label = t.composeCc();
    ccOptions.loadSuggestions = suggestions;
    ccOptions.onSearchPeople = searchPeople;
    ccOptions.fieldKey = QStringLiteral("composeCcField");
    ccField_ = new RecipientField(ccOptions, content);
    addresses->addWidget(ccField_);
    // The copy shares the suggestions and the people search with Cc. The controller has to be
    // replaced, or both fields would edit cc_.
    RecipientFieldOptions bccOptions = ccOptions;
    bccOptions.controller = &bcc_;
    bccOptions.label = t.composeBcc();
    bccOptions.fieldKey = QStringLiteral("composeBccField");
    bccField_ = new RecipientField(bccOptions, content);
    addresses->addWidget(bccField_);
    column->addWidget(separator(content));

    auto *subjectLine = new QHBoxLayout;
    subjectLine->setContentsMargins(0, 0, 0, 0);
    subjectLabel_ = new QLabel(t.fieldSubject(), content);
    auto *subjectLabel = subjectLabel_;
    subjectLabel->setTextFormat(Qt::PlainText);
    subjectLabel->setFixedWidth(46);
    subjectLine->addWidget(subjectLabel);
    subject_ = new QLineEdit(options_.prefill ? options_.prefill->subject : QString(), content);
    // A stored subject replaces the plain one put in just above. It is read back through
    // kit::textToSave, never with text(), wherever the subject is saved or compared.
    if (options_.prefill && options_.prefill->storedSubject)
        kit::showStoredText(subject_, *options_.prefill->storedSubject);
    subject_->setObjectName(QStringLiteral("composeSubjectField"));
    subject_->setPlaceholderText(t.composeSubjectHint());
    subject_->setFrame(false);
    {
        QFont f = subject_->font();
        f.setPointSize(14);
        f.setWeight(QFont::DemiBold);
        subject_->setFont(f);
    }
    subjectLine->addWidget(subject_, 1);
    savedAt_ = new QLabel(content);
    savedAt_->setObjectName(QStringLiteral("composeSavedAt"));
    savedAt_->setTextFormat(Qt::PlainText);
    savedAt_->setForegroundRole(QPalette::PlaceholderText);
    savedAt_->hide();
    subjectLine->addWidget(savedAt_);
    column->addLayout(subjectLine);
    column->addWidget(separator(content));

    body_ = new kit::richtext::RichTextEdit(compose::editorTexts(t), content);
    body_->setObjectName(QStringLiteral("composeBody"));
    body_->setPlaceholderText(t.composeMessageLabel());
    body_->setFrameShape(QFrame::NoFrame);
    int oversizedImages = 0;
    body_->setRichDocument(initialDocument(options_.prefill, &oversizedImages));
    if (options_.prefill && options_.prefill->storedBody && !options_.prefill->bodyHtml) {
        // The order matters: bodyText takes its plain path only while storedBody_ is unset. Taken
        // after the next line, the shown text would already have gone through textToSave with an
        // empty shownBody_.
        shownBody_ = bodyText();
        storedBody_ = options_.prefill->storedBody;
    }
    // Each change of the document moves or clears the signature's range, which is what lets
    // bodyHtml replace exactly that text. The connection is made after the initial document is
    // set, when there is no signature yet to follow.
    connect(body_, &kit::richtext::RichTextEdit::richDocumentChanged, this,
            [this](const kit::richtext::Delta &change) { signatureRange_.apply(change); });
    connect(body_, &kit::richtext::RichTextEdit::inlineImageRefused, this,
            [this](const QString &text) { notify(text); });
    if (oversizedImages > 0) // once the window is shown with its notice host
        QTimer::singleShot(0, this, [this] { notify(kit::richtext::inlineImageTooHeavyText()); });
    column->addWidget(body_, 1);

    attachments_ = new QWidget(content);
    attachments_->setObjectName(QStringLiteral("composeAttachments"));
    attachmentsRow_ = new QHBoxLayout(attachments_);
    attachmentsRow_->setContentsMargins(0, 0, 0, 0);
    attachmentsRow_->setSpacing(6);
    attachments_->hide();
    column->addWidget(attachments_);

    failure_ = new QLabel(content);
    failure_->setObjectName(QStringLiteral("composeFailureText"));
    failure_->setTextFormat(Qt::PlainText);
    failure_->setWordWrap(true);
    {
        QPalette pal = failure_->palette();
        pal.setColor(QPalette::WindowText, ThemeRoles::of(pal).error);
        failure_->setPalette(pal);
    }
    failure_->hide();
    column->addWidget(failure_);

    undoBand_ = new QWidget(content);
    undoBand_->setObjectName(QStringLiteral("undoSendBanner"));
    undoBand_->setAutoFillBackground(true);
    undoBand_->setBackgroundRole(QPalette::AlternateBase);
    auto *undoLine = new QHBoxLayout(undoBand_);
    undoLine->setContentsMargins(8, 4, 8, 4);
    auto *sendingLabel = new QLabel(t.composeSending(), undoBand_);
    sendingLabel->setTextFormat(Qt::PlainText);
    undoLine->addWidget(sendingLabel, 1);
    undo_ = new QPushButton(t.composeUndoSend(), undoBand_);
    undo_->setObjectName(QStringLiteral("undoSendButton"));
    connect(undo_, &QPushButton::clicked, this, [this] { cubit_->undoSend(); });
    undoLine->addWidget(undo_);
    undoBand_->hide();
    column->addWidget(undoBand_);

    // Comes after body_ is created, because the format buttons use it as their focus proxy. An
    // inline window has no toolbar of its own: wireSession gives its editor and actions to the
    // session instead.
    if (!isInline())
        buildDialogToolbar(column);

    // An inline window copies its subject into the session as it is typed. wireSession sends the
    // initial value, since the text set during construction came before this connection.
    connect(subject_, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (isInline() && options_.session && !options_.session->isClosed())
            options_.session->subject().setValue(text);
    });
    // Control+Enter sends from anywhere in the window, the body included.
    for (const QKeySequence &keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter),
          QKeySequence(Qt::META | Qt::Key_Return), QKeySequence(Qt::META | Qt::Key_Enter)}) {
        auto *shortcut = new QShortcut(keys, this);
        // The main Return key and the keypad's Enter are different keys in Qt, hence the four
        // sequences. This context makes them work while any child of the window has the focus.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (!sending())
                kit::startDetached(submit(), lcComposeWindow());
        });
    }
    addFormattingKeys();
    if (focusBody_)
        QTimer::singleShot(0, body_, [body = body_] { body->setFocus(); });
    // Last, because it reads the widgets made above to set what is enabled and visible.
    refresh();
}

// Binds the platform's usual keys for bold, italic and underline. They belong to the body alone
// and work only while it has the focus, unlike the send keys. The attribute names must be those
// toggleInlineFormat compares with.
void ComposeWindow::addFormattingKeys()
{
    const std::pair<QKeySequence::StandardKey, const char *> keys[] = {{QKeySequence::Bold, "bold"},
                                                                       {QKeySequence::Italic, "italic"},
                                                                       {QKeySequence::Underline,
                                                                        "underline"}};
    for (const auto &[key, attribute] : keys) {
        auto *shortcut = new QShortcut(QKeySequence(key), body_);
        shortcut->setContext(Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this,
                [this, name = QString::fromLatin1(attribute)] { toggleInlineFormat(name); });
    }
}

void ComposeWindow::toggleInlineFormat(const QString &name)
{
    if (finished_)
        return;
    // The format at the caret decides the direction. With bold text (weight 700 or more) "bold" is
    // on, so a null value is sent to take the attribute away; otherwise true is sent to set it. A
    // name not listed here would read as off and could never be switched off.
    const bool on = (name == QLatin1String("bold") && body_->fontWeight() >= QFont::Bold)
                    || (name == QLatin1String("italic") && body_->fontItalic())
                    || (name == QLatin1String("underline") && body_->fontUnderline())
                    || (name == QLatin1String("strike") && body_->currentCharFormat().fontStrikeOut());
    body_->formatSelection(name, on ? QJsonValue() : QJsonValue(true));
}

// Asks the cubit whether the mail may go from another account and follows its answer. A refusal
// leaves senderId_ as it was and puts the selector back, so the two agree again after either
// outcome.
void ComposeWindow::changeSenderTo(int index)
{
    const QString id = from_->itemData(index).toString();
    if (id.isEmpty() || id == senderId_)
        return;
    const AppL10n t = texts();
    // An upload in flight goes to the current sender's draft, as the listed files do.
    const ComposeSenderChange answer = attaching_ ? ComposeSenderChange::keptAttachments
                                                  : cubit_->changeSender(id);
    switch (answer) {
    case ComposeSenderChange::changed:
        // Set before swapSignature starts, because loadSignature reads senderId_ and swapSignature
        // compares it again after its wait.
        senderId_ = id;
        refresh();
        // The new sender's signature takes the old one's place in the body.
        kit::startDetached(swapSignature(id), lcComposeWindow());
        return;
    case ComposeSenderChange::unchanged:
        // The new account is taken over, but without the signature swap of the case above.
        senderId_ = id;
        refresh();
        return;
    case ComposeSenderChange::keptAttachments:
        notify(t.composeSenderKeepsAttachments());
        break;
    case ComposeSenderChange::busy:
        notify(t.composeSenderWhileSending());
        break;
    }
    // Refused: the selector shows the account the mail still goes from.
    from_->setCurrentIndex(from_->findData(senderId_));
}

// Builds the row with send, send options, save, cancel and close. Cancel and close both run
// closeWindow, so neither can drop unsaved content without the question.
void ComposeWindow::buildCommandRow(QVBoxLayout *column)
{
    const AppL10n t = texts();
    QWidget *content = column->parentWidget();
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    send_ = new QPushButton(t.actionSend(), content);
    send_->setObjectName(QStringLiteral("composeSendButton"));
    send_->setProperty("variant", QStringLiteral("filled"));
    setThemedIcon(send_, QStringLiteral("send"), 16, QPalette::ButtonText);
    send_->setCursor(Qt::PointingHandCursor);
    connect(send_, &QPushButton::clicked, this, [this] { kit::startDetached(submit(), lcComposeWindow()); });
    row->addWidget(send_);
    sendOptions_ = new QToolButton(content);
    sendOptions_->setObjectName(QStringLiteral("composeSendOptions"));
    sendOptions_->setToolTip(t.composeSendOptions());
    sendOptions_->setArrowType(Qt::DownArrow);
    sendOptions_->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(sendOptions_);
    QAction *later = menu->addAction(t.composeSendLater());
    // relabel finds the entry by this object name when the language changes.
    later->setObjectName(QStringLiteral("composeSendLaterItem"));
    later->setData(QStringLiteral("later"));
    connect(later, &QAction::triggered, this,
            [this] { kit::startDetached(scheduleSend(), lcComposeWindow()); });
    sendOptions_->setMenu(menu);
    row->addWidget(sendOptions_);
    row->addStretch(1);
    save_ = iconButton(QStringLiteral("composeSaveDraftButton"), QStringLiteral("save"), t.composeSaveDraft(),
                       content);
    connect(save_, &QToolButton::clicked, this,
            [this] { kit::startDetached(saveDraft(false), lcComposeWindow()); });
    row->addWidget(save_);
    cancel_ = iconButton(QStringLiteral("composeCancelButton"), QStringLiteral("delete"), t.actionCancel(),
                         content);
    connect(cancel_, &QToolButton::clicked, this,
            [this] { kit::startDetached(closeWindow(), lcComposeWindow()); });
    row->addWidget(cancel_);
    // Only an inline window can be minimised. relabel tests minimize_ for null for that reason.
    if (isInline()) {
        minimize_ = iconButton(QStringLiteral("composeMinimizeButton"), QStringLiteral("remove"),
                               t.actionReduce(), content);
        connect(minimize_, &QToolButton::clicked, this, [this] {
            if (options_.onMinimize)
                options_.onMinimize();
        });
        row->addWidget(minimize_);
    }
    close_ = iconButton(QStringLiteral("composeCloseButton"), QStringLiteral("close"), t.actionClose(),
                        content);
    connect(close_, &QToolButton::clicked, this,
            [this] { kit::startDetached(closeWindow(), lcComposeWindow()); });
    row->addWidget(close_);
    column->addLayout(row);
}

// Called only for a window shown as a dialog. attach_ and importanceMenu_ are created here and
// nowhere else, which is why refresh tests both before it uses them.
void ComposeWindow::buildDialogToolbar(QVBoxLayout *column)
{
    const AppL10n t = texts();
    QWidget *content = column->parentWidget();
    toolbar_ = new QWidget(content);
    toolbar_->setObjectName(QStringLiteral("composeToolbar"));
    auto *row = new QHBoxLayout(toolbar_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    const auto inlineFormat = [this](const QString &name) {
        return [this, name] { toggleInlineFormat(name); };
    };
    const struct {
        const char *key;
        const char *icon;
        const char *attribute;
    } formats[] = {{"composeBoldButton", "format_bold", "bold"},
                   {"composeItalicButton", "format_italic", "italic"},
                   {"composeUnderlineButton", "format_underlined", "underline"},
                   {"composeStrikeButton", "format_strikethrough", "strike"}};
    for (const auto &f : formats) {
        auto *b = iconButton(QString::fromLatin1(f.key), QString::fromLatin1(f.icon), QString(), toolbar_);
        // The caret stays in the body: the button takes the press's focus and hands it on.
        b->setFocusPolicy(Qt::ClickFocus);
        // Clicking a format button must not move the focus away from the text, or the selection to
        // be formatted would no longer be the active one.
        b->setFocusProxy(body_);
        connect(b, &QToolButton::clicked, this, inlineFormat(QString::fromLatin1(f.attribute)));
        row->addWidget(b);
    }
    auto *bullets = iconButton(QStringLiteral("composeBulletsButton"), QStringLiteral("format_list_bulleted"),
                               QString(), toolbar_);
    connect(bullets, &QToolButton::clicked, this,
            [this] { body_->formatLines(QStringLiteral("list"), QStringLiteral("bullet")); });
    row->addWidget(bullets);
    auto *numbers = iconButton(QStringLiteral("composeNumbersButton"), QStringLiteral("format_list_numbered"),
                               QString(), toolbar_);
    connect(numbers, &QToolButton::clicked, this,
            [this] { body_->formatLines(QStringLiteral("list"), QStringLiteral("ordered")); });
    row->addWidget(numbers);
    auto *link = iconButton(QStringLiteral("composeLinkButton"), QStringLiteral("link"), t.linkEditTitle(),
                            toolbar_);
    connect(link, &QToolButton::clicked, this,
            [this] { kit::startDetached(editLink(body_), lcComposeWindow()); });
    row->addWidget(link);
    row->addStretch(1);
    attach_ = iconButton(QStringLiteral("composeAttachButton"), QStringLiteral("attach_file"),
                         t.composeAttach(), toolbar_);
    connect(attach_, &QToolButton::clicked, this,
            [this] { kit::startDetached(pickAndAttach(), lcComposeWindow()); });
    row->addWidget(attach_);
    importanceMenu_ = iconButton(QStringLiteral("composeImportanceMenu"), QStringLiteral("priority_high"),
                                 t.composeImportance(), toolbar_);
    importanceMenu_->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(importanceMenu_);
    const std::pair<QString, QString> levels[] = {{QStringLiteral("HIGH"), t.importanceHigh()},
                                                  {QStringLiteral("NORMAL"), t.importanceNormal()},
                                                  {QStringLiteral("LOW"), t.importanceLow()}};
    for (const auto &[value, label] : levels) {
        QAction *a = menu->addAction(label);
        a->setObjectName(value);
        a->setData(value);
        // The value is copied into the callback because the levels array ends with this method.
        // The same strings are compared in refresh and go out in fields().
        connect(a, &QAction::triggered, this, [this, value = value] { setImportance(value); });
    }
    importanceMenu_->setMenu(menu);
    row->addWidget(importanceMenu_);
    column->addWidget(toolbar_);
}

// Finishes the set-up once the constructor has returned: session, focus, accounts, then either the
// draft's attachments or the signature. Only after these does it fix the baseline for unsaved
// changes and start the autosave.
QCoro::Task<> ComposeWindow::start()
{
    QPointer<ComposeWindow> self(this);
    // The session's editor and hooks once the window stands (after this turn of the loop).
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!self || finished_)
        co_return;
    if (isInline())
        wireSession();
    // The first field takes the focus once the window is shown: a focus given while it was
    // being built goes to whatever the host focuses as it shows it.
    if (focusBody_)
        body_->setFocus(Qt::OtherFocusReason);
    else
        toField_->input()->setFocus(Qt::OtherFocusReason);
    // Runs beside the rest: a slow account list does not hold back the attachments or the
    // signature.
    kit::startDetached(loadAccounts(), lcComposeWindow());
    // A reopened draft keeps its body as it was stored and gets no signature; its attachments are
    // fetched instead.
    if (options_.isExistingDraft) {
        co_await cubit_->loadExistingAttachments();
        if (!self || finished_)
            co_return;
        rebuildAttachments();
    } else {
        co_await insertSignature();
        if (!self || finished_)
            co_return;
    }
    // The baseline may be set already, by insertSignature or by a save that ended during the
    // waits, and that value must not be overwritten.
    if (!savedFingerprint_)
        savedFingerprint_ = currentFingerprint();
    // Started after the baseline is fixed: an earlier tick would find none and would save a
    // message the user has not touched.
    autosaveTimer_->start();
    ready_ = true;
}

// Fills the sender list. A failure is only logged: accounts_ then stays as it was, and the mail
// can still be written for the account the window was opened with.
QCoro::Task<> ComposeWindow::loadAccounts()
{
    const auto repository = options_.accounts;
    if (!repository)
        co_return;
    QPointer<ComposeWindow> self(this);
    try {
        QList<MailAccount> accounts = co_await repository->loadAccounts();
        if (!self || finished_)
            co_return;
        accounts_ = std::move(accounts);
        rebuildFromRow();
        // The sender's capabilities are known only now, and the delivery warning depends on them.
        refresh();
    } catch (...) {
        qCDebug(lcComposeWindow) << "Comptes non charges :" << AppError::fromCurrent().logSummary();
    }
}

// Empty until loadAccounts has finished, and also when the sender is not in the list. Callers need
// a default for that case.
std::optional<MailAccount> ComposeWindow::senderAccount() const
{
    for (const MailAccount &a : accounts_)
        if (a.id == senderId_)
            return a;
    return std::nullopt;
}

// The window's own option comes first, then the sender's capabilities. 0 means that no limit is
// known, and attachFiles then skips its size test.
qint64 ComposeWindow::maxAttachmentBytes() const
{
    if (options_.maxAttachmentBytes)
        return *options_.maxAttachmentBytes;
    const auto account = senderAccount();
    return account && account->capabilities ? account->capabilities->maxAttachmentBytes : 0;
}

void ComposeWindow::rebuildFromRow()
{
    const AppL10n t = texts();
    from_->clear();
    for (const MailAccount &a : std::as_const(accounts_)) {
        const QString address = a.emailAddress.oneLine();
        from_->addItem(a.delegatedParentId ? t.composeSharedMailbox(address) : address, a.id);
    }
    // An id that is not in the list gives index -1, which shows no selection instead of a wrong
    // account.
    from_->setCurrentIndex(from_->findData(senderId_));
    // With a single account there is nothing to choose, so the row stays hidden.
    fromRow_->setVisible(accounts_.size() > 1);
}

// Gives nothing in four cases callers need not tell apart: no repository, no stored signature, one
// without any text, or a failed load. The account is the one in senderId_ when the call starts.
QCoro::Task<std::optional<compose::PreparedSignature>> ComposeWindow::loadSignature()
{
    const auto repository = options_.accounts;
    if (!repository)
        co_return std::nullopt;
    try {
        const std::optional<QString> html = co_await repository->loadSignature(senderId_);
        if (!html)
            co_return std::nullopt;
        co_return compose::prepareSignature(*html);
    } catch (...) {
        qCDebug(lcComposeWindow) << "Signature non chargee :" << AppError::fromCurrent().logSummary();
        co_return std::nullopt;
    }
}

QCoro::Task<> ComposeWindow::insertSignature()
{
    QPointer<ComposeWindow> self(this);
    std::optional<compose::PreparedSignature> signature = co_await loadSignature();
    if (!self || finished_ || !signature)
        co_return;
    signature_ = signature;
    // Two empty lines for the user's words, then the signature, then any quote.
    body_->replace(0, 0, QStringLiteral("\n\n") + signature->text, kit::richtext::TextSelection{0, 0});
    // The two line breaks take positions 0 and 1, so the signature starts at 2; "-- \nBye" has 7
    // characters and gives the range 2 to 9. It is set after the replace because changes of the
    // body also go to the range: the 9 inserted characters would move a range set earlier from 2
    // to 11.
    signatureRange_ = compose::SignatureRange(2, signature->text.size());
    // Taken again with the signature in place, so that a new message holding nothing else counts
    // as unchanged and closes without a question.
    savedFingerprint_ = currentFingerprint();
}

QCoro::Task<> ComposeWindow::swapSignature(QString senderId)
{
    QPointer<ComposeWindow> self(this);
    std::optional<compose::PreparedSignature> next = co_await loadSignature();
    // A later change of sender, or an edit inside the signature meanwhile, wins.
    if (!self || finished_ || senderId_ != senderId || !signature_ || !signatureRange_.isTracked())
        co_return;
    // Read before the replace: deleting the old text reaches SignatureRange::apply, which clears a
    // range it touches. The range is then set afresh from this saved position, or left untracked
    // when the new sender has no signature.
    const qsizetype start = signatureRange_.start();
    body_->replace(start, signatureRange_.length(), next ? next->text : QString());
    signatureRange_ = next ? compose::SignatureRange(start, next->text.size()) : compose::SignatureRange();
    signature_ = next;
}

QCoro::Task<> ComposeWindow::insertSignatureAtCursor()
{
    QPointer<ComposeWindow> self(this);
    std::optional<compose::PreparedSignature> signature = co_await loadSignature();
    if (!self || finished_ || !signature)
        co_return;
    signature_ = signature;
    const kit::richtext::TextSelection selection = body_->selection();
    // The last position before the document's final line break, so the text never goes in behind
    // it. With a length of 3, last is 2: a caret at 10 is brought back to 2, and so is an invalid
    // selection. An empty length gives 0.
    const qsizetype last = std::max<qsizetype>(0, body_->length() - 1);
    const qsizetype at = selection.isValid() ? std::clamp<qsizetype>(selection.baseOffset, 0, last) : last;
    body_->replace(at, 0, QLatin1Char('\n') + signature->text + QLatin1Char('\n'));
    // The rich signature follows the copy most recently put in.
    signatureRange_ = compose::SignatureRange(at + 1, signature->text.size());
}

// Gives an inline window's actions to its session, so that controls outside the window can use
// them. It does nothing for a missing or closed session, and unwireSession is its counterpart.
void ComposeWindow::wireSession()
{
    const auto session = options_.session;
    if (!session || session->isClosed())
        return;
    QPointer<ComposeWindow> self(this);
    // Wraps a coroutine method as a plain callback. The session may outlive this window, so the
    // callback holds a guarded pointer and does nothing once the window is deleted or finished.
    const auto run = [self](auto method) {
        return [self, method] {
            if (self && !self->finished_)
                kit::startDetached((self.data()->*method)(), lcComposeWindow());
        };
    };
    ComposeSessionHooks hooks;
    hooks.close = run(&ComposeWindow::closeWindow);
    hooks.attach = run(&ComposeWindow::pickAndAttach);
    hooks.insertSignature = run(&ComposeWindow::insertSignatureAtCursor);
    hooks.insertPicture = run(&ComposeWindow::insertInlinePicture);
    hooks.setImportance = [self](const QString &value) {
        if (self && !self->finished_)
            self->setImportance(value);
    };
    hooks.toggleCcBcc = [self] {
        if (self && !self->finished_)
            self->toggleCcBcc();
    };
    hooks.saveDraft = [self] {
        if (self && !self->finished_)
            kit::startDetached(self->saveDraft(false), lcComposeWindow());
    };
    session->setHooks(std::move(hooks));
    // The editor, the state of the Bcc row and the subject are published together, so that the
    // session starts from what the window shows now. Later changes are passed on by toggleCcBcc
    // and the subject's own connection.
    session->editor().setValue(QPointer<QObject>(body_));
    session->ccBccVisible().setValue(showCcBcc_);
    session->subject().setValue(subject_->text());
    sessionWired_ = true;
}

// Runs from both finish and the destructor; sessionWired_ turns the second call into a no-op.
void ComposeWindow::unwireSession()
{
    const auto session = options_.session;
    if (!session || !sessionWired_)
        return;
    sessionWired_ = false;
    if (session->isClosed())
        return;
    // Cleared only while the session still points at this window's editor. If another window has
    // been wired to it since, that window's editor and hooks stay.
    if (session->editor().value() == body_) {
        session->editor().setValue(QPointer<QObject>());
        session->clearHooks();
    }
}

QString ComposeWindow::bodyText() const
{
    // Exactly one final line break is dropped, the one that closes the document: "Hi\n\n" gives
    // "Hi\n", keeping the empty line the user typed.
    QString text = body_->document().toPlainText();
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    if (storedBody_)
        return kit::textToSave(text, shownBody_, *storedBody_);
    return text;
}

// With a signature, the range decides the result: while tracked, its text is replaced by the rich
// signature; once the user has edited it, SignatureRange::html returns the document as it stands.
std::optional<QString> ComposeWindow::bodyHtml() const
{
    if (signature_ && !signature_->text.isEmpty())
        return signatureRange_.html(body_->document(), signature_->html);
    return kit::richtext::quillDocumentToHtml(body_->document());
}

ComposeFields ComposeWindow::fields() const
{
    ComposeFields f;
    f.to = to_.value();
    f.cc = cc_.value();
    f.bcc = bcc_.value();
    f.subject = kit::textToSave(subject_);
    f.bodyText = bodyText();
    f.bodyHtml = bodyHtml();
    f.importance = importance_;
    return f;
}

// Covers the addresses, the subject and both forms of the body. Attachments are not part of it;
// attachmentsChanged_ records those.
QString ComposeWindow::currentFingerprint() const
{
    return compose::fingerprint(to_.value(), cc_.value(), bcc_.value(), kit::textToSave(subject_), bodyText(),
                                bodyHtml());
}

// An inserted signature is body text and counts as content. Autosave and closing therefore compare
// fingerprints as well, and do not rely on this test alone.
bool ComposeWindow::hasContent() const
{
    return !kit::isBlank(to_.value()) || !kit::isBlank(cc_.value()) || !kit::isBlank(bcc_.value())
           || !kit::isBlank(subject_->text()) || !kit::isBlank(bodyText())
           || !cubit_->attachments().isEmpty();
}

// The undo delay counts as sending too: the mail is already handed over, and editing or closing
// must wait until it is sent or taken back.
bool ComposeWindow::sending() const
{
    const ComposeState &s = cubit_->state();
    return std::holds_alternative<ComposeSending>(s) || std::holds_alternative<ComposePendingSend>(s);
}

void ComposeWindow::notify(const QString &text, int durationMs)
{
    if (!options_.prompts.notify)
        return;
    Notice notice;
    notice.text = text;
    notice.durationMs = durationMs;
    options_.prompts.notify(this, std::move(notice));
}

// Sends after up to two questions, one for an empty subject and one for a mentioned but missing
// attachment. The fields are read at the very end, so what is sent is the content after the
// questions, not before them.
QCoro::Task<> ComposeWindow::submit()
{
    if (finished_ || sending())
        co_return;
    QPointer<ComposeWindow> self(this);
    const AppL10n t = texts();
    // A file the user attached never stays behind: the send waits for the user until the
    // uploads in flight are listed.
    if (attaching_) {
        notify(t.composeWaitForUploads());
        co_return;
    }
    // Without any recipient the questions are skipped and the fields go straight to the cubit, as
    // asking about the subject would be pointless then.
    const bool hasRecipients = !kit::isBlank(to_.value()) || !kit::isBlank(cc_.value())
                               || !kit::isBlank(bcc_.value());
    if (hasRecipients && kit::isBlank(subject_->text())) {
        const bool go = co_await options_.prompts.confirmSend(this, QStringLiteral("noSubjectDialog"),
                                                              t.composeNoSubjectTitle(),
                                                              t.composeNoSubjectBody(),
                                                              QStringLiteral("sendWithoutSubjectButton"));
        if (!go || !self || finished_)
            co_return;
    }
    if (hasRecipients && cubit_->attachments().isEmpty()
        && compose::mentionsAttachment(subject_->text(), bodyText())) {
        const bool go = co_await options_.prompts.confirmSend(this, QStringLiteral("noAttachmentDialog"),
                                                              t.composeNoAttachmentTitle(),
                                                              t.composeNoAttachmentBody(),
                                                              QStringLiteral("sendWithoutAttachmentButton"));
        if (!go || !self || finished_)
            co_return;
    }
    // Tested again because an upload may have started while a question was open.
    if (attaching_) {
        notify(t.composeWaitForUploads());
        co_return;
    }
    cubit_->send(fields());
}

QCoro::Task<> ComposeWindow::saveDraft(bool autoSave)
{
    if (finished_)
        co_return;
    // Records what this save carries before the wait. onState makes it the saved baseline when the
    // save succeeds, so words typed meanwhile differ from it and still count as unsaved.
    pendingFingerprint_ = currentFingerprint();
    co_await cubit_->saveDraft(fields(), autoSave);
}

namespace {
// One value for the whole process, atomic so that it can be read and set from different threads.
std::atomic<qint64> autosavePeriodMs{std::chrono::milliseconds(ComposeWindow::autosaveInterval).count()};
} // namespace

std::chrono::milliseconds ComposeWindow::autosavePeriod()
{
    return std::chrono::milliseconds(autosavePeriodMs.load());
}

// Reaches only windows created afterwards, since the constructor reads the period once for its
// timer.
void ComposeWindow::setAutosavePeriod(std::chrono::milliseconds period)
{
    autosavePeriodMs = period.count();
}

void ComposeWindow::autosaveTick()
{
    if (finished_ || sending() || !hasContent())
        return;
    const QString now = currentFingerprint();
    // Content already saved, or being saved right now, is not sent again. An unset optional never
    // equals a string, so before the first save there is nothing that could match by accident.
    if (now == savedFingerprint_ || now == pendingFingerprint_)
        return;
    // An autosave is nobody's dialog work.
    kit::startDetached(kit::startInBackground([this] { return saveDraft(true); }), lcComposeWindow());
}

// The one way out for the close and cancel buttons, Escape in a dialog, the session's hook and the
// sign-out. Callers that wait for it must check isFinished afterwards, because the user may keep
// the window open or the save may fail.
QCoro::Task<> ComposeWindow::closeWindow()
{
    if (finished_)
        co_return;
    // As the window's own close button, disabled meanwhile: closing would drop the send.
    if (sending()) {
        notify(texts().composeCloseWhileSending());
        co_return;
    }
    // Nothing to ask about: no content, or nothing changed since the window opened (a reply
    // with its quote) or since the draft was last saved.
    const bool untouched = savedFingerprint_ && currentFingerprint() == *savedFingerprint_
                           && !attachmentsChanged_;
    if (!hasContent() || untouched) {
        finish(false);
        co_return;
    }
    QPointer<ComposeWindow> self(this);
    const std::optional<ComposeCloseChoice> choice = co_await options_.prompts.askClose(this);
    // A dismissed question leaves the window open, just as cancel does.
    if (!self || finished_ || !choice)
        co_return;
    switch (*choice) {
    case ComposeCloseChoice::save:
        co_await saveDraft(false);
        // The cubit's state tells whether the save worked. After a failure the window stays, with
        // the message in failure_, so that the content is not lost.
        if (self && !finished_ && !std::holds_alternative<ComposeFailure>(cubit_->state()))
            finish(false);
        break;
    case ComposeCloseChoice::discard:
        finish(false);
        break;
    case ComposeCloseChoice::cancel:
        break;
    }
}

// Asks for a day, then a time, and gives the mail to the cubit only if the moment still lies
// ahead. Dismissing either picker ends it without a change.
QCoro::Task<> ComposeWindow::scheduleSend()
{
    if (finished_ || sending())
        co_return;
    QPointer<ComposeWindow> self(this);
    const QDateTime now = clock_->now().toLocalTime();
    // The picker offers today up to the last schedule day and starts on the date 86400 seconds
    // from now, which is normally tomorrow.
    const std::optional<QDate> day = co_await options_.prompts.pickDate(this, now.date(),
                                                                        now.addSecs(86400).date(),
                                                                        compose::lastScheduleDay(now.date()));
    if (!day || !self || finished_)
        co_return;
    const std::optional<QTime> time = co_await options_.prompts.pickTime(this, QTime(8, 0));
    if (!time || !self || finished_)
        co_return;
    const QDateTime at(*day, QTime(time->hour(), time->minute()), Qt::LocalTime);
    // The clock is read again because the pickers may have been open for a while. At 14:30, today
    // at 08:00 is refused with a notice, while tomorrow at 08:00 is accepted.
    if (at > clock_->now()) {
        co_await cubit_->scheduleSend(fields(), at);
    } else {
        notify(texts().composeSchedulePast());
    }
}

QCoro::Task<> ComposeWindow::pickAndAttach()
{
    if (finished_)
        co_return;
    QPointer<ComposeWindow> self(this);
    const QStringList paths = co_await options_.prompts.pickFiles(this, false);
    if (paths.isEmpty() || !self || finished_)
        co_return;
    co_await attachFiles(paths);
}

// Uploads the files one after another; a refused or failed file is reported and the rest go on.
// attaching_ stays set for the whole run, which holds back sending, a change of sender and the
// removal of attachments.
QCoro::Task<> ComposeWindow::attachFiles(QStringList paths)
{
    QPointer<ComposeWindow> self(this);
    attaching_ = true;
    refresh();
    const AppL10n t = texts();
    // The limit applies to all attachments together, so the count starts with those already
    // listed. With a limit of 10 MB and 6 MB listed, a file of 5 MB is refused (11), but a
    // following one of 3 MB still fits (9).
    qint64 total = 0;
    for (const AttachmentMeta &a : cubit_->attachments())
        total += a.sizeBytes;
    const qint64 limit = maxAttachmentBytes();
    for (const QString &path : std::as_const(paths)) {
        if (!self || finished_)
            co_return;
        // The size comes from the file system: a file over the limit is never opened.
        const QFileInfo info(path);
        const QString name = info.fileName();
        const qint64 size = info.size();
        if (limit > 0 && total + size > limit) {
            notify(t.composeAttachmentTooLarge(name, compose::formatAttachmentSizeL10n(t, limit)));
            continue;
        }
        try {
            co_await cubit_->attachFile(fields(), path, name);
            if (self)
                attachmentsChanged_ = true;
            // Only a finished upload adds to the total, so a failed file does not use up room for
            // the next ones.
            total += size;
        } catch (...) {
            // Has to be read inside the handler, where the exception is still the current one.
            const AppError error = AppError::fromCurrent();
            qCWarning(lcComposeWindow)
                << "Piece jointe non televersee :" << error.logSummary() << kit::currentExceptionText();
            if (!self || finished_)
                co_return;
            // The server may refuse a size that passed the local test, for instance when no limit
            // was known here; that gets its own wording.
            notify(error.kind() == AppErrorKind::payloadTooLarge ? t.composeAttachmentTooLargeGeneric(name)
                                                                 : t.composeAttachFailed(name));
        }
        if (self && !finished_)
            rebuildAttachments();
    }
    if (!self || finished_)
        co_return;
    attaching_ = false;
    rebuildAttachments();
    refresh();
}

// Takes the attachment by value: the chip whose callback started this may be rebuilt during the
// wait, and the copy in the coroutine must outlast it. On failure the attachment stays listed and
// a notice names it.
QCoro::Task<> ComposeWindow::removeAttachment(AttachmentMeta attachment)
{
    QPointer<ComposeWindow> self(this);
    attaching_ = true;
    refresh();
    try {
        co_await cubit_->removeAttachment(attachment);
        // The fingerprint cannot show a removal, so this flag makes closeWindow ask about it. A
        // successful draft save clears it.
        if (self)
            attachmentsChanged_ = true;
    } catch (...) {
        if (self && !finished_)
            notify(texts().composeRemoveAttachmentFailed(attachment.filename.oneLine()));
    }
    if (!self || finished_)
        co_return;
    attaching_ = false;
    rebuildAttachments();
    refresh();
}

// Puts one picture into the text itself, unlike attachFiles: no upload runs and the attachment
// list is not touched.
QCoro::Task<> ComposeWindow::insertInlinePicture()
{
    if (finished_)
        co_return;
    QPointer<ComposeWindow> self(this);
    const QStringList paths = co_await options_.prompts.pickFiles(this, true);
    if (paths.isEmpty() || !self || finished_)
        co_return;
    const AppL10n t = texts();
    // Type and size are checked before the file is read.
    if (const auto refusal = kit::richtext::insertInlineImageFile(*body_, paths.first(),
                                                                  t.composeAttachFailed(
                                                                      QFileInfo(paths.first()).fileName())))
        notify(*refusal);
}

// Shared by the toolbar's menu and the session's hook. refresh then shows the matching icon.
void ComposeWindow::setImportance(const QString &importance)
{
    if (finished_)
        return;
    importance_ = importance;
    refresh();
}

// Flips the flag, passes it to the session so that an outside control shows the same state, and
// lets refresh show or hide the Bcc row. The Cc row is not affected.
void ComposeWindow::toggleCcBcc()
{
    if (finished_)
        return;
    showCcBcc_ = !showCcBcc_;
    if (isInline() && options_.session && !options_.session->isClosed())
        options_.session->ccBccVisible().setValue(showCcBcc_);
    refresh();
}

// Runs on each change the cubit reports. Scheduled, queued and sent end the window and return
// before refresh; the remaining states keep it open and redraw it.
void ComposeWindow::onState()
{
    if (finished_)
        return;
    const AppL10n t = texts();
    const ComposeState &state = cubit_->state();
    if (const auto *scheduled = std::get_if<ComposeScheduled>(&state)) {
        notify(t.composeScheduled(compose::scheduledWhen(scheduled->at)));
        finish(false);
        return;
    }
    if (std::holds_alternative<ComposeFailure>(state)) {
        // The pending content was not saved. Forgetting it lets the next autosave try the same
        // text again, since autosaveTick skips anything equal to the pending fingerprint.
        pendingFingerprint_.reset();
    } else if (std::holds_alternative<ComposeQueuedOffline>(state)) {
        notify(t.composeQueuedOffline(), 6000);
        finish(false);
        return;
    } else if (const auto *saved = std::get_if<ComposeDraftSaved>(&state)) {
        lastSavedAt_ = clock_->now();
        attachmentsChanged_ = false;
        // The baseline becomes what the save carried, not what the body holds now, so later typing
        // is still seen as a change.
        if (pendingFingerprint_)
            savedFingerprint_ = pendingFingerprint_;
        pendingFingerprint_.reset();
        if (!saved->autoSave)
            notify(t.composeDraftSaved());
    } else if (std::holds_alternative<ComposeSent>(state)) {
        if (isInline())
            notify(t.composeSent());
        finish(true);
        return;
    }
    refresh();
}

// Ends the window once; later calls return at the first test. finished_ is set before anything
// else, so that code called from the signal or the callbacks already sees a closed window.
void ComposeWindow::finish(bool sent)
{
    if (finished_)
        return;
    finished_ = true;
    autosaveTimer_->stop();
    unwireSession();
    Q_EMIT finished(sent);
    // onDone takes precedence, and closeDialog is used only without it. For an inline window
    // onDone leads to the session being closed on a later turn of the loop.
    if (options_.onDone)
        options_.onDone(sent);
    else if (options_.closeDialog)
        options_.closeDialog(sent);
}

void ComposeWindow::rebuildAttachments()
{
    // Empties the row completely, the closing stretch included. That item has no widget, and
    // deleting a null pointer does nothing.
    while (QLayoutItem *item = attachmentsRow_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const AppL10n t = texts();
    const bool busy = sending() || attaching_;
    for (const AttachmentMeta &a : cubit_->attachments()) {
        auto *chip = new QFrame(attachments_);
        chip->setObjectName(QStringLiteral("composeAttachment-") + a.id);
        chip->setFrameShape(QFrame::StyledPanel);
        auto *line = new QHBoxLayout(chip);
        line->setContentsMargins(8, 2, 2, 2);
        auto *label = new QLabel(a.filename.oneLine() + QStringLiteral(" (") + a.humanSize()
                                     + QLatin1Char(')'),
                                 chip);
        label->setTextFormat(Qt::PlainText);
        line->addWidget(label);
        auto *remove = iconButton(QStringLiteral("composeRemoveAttachment-") + a.id, QStringLiteral("close"),
                                  t.composeRemove(), chip);
        // Set here as well as in refresh, because new chips would otherwise start enabled while an
        // upload or a send is running.
        remove->setEnabled(!busy);
        connect(remove, &QToolButton::clicked, this,
                [this, a] { kit::startDetached(removeAttachment(a), lcComposeWindow()); });
        line->addWidget(remove);
        attachmentsRow_->addWidget(chip);
    }
    attachmentsRow_->addStretch(1);
    attachments_->setVisible(!cubit_->attachments().isEmpty());
}

// Derives what is enabled and visible from the cubit's state and the window's flags. Methods
// change a flag and then call this, so the widgets need no updates of their own elsewhere.
void ComposeWindow::refresh()
{
    const AppL10n t = texts();
    const bool busy = sending();
    send_->setEnabled(!busy);
    sendOptions_->setEnabled(!busy);
    save_->setEnabled(!busy);
    cancel_->setEnabled(!busy);
    close_->setEnabled(!busy);
    toField_->setEnabled(!busy);
    ccField_->setEnabled(!busy);
    bccField_->setEnabled(!busy);
    subject_->setEnabled(!busy);
    bccField_->setVisible(showCcBcc_);
    showCcBccButton_->setVisible(!showCcBcc_);
    const auto account = senderAccount();
    // Unknown counts as delivering outside: while the account or its capabilities are missing, the
    // warning stays hidden instead of flashing up during the load. An explicit option overrides
    // the account.
    const bool external = options_.deliversExternally.value_or(!account || !account->capabilities
                                                               || account->capabilities->deliversExternally);
    externalWarning_->setVisible(!external);
    if (lastSavedAt_) {
        savedAt_->setText(compose::savedAtText(t, *lastSavedAt_));
        savedAt_->show();
    }
    const auto *failure = std::get_if<ComposeFailure>(&cubit_->state());
    failure_->setVisible(failure != nullptr);
    // Shown without bidirectional controls, because the message can carry text from elsewhere.
    failure_->setText(failure ? kit::withoutBidiControls(failure->message) : QString());
    undoBand_->setVisible(std::holds_alternative<ComposePendingSend>(cubit_->state()));
    if (attach_)
        attach_->setEnabled(!busy && !attaching_);
    if (importanceMenu_) {
        importanceMenu_->setEnabled(!busy);
        const ThemeRoles roles = ThemeRoles::of(palette());
        if (importance_ == QLatin1String("HIGH"))
            importanceMenu_->setIcon(kit::Icons::icon(QStringLiteral("priority_high"), roles.error, 18));
        else if (importance_ == QLatin1String("LOW"))
            importanceMenu_->setIcon(kit::Icons::icon(QStringLiteral("keyboard_double_arrow_down"),
                                                      palette().color(QPalette::Highlight), 18));
        else
            importanceMenu_->setIcon(kit::Icons::icon(QStringLiteral("label_important"),
                                                      palette().color(QPalette::WindowText), 18));
    }
    // The chips are built by rebuildAttachments, so their buttons are looked up here and not kept
    // as members.
    for (QToolButton *remove : attachments_->findChildren<QToolButton *>())
        remove->setEnabled(!busy && !attaching_);
}

void ComposeWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && !isInline()) {
        // Escape in a dialog runs the close procedure rather than dropping the message.
        kit::startDetached(closeWindow(), lcComposeWindow());
        event->accept();
        return;
    }
    // Other keys, and Escape in an inline window, keep their usual handling.
    QWidget::keyPressEvent(event);
}

void ComposeWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // send_ is tested because such events can arrive before build has created the widgets. The
    // importance icon is painted in palette colours, so a new palette needs a refresh.
    if (event->type() == QEvent::PaletteChange && send_)
        refresh();
    if (event->type() == QEvent::LanguageChange && send_)
        relabel();
}

void ComposeWindow::relabel()
{
    // What the user typed stays; only the window's own words change.
    const AppL10n t = texts();
    heading_->setText(options_.isExistingDraft ? t.editDraft() : t.composeNew());
    externalWarning_->setText(t.composeExternalWarning());
    fromLabel_->setText(t.columnFrom());
    toField_->setTexts(t.composeTo(), t.composeToHint());
    ccField_->setTexts(t.composeCc(), std::nullopt);
    bccField_->setTexts(t.composeBcc(), std::nullopt);
    showCcBccButton_->setText(t.composeBcc());
    subjectLabel_->setText(t.fieldSubject());
    subject_->setPlaceholderText(t.composeSubjectHint());
    body_->setPlaceholderText(t.composeMessageLabel());
    send_->setText(t.actionSend());
    sendOptions_->setToolTip(t.composeSendOptions());
    if (QAction *later = sendOptions_->menu()->findChild<QAction *>(QStringLiteral("composeSendLaterItem")))
        later->setText(t.composeSendLater());
    save_->setToolTip(t.composeSaveDraft());
    cancel_->setToolTip(t.actionCancel());
    if (minimize_)
        minimize_->setToolTip(t.actionReduce());
    close_->setToolTip(t.actionClose());
    undo_->setText(t.composeUndoSend());
    // Rewrites the saved-at text in the new language, as refresh composes it from the stored time.
    refresh();
}
