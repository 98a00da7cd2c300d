/*
 * Builds the compose tabs of the ribbon with one widget class, whose kind_ picks the controls.
 * follow() keeps session_ equal to the controller's active session, and a change of session,
 * editor, hooks or Cc/Bcc flag ends in rebuild(), which deletes body_ and makes the controls again
 * from the current state. Controls act on the rich-text editor that editor() finds, or through the
 * session's hooks, which may be unset. What has to outlive a rebuild, such as the armed format
 * painter and its captured style, is kept in members and not in the controls.
 */
#include "app/shell/ribbon/compose_ribbon_tabs.h"
#include "kit/safe_html/untrusted_text.h"

#include "features/apps/application/app_pane_controller.h"
#include "features/apps/presentation/app_pane.h"
#include "features/apps/presentation/message_extension_popover.h"

#include "app/shell/ribbon/apps_list_menu.h"
#include "app/shell/ribbon/fitting_actions.h"
#include "app/shell/ribbon/ribbon_controls.h"
#include "app/shell/ribbon/ribbon_texts.h"
#include "app/theme/mail_theme.h"
#include "core/widgets/notice_host.h"
#include "core/widgets/theme_follower.h"
#include "core/widgets/theme_roles.h"
#include "features/messages/application/compose_session.h"
#include "features/messages/application/compose_session_controller.h"
#include "features/messages/presentation/compose/compose_link.h"
#include "features/messages/presentation/compose/compose_texts.h"
#include "features/messages/presentation/compose/emoji_picker.h"
#include "features/messages/presentation/print/print_message.h"
#include "kit/icons.h"
#include "kit/richtext/editor/rich_text_edit.h"
#include "kit/richtext/editor/rich_text_formats.h"
#include "kit/richtext/editor/table_editor_dialog.h"
#include "kit/richtext/mail_html.h"
#include "kit/start_detached.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QPixmap>
#include <QToolButton>

#include <functional>

namespace ribbon {

namespace {
Q_LOGGING_CATEGORY(lcComposeRibbon, "RezadAzedComposeRibbon")

// A small tool button whose icon takes one of the theme's inks, now and after each switch.
QToolButton *compactButton(const QString &key, const QString &icon, const QString &tooltip, QWidget *parent,
                           QColor ThemeRoles::*ink = &ThemeRoles::onSurface, int size = 16)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(key);
    b->setAutoRaise(true);
    b->setToolTip(tooltip);
    // The ink is a pointer to a member and not a colour, so each run of this lambda reads it from
    // the roles it is given. A colour captured here would stay that of the first theme.
    followTheme(b, [b, icon, ink, size](const ThemeRoles &roles) {
        b->setIcon(kit::Icons::icon(icon, roles.*ink, size));
    });
    b->setIconSize(QSize(size, size));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QIcon swatch(const QColor &color)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    return QIcon(pixmap);
}

// The colours offered for text and background, as the editor stores them.
const QStringList &paletteColours()
{
    static const QStringList colours = {QStringLiteral("#000000"), QStringLiteral("#888888"),
                                        QStringLiteral("#e60000"), QStringLiteral("#ff9900"),
                                        QStringLiteral("#ffff00"), QStringLiteral("#008a00"),
                                        QStringLiteral("#0066cc"), QStringLiteral("#9933ff")};
    return colours;
}

// The indent level of the line the caret stands in, 0 when the line carries none. With several
// lines selected, the caret's line decides.
int indentOf(const kit::richtext::RichTextEdit &e)
{
    const kit::richtext::DeltaAttributes line = kit::richtext::RichTextFormats::lineAttributes(
        e.textCursor().blockFormat());
    for (const auto &[name, value] : line.entries())
        if (name == QLatin1String("indent"))
            return value.toInt();
    return 0;
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedWidth(1);
    line->setFixedHeight(24);
    // The line is a filled background in a palette role, so it changes with the palette and needs
    // no theme handler.
    line->setAutoFillBackground(true);
    line->setBackgroundRole(QPalette::Midlight);
    return line;
}

// Small muted text. It is set as plain text, so markup in it is shown literally, and bidi control
// characters are removed first.
QLabel *hint(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(kit::withoutBidiControls(text), parent);
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setPixelSize(11);
    label->setFont(f);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

ComposeRibbonTab::ComposeRibbonTab(Kind kind, std::shared_ptr<ComposeSessionController> controller,
                                   QWidget *parent)
    : QWidget(parent), kind_(kind), controller_(std::move(controller))
{
    // Indexed by `kind`, so the order must be that of the Kind values.
    static const char *names[] = {"ribbonComposeMessageTab", "ribbonComposeInsertTab",
                                  "ribbonComposeFormatTab", "ribbonComposeDrawTab",
                                  "ribbonComposeOptionsTab"};
    setObjectName(QString::fromLatin1(names[kind]));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // Without a controller the tab still works as a widget: follow() then finds no session and
    // rebuild() leaves an empty body.
    if (controller_)
        connect(controller_.get(), &kit::ChangeNotifier::notified, this, &ComposeRibbonTab::follow);
    follow();
}

// ~QObject would drop these connections too, but only after this class's members are gone. Cutting
// them here keeps a late signal from running a slot on a half-destroyed tab.
ComposeRibbonTab::~ComposeRibbonTab()
{
    QObject::disconnect(watchConnection_);
    for (const auto &c : std::as_const(sessionConnections_))
        QObject::disconnect(c);
}

// The inline attributes that the format painter copies and the clear button removes. An attribute
// outside this list is neither captured nor cleared by them.
const QStringList &ComposeRibbonTab::painterKeys()
{
    static const QStringList keys = {QStringLiteral("bold"),      QStringLiteral("italic"),
                                     QStringLiteral("underline"), QStringLiteral("strike"),
                                     QStringLiteral("color"),     QStringLiteral("background"),
                                     QStringLiteral("font"),      QStringLiteral("size")};
    return keys;
}

// Reads the character format at the cursor, so for a selection of mixed styles it reports a single
// place and not the whole range. Null values are dropped, so contains() on the result means that
// the attribute is set.
QMap<QString, QJsonValue> ComposeRibbonTab::selectionStyle(const kit::richtext::RichTextEdit &editor)
{
    QMap<QString, QJsonValue> style;
    const kit::richtext::DeltaAttributes attributes = kit::richtext::RichTextFormats::inlineAttributes(
        editor.textCursor().charFormat());
    for (const auto &[name, value] : attributes.entries())
        if (!value.isNull())
            style.insert(name, value);
    return style;
}

// Null when there is no session, when it is closed, or when it holds no editor of this type. The
// answer can change between two calls, so callers ask at the moment of use and check for null.
kit::richtext::RichTextEdit *ComposeRibbonTab::editor() const
{
    if (!session_ || session_->isClosed())
        return nullptr;
    return qobject_cast<kit::richtext::RichTextEdit *>(session_->editor().value().data());
}

// Runs at construction and on each notification of the controller. The connections are exchanged
// only when the active session is another one, but the controls are rebuilt either way.
void ComposeRibbonTab::follow()
{
    const auto active = controller_ ? controller_->active() : nullptr;
    if (active != session_) {
        // Without this the previous session would go on rebuilding the tab after another has taken
        // its place.
        for (const auto &c : std::as_const(sessionConnections_))
            QObject::disconnect(c);
        sessionConnections_.clear();
        session_ = active;
        if (session_) {
            // Three things in a session decide what the controls look like: whether an editor is
            // there, which hooks are set, and the Cc/Bcc flag. Each leads to a full rebuild.
            const auto again = [this] { rebuild(); };
            sessionConnections_ << connect(&session_->editor(), &kit::ChangeNotifier::notified, this, again);
            sessionConnections_ << connect(&session_->hooksChanged(), &kit::ChangeNotifier::notified, this,
                                           again);
            sessionConnections_ << connect(&session_->ccBccVisible(), &kit::ChangeNotifier::notified, this,
                                           again);
        }
    }
    rebuild();
}

// The controls are children of body_, so deleting it removes them together with their connections.
// A pointer to a control must therefore not be kept across a call unless it is a QPointer, as
// apps_ is.
void ComposeRibbonTab::rebuild()
{
    delete body_;
    body_ = new QWidget(this);
    layout()->addWidget(body_);
    auto *row = new QHBoxLayout(body_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The draw and options tabs do without an editor, so they are filled as soon as there is a
    // session. The other three stay empty until the editor is there, and its notification then
    // brings the next rebuild.
    const bool needsEditor = kind_ == message || kind_ == insert || kind_ == format;
    if (!session_ || (needsEditor && !editor()))
        return; // nothing to act on yet
    switch (kind_) {
    case message:
        buildMessage(row);
        break;
    case insert:
        buildInsert(row);
        break;
    case format:
        row->addSpacing(8);
        // `true` adds the clear, cut and copy buttons, which the message tab's toolbar leaves out.
        buildToolbar(row, true);
        row->addSpacing(8);
        row->addStretch(1);
        break;
    case draw: {
        row->addSpacing(12);
        auto *pen = new QLabel(body_);
        followTheme(pen, [pen](const ThemeRoles &roles) {
            pen->setPixmap(
                kit::Icons::icon(QStringLiteral("edit"), roles.onSurfaceVariant, 16).pixmap(16, 16));
        });
        row->addWidget(pen);
        row->addSpacing(8);
        QLabel *notice = hint(textsFor(this).ribbonDrawNotice(), body_);
        notice->setObjectName(QStringLiteral("drawTabNotice"));
        row->addWidget(notice);
        row->addSpacing(12);
        row->addStretch(1);
        break;
    }
    case options:
        buildOptions(row);
        break;
    }
}

// Fills the row with buttons bound to the editor of this moment. rebuild() has already returned if
// there is none, so `edit` is not null here; when the session reports another editor, a rebuild
// makes new buttons for it.
void ComposeRibbonTab::buildToolbar(QHBoxLayout *row, bool formatSet)
{
    kit::richtext::RichTextEdit *edit = editor();
    QPointer<kit::richtext::RichTextEdit> target(edit);
    const auto add = [&](const QString &key, const QString &icon,
                         std::function<void(kit::richtext::RichTextEdit &)> act) {
        QToolButton *b = compactButton(key, icon, QString(), body_);
        // A press here would give the focus to a widget above the button (the ribbon) and take
        // the caret out of the body; the button takes it and hands it on to the editor.
        b->setFocusPolicy(Qt::ClickFocus);
        b->setFocusProxy(edit);
        // The editor can be destroyed before the tab is rebuilt, so the press goes through the
        // QPointer and does nothing once it is null.
        connect(b, &QToolButton::clicked, this, [target, act] {
            if (target)
                act(*target);
        });
        row->addWidget(b);
    };
    // Makes an on/off action for one attribute. The style is read at the press: on bold text it
    // contains "bold", so a null value is sent and removes it; on plain text `true` is sent.
    const auto toggle = [](const QString &name) {
        return [name](kit::richtext::RichTextEdit &e) {
            const QMap<QString, QJsonValue> style = selectionStyle(e);
            e.formatSelection(name, style.contains(name) ? QJsonValue() : QJsonValue(true));
        };
    };
    // One menu entry. A null value removes the attribute; an empty text leaves the icon to stand
    // for the entry, as for the colours.
    struct Choice {
        QString text;
        QIcon icon;
        QJsonValue value;
    };
    // A button with a menu of values for one inline attribute of the selection (or of what is
    // typed next).
    const auto addMenu = [&](const QString &key, const QString &icon, const QString &attribute,
                             const QList<Choice> &choices) {
        QToolButton *b = compactButton(key, icon, QString(), body_);
        b->setFocusPolicy(Qt::ClickFocus);
        b->setFocusProxy(edit);
        b->setPopupMode(QToolButton::InstantPopup);
        auto *menu = new QMenu(b);
        menu->setObjectName(key + QStringLiteral("Menu"));
        for (const Choice &choice : choices) {
            // The action is named after its value, not its translated text: "toolbarSize-small",
            // or "toolbarSize-none" for the entry that removes the attribute.
            QAction *a = menu->addAction(choice.icon, choice.text);
            a->setObjectName(key + QLatin1Char('-')
                             + (choice.value.isNull() ? QStringLiteral("none") : choice.value.toString()));
            connect(a, &QAction::triggered, this, [target, attribute, value = choice.value] {
                if (target)
                    target->formatSelection(attribute, value);
            });
        }
        b->setMenu(menu);
        row->addWidget(b);
    };
    // The first entry carries a null value and takes the colour away; the palette's colours follow
    // as bare swatches, each sending its own hex name.
    const auto colourChoices = [&](const QString &noneIcon) {
        QList<Choice> choices{
            {QString(), kit::Icons::icon(noneIcon, palette().color(QPalette::WindowText), 16), QJsonValue()}};
        for (const QString &colour : paletteColours())
            choices.append({QString(), swatch(QColor(colour)), QJsonValue(colour)});
        return choices;
    };
    add(QStringLiteral("toolbarUndo"), QStringLiteral("undo"), [](auto &e) { e.undo(); });
    add(QStringLiteral("toolbarRedo"), QStringLiteral("redo"), [](auto &e) { e.redo(); });
    // The typefaces by their own names, as a font list shows them.
    addMenu(QStringLiteral("toolbarFont"), QStringLiteral("font_download"), QStringLiteral("font"),
            {{QStringLiteral("Sans Serif"), QIcon(), QJsonValue()},
             {QStringLiteral("Serif"), QIcon(), QJsonValue(QStringLiteral("serif"))},
             {QStringLiteral("Monospace"), QIcon(), QJsonValue(QStringLiteral("monospace"))}});
    // The four sizes the mail format carries; "Normal" removes the size.
    {
        const AppL10n t = textsFor(this);
        addMenu(QStringLiteral("toolbarSize"), QStringLiteral("format_size"), QStringLiteral("size"),
                {{t.composeTextSizeSmall(), QIcon(), QJsonValue(QStringLiteral("small"))},
                 {t.textSizeNormal(), QIcon(), QJsonValue()},
                 {t.textSizeLarge(), QIcon(), QJsonValue(QStringLiteral("large"))},
                 {t.composeTextSizeHuge(), QIcon(), QJsonValue(QStringLiteral("huge"))}});
    }
    add(QStringLiteral("toolbarBold"), QStringLiteral("format_bold"), toggle(QStringLiteral("bold")));
    add(QStringLiteral("toolbarItalic"), QStringLiteral("format_italic"), toggle(QStringLiteral("italic")));
    add(QStringLiteral("toolbarUnderline"), QStringLiteral("format_underlined"),
        toggle(QStringLiteral("underline")));
    add(QStringLiteral("toolbarStrike"), QStringLiteral("format_strikethrough"),
        toggle(QStringLiteral("strike")));
    addMenu(QStringLiteral("toolbarColor"), QStringLiteral("format_color_text"), QStringLiteral("color"),
            colourChoices(QStringLiteral("format_color_reset")));
    addMenu(QStringLiteral("toolbarBackground"), QStringLiteral("format_color_fill"),
            QStringLiteral("background"), colourChoices(QStringLiteral("format_color_reset")));
    if (formatSet) {
        // Clears the attributes in painterKeys() one by one. Line formats such as alignment, lists
        // and indent stay as they are.
        add(QStringLiteral("toolbarClearFormat"), QStringLiteral("format_clear"), [](auto &e) {
            for (const QString &k : painterKeys())
                e.formatSelection(k, QJsonValue());
        });
    }
    row->addWidget(divider(body_));
    const std::pair<const char *, const char *> aligns[] = {{"left", "format_align_left"},
                                                            {"center", "format_align_center"},
                                                            {"right", "format_align_right"},
                                                            {"justify", "format_align_justify"}};
    for (const auto &[value, icon] : aligns) {
        const QString v = QString::fromLatin1(value);
        add(QStringLiteral("toolbarAlign-") + v, QString::fromLatin1(icon), [v](auto &e) {
            // Left is the default and is expressed by the absence of the attribute, so choosing it
            // sends null where the other three send their name.
            e.formatLines(QStringLiteral("align"), v == QLatin1String("left") ? QJsonValue() : QJsonValue(v));
        });
    }
    row->addWidget(divider(body_));
    add(QStringLiteral("toolbarNumbered"), QStringLiteral("format_list_numbered"),
        [](auto &e) { e.formatLines(QStringLiteral("list"), QStringLiteral("ordered")); });
    add(QStringLiteral("toolbarBullets"), QStringLiteral("format_list_bulleted"),
        [](auto &e) { e.formatLines(QStringLiteral("list"), QStringLiteral("bullet")); });
    row->addWidget(divider(body_));
    add(QStringLiteral("toolbarQuote"), QStringLiteral("format_quote"),
        [](auto &e) { e.formatLines(QStringLiteral("blockquote"), true); });
    // The new level is counted from the caret's line and stops at 8: level 7 gives 8, and level 8
    // stays 8.
    add(QStringLiteral("toolbarIndent"), QStringLiteral("format_indent_increase"),
        [](auto &e) { e.formatLines(QStringLiteral("indent"), std::min(indentOf(e) + 1, 8)); });
    add(QStringLiteral("toolbarOutdent"), QStringLiteral("format_indent_decrease"), [](auto &e) {
        // Level 2 becomes 1. Level 1 gives 0 and level 0 gives -1, and both send null, so the
        // attribute is removed and not stored as 0.
        const int indent = indentOf(e) - 1;
        e.formatLines(QStringLiteral("indent"), indent > 0 ? QJsonValue(indent) : QJsonValue());
    });
    if (formatSet) {
        add(QStringLiteral("toolbarCut"), QStringLiteral("content_cut"), [](auto &e) { e.cut(); });
        add(QStringLiteral("toolbarCopy"), QStringLiteral("content_copy"), [](auto &e) { e.copy(); });
    }
    row->addWidget(divider(body_));
    row->addWidget(linkButton(QStringLiteral("toolbarLink")));
    // Paste goes through the editor's own paste: HTML only through the document converter.
    add(QStringLiteral("toolbarPaste"), QStringLiteral("content_paste"), [](auto &e) { e.paste(); });
}

// Serves both the toolbar and the insert tab, which is why the key and the size are parameters.
// The button is made inside body_, so this may be called only while rebuild() is filling it.
// Unlike the toolbar's other buttons, it looks the editor up at the press.
QToolButton *ComposeRibbonTab::linkButton(const QString &key, int size)
{
    QToolButton *b = compactButton(key, QStringLiteral("link"), textsFor(this).linkEditTitle(), body_,
                                   &ThemeRoles::onSurface, size);
    QPointer<ComposeRibbonTab> self(this);
    connect(b, &QToolButton::clicked, this, [self] {
        if (self)
            kit::startDetached(editLink(self->editor()), lcComposeRibbon());
    });
    return b;
}

void ComposeRibbonTab::printDraft()
{
    kit::richtext::RichTextEdit *e = editor();
    // Holds no value when there is no editor or when the conversion gives none. Both cases, and
    // HTML of nothing but white space, end in the same notice below instead of an empty page.
    const std::optional<QString> html = e ? kit::richtext::quillDocumentToHtml(e->document()) : std::nullopt;
    if (!html || html->trimmed().isEmpty()) {
        if (NoticeHost *host = NoticeHost::ofWindow(this)) {
            Notice n;
            n.text = textsFor(this).ribbonDraftEmpty();
            host->showNotice(n);
        }
        return;
    }
    const QString subject = session_ ? session_->subject().value() : QString();
    kit::startDetached(ouvrirPageImprimableBrouillon(*html, subject), lcComposeRibbon());
}

// Lays out the shared toolbar, then the message's own commands. rebuild() has checked both
// session_ and the editor, so they are used here without another check.
void ComposeRibbonTab::buildMessage(QHBoxLayout *row)
{
    const AppL10n t = textsFor(this);
    // A reference into the session, good for the length of this build. The handlers below copy the
    // single hook they need, so that they do not depend on it later.
    const ComposeSessionHooks &hooks = session_->hooks();
    QColor ThemeRoles::*const muted = &ThemeRoles::onSurfaceVariant;
    row->addSpacing(8);
    buildToolbar(row, false);
    row->addSpacing(8);
    QToolButton *painter = compactButton(QStringLiteral("ribbonMessagePainterButton"),
                                         QStringLiteral("format_paint"),
                                         painterArmed_ ? t.ribbonPainterHint() : t.ribbonPainter(), body_,
                                         painterArmed_ ? &ThemeRoles::primary : muted);
    // The checked state, tooltip and ink all come from painterArmed_. armPainter() changes that
    // flag and rebuilds, so the button is a picture of the flag and does not keep the state
    // itself.
    painter->setCheckable(true);
    painter->setChecked(painterArmed_);
    connect(painter, &QToolButton::clicked, this, &ComposeRibbonTab::armPainter);
    row->addWidget(painter);
    // Makes a button for one hook of the session. An unset hook disables it; when the hooks
    // change, hooksChanged() brings a rebuild, which enables it.
    const auto hooked = [&](const QString &key, const QString &icon, const QString &tip,
                            std::function<void()> hook) {
        QToolButton *b = compactButton(key, icon, tip, body_, muted);
        b->setEnabled(bool(hook));
        connect(b, &QToolButton::clicked, this, [hook] {
            if (hook)
                hook();
        });
        row->addWidget(b);
    };
    hooked(QStringLiteral("ribbonMessageAttachButton"), QStringLiteral("attach_file"), t.composeAttach(),
           hooks.attach);
    hooked(QStringLiteral("ribbonMessageSignatureButton"), QStringLiteral("signature"),
           t.ribbonInsertSignature(), hooks.insertSignature);
    QToolButton *emoji = compactButton(QStringLiteral("ribbonMessageEmojiButton"), QStringLiteral("mood"),
                                       t.emojiPickerTitle(), body_, muted);
    connect(emoji, &QToolButton::clicked, this, &ComposeRibbonTab::insertEmojiFromPicker);
    row->addWidget(emoji);
    QToolButton *table = compactButton(QStringLiteral("ribbonMessageTableButton"), QStringLiteral("table"),
                                       t.tableInsertTitle(), body_, muted);
    connect(table, &QToolButton::clicked, this, &ComposeRibbonTab::insertTable);
    row->addWidget(table);
    hooked(QStringLiteral("ribbonMessagePictureButton"), QStringLiteral("image"), t.ribbonInsertImage(),
           hooks.insertPicture);
    QToolButton *importance = compactButton(QStringLiteral("ribbonMessageImportanceMenu"),
                                            QStringLiteral("priority_high"), t.composeImportance(), body_,
                                            muted);
    importance->setEnabled(bool(hooks.setImportance));
    importance->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(importance);
    // The first of each pair is the value sent to the hook and also the action's name; the second
    // is shown to the user. Translating the first would break the call.
    const std::pair<QString, QString> levels[] = {{QStringLiteral("HIGH"), t.importanceHigh()},
                                                  {QStringLiteral("NORMAL"), t.importanceNormal()},
                                                  {QStringLiteral("LOW"), t.importanceLow()}};
    // Copied for the menu actions, which live on after this method returns.
    const auto setImportance = hooks.setImportance;
    for (const auto &[value, label] : levels) {
        QAction *a = menu->addAction(label);
        a->setObjectName(value);
        a->setData(value);
        connect(a, &QAction::triggered, this, [setImportance, value = value] {
            if (setImportance)
                setImportance(value);
        });
    }
    importance->setMenu(menu);
    row->addWidget(importance);
    QToolButton *print = compactButton(QStringLiteral("ribbonMessagePrintButton"), QStringLiteral("print"),
                                       t.ribbonPrintDraft(), body_, muted);
    connect(print, &QToolButton::clicked, this, &ComposeRibbonTab::printDraft);
    row->addWidget(print);
    row->addSpacing(8);
    row->addStretch(1);
}

// Builds the groups from left to right and puts the apps last, because their share of the width is
// worked out from what everything before them takes.
void ComposeRibbonTab::buildInsert(QHBoxLayout *row)
{
    const AppL10n t = textsFor(this);
    const ComposeSessionHooks &hooks = session_->hooks();
    // `reason` accompanies the actions that depend on a hook. Those that work on the editor
    // directly, table and emoji, pass std::nullopt.
    const auto tall = [&](const QString &key, const QString &icon, const QString &label,
                          std::function<void()> act, std::optional<QString> reason) {
        return tallAction(icon, label, key, std::move(act), std::move(reason));
    };
    const QString notReady = t.ribbonComposePanelNotReady();
    row->addSpacing(4);
    row->addWidget(new RibbonGroup(t.ribbonInsertFilesGroup(),
                                   {tall(QStringLiteral("insertAttachButton"), QStringLiteral("attach_file"),
                                         t.ribbonAttachMultiline(), hooks.attach, notReady),
                                    tall(QStringLiteral("insertPictureButton"), QStringLiteral("image"),
                                         t.ribbonImage(), hooks.insertPicture, notReady)}));
    QPointer<ComposeRibbonTab> self(this);
    row->addWidget(new RibbonGroup(t.ribbonTables(), {tall(
                                                         QStringLiteral("insertTableButton"),
                                                         QStringLiteral("table"), t.ribbonTable(),
                                                         [self] {
                                                             if (self)
                                                                 self->insertTable();
                                                         },
                                                         std::nullopt)}));
    // The editor's own link button, so it has no label of its own.
    QToolButton *link = linkButton(QStringLiteral("insertLinkButton"), 24);
    row->addWidget(new RibbonGroup(t.ribbonLinks(), {link}));
    row->addWidget(new RibbonGroup(t.signatureTitle(),
                                   {tall(QStringLiteral("insertSignatureButton"), QStringLiteral("signature"),
                                         t.signatureTitle(), hooks.insertSignature, notReady),
                                    tall(
                                        QStringLiteral("insertEmojiButton"), QStringLiteral("mood"),
                                        t.emojiPickerTitle(),
                                        [self] {
                                            if (self)
                                                self->insertEmojiFromPicker();
                                        },
                                        std::nullopt)}));
    row->addSpacing(8);
    row->addWidget(hint(t.ribbonAttachmentsHint(), body_));
    row->addSpacing(8);
    // The suite's compose apps come last, after the hint.
    if (QWidget *apps = buildApps()) {
        row->addWidget(apps);
        row->addStretch(1);
        // What the tab's own commands take, measured once with no app shown: the apps have
        // the rest of the band.
        apps_->fit(0);
        // The width of everything but the apps. If the body asks for 700 px here and apps_ for 60
        // of them, the rest takes 640, and in a band of 1000 px fitApps() offers the apps 360.
        othersWidth_ = body_->sizeHint().width() - apps_->sizeHint().width();
        fitApps();
        return;
    }
    row->addStretch(1);
}

// Setting the same pane again does nothing. Otherwise the old pane is disconnected before the new
// one is stored, so a notification from it can no longer rebuild this tab.
void ComposeRibbonTab::setAppPane(AppPaneController *pane)
{
    if (appPane_ == pane)
        return;
    if (appPane_)
        disconnect(appPane_, nullptr, this, nullptr);
    appPane_ = pane;
    // Only the insert tab shows apps, so the others are spared a rebuild whenever the pane
    // notifies.
    if (appPane_ && kind_ == insert)
        connect(appPane_, &kit::ChangeNotifier::notified, this, &ComposeRibbonTab::rebuild);
    rebuild();
}

// Null when there is no pane or it has no compose apps; buildInsert() then closes the row with a
// stretch alone. Otherwise it sets apps_, which buildInsert() and fitApps() use afterwards.
QWidget *ComposeRibbonTab::buildApps()
{
    if (!appPane_ || appPane_->composeApps().isEmpty())
        return nullptr;
    const QList<MailApp> &apps = appPane_->composeApps();
    QPointer<ComposeRibbonTab> self(this);
    // Shared by the app buttons and the menu rows. It does nothing when the tab is gone or there
    // is no editor for the app to work with.
    const auto open = [self](const MailApp &app) {
        if (!self || !self->editor())
            return;
        // The tab and the app are passed as arguments and not captured: a coroutine copies its
        // parameters into its own frame, but the captures would vanish with this temporary lambda
        // at the end of the statement.
        kit::startDetached(
            [](QPointer<ComposeRibbonTab> tab, MailApp app) -> QCoro::Task<> {
                co_await showMessageExtension(tab, app, tab->editor());
            }(self, app),
            lcComposeRibbon());
    };
    const AppL10n t = textsFor(this);
    // The button is made before its action knows what it stands for.
    auto fitting = std::make_shared<QPointer<FittingActions>>();
    const auto showMenu = [self, open, fitting] {
        // *fitting is empty until the row has been made, and turns null again when a rebuild
        // deletes the row.
        if (!self || !self->appPane_ || !*fitting)
            return;
        FittingActions *row = *fitting;
        // Found by object name, so this text must stay the same as the key given to the button
        // below.
        QWidget *at = row->findChild<QWidget *>(QStringLiteral("insertAppsMoreButton"));
        // The menu takes up where the buttons stop: with ten apps and shown() at 3 it lists those
        // at index 3 to 9. It is made at each press, because the number of visible buttons changes
        // with the width.
        QMenu *menu = appsListMenu(self, self->appPane_->composeApps().mid(row->shown()),
                                   {.menu = QStringLiteral("insertAppsMenu"),
                                    .list = QStringLiteral("insertAppsList"),
                                    .entries = QStringLiteral("insertAppsEntries"),
                                    .keyPrefix = QStringLiteral("insertApp-")},
                                   open);
        // Each press makes a new menu under the tab; without this the closed ones would pile up
        // there until the tab is destroyed.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at->mapToGlobal(QPoint(0, at->height())));
    };
    QWidget *more = tallAction(QStringLiteral("apps"), t.moreActions(),
                               QStringLiteral("insertAppsMoreButton"), showMenu, std::nullopt);
    // Makes the button for one app when the row asks for it. The capture copies the list, although
    // `apps` is a reference, so the indices stay valid even if the pane's own list changes later.
    const auto make = [apps, open](int index, QWidget *parent) -> QWidget * {
        const MailApp &app = apps.at(index);
        QWidget *action = tallAction(
            AppPane::iconFor(app.iconKey), app.name.oneLine(), QStringLiteral("insertApp-") + app.id,
            [open, app] { open(app); }, std::nullopt);
        action->setParent(parent);
        return action;
    };
    apps_ = new FittingActions(int(apps.size()), make, more, nullptr);
    *fitting = apps_;
    return new RibbonGroup(t.ribbonApplications(), {apps_.data()});
}

// The nearest band among the tab's ancestors, or null while the tab has not been placed in one.
SidewaysBand *ComposeRibbonTab::band() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *found = qobject_cast<SidewaysBand *>(w))
            return found;
    return nullptr;
}

// Gives the apps what the surrounding band has left once the other groups have theirs. It does
// nothing before the first build or when the tab shows no apps.
void ComposeRibbonTab::fitApps()
{
    if (!apps_ || !body_)
        return;
    SidewaysBand *around = band();
    // The tab can be built before it is placed in a band, so the filter is installed by the first
    // call that finds one. The flag spares doing so again at each resize.
    if (around && !watchingBand_) {
        around->installEventFilter(this);
        watchingBand_ = true;
    }
    // The band's width and not the tab's, since the content can be wider than the part of it in
    // view. The tab's own width stands in when there is no band.
    const int room = around ? around->width() : width();
    apps_->fit(room - othersWidth_);
}

bool ComposeRibbonTab::eventFilter(QObject *watched, QEvent *event)
{
    // Before the band lays its content out for the new width, so it lays out what fits.
    if (event->type() == QEvent::Resize && watched == band())
        fitApps();
    return QWidget::eventFilter(watched, event);
}

// Needs a session but no editor: the controls here work through the hooks alone.
void ComposeRibbonTab::buildOptions(QHBoxLayout *row)
{
    const AppL10n t = textsFor(this);
    const ComposeSessionHooks &hooks = session_->hooks();
    const QString notReady = t.ribbonComposePanelNotReady();
    row->addSpacing(4);
    auto *box = new QCheckBox(t.ribbonCcBcc(), body_);
    box->setObjectName(QStringLiteral("optionsCcBccCheckbox"));
    // Shows the session's flag at the time of the build. When the flag changes, ccBccVisible()
    // notifies and the whole tab, this box included, is built again.
    box->setChecked(session_->ccBccVisible().value());
    box->setEnabled(bool(hooks.toggleCcBcc));
    const auto toggle = hooks.toggleCcBcc;
    // The window toggles and reports the new flag back through the session.
    connect(box, &QCheckBox::clicked, this, [toggle] {
        if (toggle)
            toggle();
    });
    row->addWidget(new RibbonGroup(t.ribbonFields(), {box}));
    const auto importance = hooks.setImportance;
    const auto small = [&](const QString &key, const QString &icon, const QString &label,
                           const QString &value) {
        // Stays empty when the hook is unset. Wrapping the unset hook in a lambda would give the
        // action something callable, and it would look usable while doing nothing.
        std::function<void()> act;
        if (importance)
            act = [importance, value] { importance(value); };
        return new RibbonSmallAction(icon, label, key, act, notReady);
    };
    row->addWidget(
        new RibbonGroup(t.composeImportance(),
                        {new RibbonSmallStack(
                            {small(QStringLiteral("optionsImportanceHigh"), QStringLiteral("priority_high"),
                                   t.ribbonImportanceHigh(), QStringLiteral("HIGH")),
                             small(QStringLiteral("optionsImportanceNormal"), QStringLiteral("remove"),
                                   t.importanceNormal(), QStringLiteral("NORMAL")),
                             small(QStringLiteral("optionsImportanceLow"), QStringLiteral("arrow_downward"),
                                   t.ribbonImportanceLow(), QStringLiteral("LOW"))})}));
    RibbonTallAction::Options save;
    save.icon = QStringLiteral("save");
    save.label = t.actionSave();
    save.key = QStringLiteral("optionsSaveDraftButton");
    // An unset hook is passed on as an empty function together with the reason, as for the
    // importance actions.
    save.onPressed = hooks.saveDraft;
    save.disabledReason = notReady;
    row->addWidget(new RibbonGroup(t.ribbonDraftGroup(), {new RibbonTallAction(save)}));
    row->addSpacing(8);
    row->addWidget(hint(t.ribbonAutoSave(), body_));
    row->addSpacing(8);
    row->addStretch(1);
}

// Switches the painter on or off. Arming takes the style at the cursor and then waits: the next
// real selection in the same editor receives it, through onEditorChangedForPainter(), and the
// painter goes off again.
void ComposeRibbonTab::armPainter()
{
    if (painterArmed_) {
        disarmPainter();
        return;
    }
    kit::richtext::RichTextEdit *e = editor();
    if (!e)
        return;
    captured_.clear();
    const QMap<QString, QJsonValue> style = selectionStyle(*e);
    // Keys missing from the style are not stored, and that absence has a meaning: applying the
    // painter removes those attributes from the target.
    for (const QString &k : painterKeys())
        if (style.contains(k))
            captured_.insert(k, style.value(k));
    painterArmed_ = true;
    watched_ = e;
    watchConnection_ = connect(e, &QTextEdit::selectionChanged, this,
                               &ComposeRibbonTab::onEditorChangedForPainter);
    // Shows the painter button as armed, with its other tooltip and ink.
    rebuild();
}

// Called for each change of selection while the painter is armed. A bare caret movement has equal
// start and end and leaves it armed, so the user can click elsewhere before selecting.
void ComposeRibbonTab::onEditorChangedForPainter()
{
    if (!painterArmed_ || !watched_)
        return;
    const kit::richtext::TextSelection s = watched_->selection();
    if (s.start() == s.end())
        return; // waits for a real selection
    // Both are copied first, because disarmPainter() clears watched_ and captured_.
    const QPointer<kit::richtext::RichTextEdit> target = watched_;
    const QMap<QString, QJsonValue> captured = captured_;
    // Disarmed before the formatting starts, so a selection change caused by the formatting itself
    // cannot enter here a second time.
    disarmPainter();
    const QMap<QString, QJsonValue> current = selectionStyle(*target);
    // Makes the target match the captured style instead of adding to it. With bold and a colour
    // captured and an italic target, bold and the colour are set and italic is removed.
    for (const QString &k : painterKeys()) {
        if (captured.contains(k))
            target->formatSelection(k, captured.value(k));
        else if (current.contains(k))
            target->formatSelection(k, QJsonValue());
    }
}

// Puts the painter back to rest, both after it has been used and when its button is pressed again.
// The rebuild at the end redraws that button as unarmed.
void ComposeRibbonTab::disarmPainter()
{
    QObject::disconnect(watchConnection_);
    watched_.clear();
    captured_.clear();
    painterArmed_ = false;
    rebuild();
}

// The picker is awaited, and meanwhile the tab may be destroyed or the session changed. The tab is
// therefore held by a QPointer and checked afterwards, and the editor is looked up after the
// choice, not before. No choice leaves the text as it was.
void ComposeRibbonTab::insertEmojiFromPicker()
{
    QPointer<ComposeRibbonTab> self(this);
    // The guarded pointer is a parameter and not a capture, so that it lives in the coroutine's
    // frame after this temporary lambda is gone.
    kit::startDetached(
        [](QPointer<ComposeRibbonTab> self) -> QCoro::Task<> {
            const std::optional<QString> emoji = co_await showEmojiPicker(self);
            if (!self || !emoji)
                co_return;
            if (kit::richtext::RichTextEdit *e = self->editor())
                insertEmoji(*e, *emoji);
        }(self),
        lcComposeRibbon());
}

// Used by both the message and the insert tab. The editor is looked up at the press, and without
// one nothing happens.
void ComposeRibbonTab::insertTable()
{
    kit::richtext::RichTextEdit *e = editor();
    if (!e)
        return;
    kit::startDetached(kit::richtext::insertNewTable(e, e, compose::editorTexts(textsFor(this)).table),
                       lcComposeRibbon());
}

} // namespace ribbon
