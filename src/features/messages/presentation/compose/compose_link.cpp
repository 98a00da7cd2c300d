/*
 * Adds, changes and removes links in the rich text editor. editLink drives it: linkTargetAt works
 * out the range and any link already there, showLinkEditor asks for text and address, and
 * applyLink writes the answer back. An answer without an address means "remove the link", while no
 * answer at all means the dialog was cancelled. Ranges are document positions taken before the
 * dialog opens, so they are checked against the editor again before use. Addresses typed in the
 * dialog reach the editor only through normalizedLinkAddress.
 */
#include "features/messages/presentation/compose/compose_link.h"

#include "core/widgets/dialog_page.h"
#include "kit/dialogs/show_app_dialog.h"
#include "kit/richtext/delta.h"
#include "kit/richtext/editor/rich_text_edit.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonValue>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QVBoxLayout>

namespace {

const QString kLink = QStringLiteral("link");

// A stretch of text under one link. The end is exclusive: a link on the characters 5 to 8 has
// start 5 and end 9.
struct AnchorRun {
    int start = 0;
    int end = 0;
    QString href;
};

// The link run holding the character at `position`, within its line.
std::optional<AnchorRun> anchorRunAt(const QTextDocument &document, int position)
{
    // Qt counts the closing paragraph separator as a character, so "abc" has a count of 4 and its
    // last real position is 2. An empty document has a count of 1 and accepts no position.
    if (position < 0 || position >= document.characterCount() - 1)
        return std::nullopt;
    const QTextBlock block = document.findBlock(position);
    // Collected into a list because the search below has to walk both backwards and forwards from
    // the fragment it finds.
    QList<QTextFragment> fragments;
    for (auto it = block.begin(); !it.atEnd(); ++it)
        fragments << it.fragment();
    for (qsizetype i = 0; i < fragments.size(); ++i) {
        const QTextFragment &f = fragments.at(i);
        if (!f.contains(position))
            continue;
        if (!f.charFormat().isAnchor() || f.charFormat().anchorHref().isEmpty())
            return std::nullopt;
        // Widened on both sides while the address stays the same. With a link on 5 to 9 whose
        // second half is bold, the fragments are 5 to 7 and 7 to 9, and position 7 still gives 5
        // to 9.
        AnchorRun run{f.position(), f.position() + f.length(), f.charFormat().anchorHref()};
        // Formats other than the link may split one link into several fragments.
        for (qsizetype j = i - 1; j >= 0 && fragments.at(j).charFormat().anchorHref() == run.href; --j)
            run.start = fragments.at(j).position();
        for (qsizetype j = i + 1;
             j < fragments.size() && fragments.at(j).charFormat().anchorHref() == run.href; ++j)
            run.end = fragments.at(j).position() + fragments.at(j).length();
        return run;
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> normalizedLinkAddress(const QString &typed)
{
    const QString address = typed.trimmed();
    // Blanks around the address are forgiven, but one inside it refuses the whole address.
    if (address.isEmpty() || address.contains(QRegularExpression(QStringLiteral("\\s"))))
        return std::nullopt;
    static const QRegularExpression scheme(QStringLiteral("^([a-zA-Z][a-zA-Z0-9+.-]*):"));
    const QRegularExpressionMatch match = scheme.match(address);
    if (match.hasMatch()) {
        static const QStringList allowed{QStringLiteral("http"), QStringLiteral("https"),
                                         QStringLiteral("mailto"), QStringLiteral("tel")};
        const QString name = match.captured(1).toLower();
        if (!allowed.contains(name))
            return std::nullopt;
        // A scheme with nothing after it leads nowhere.
        const QString rest = address.mid(match.capturedLength()).remove(QLatin1Char('/'));
        if (rest.isEmpty())
            return std::nullopt;
        // Returned as typed; only the comparison with the allowed schemes ignores case.
        return address;
    }
    if (address.contains(QLatin1Char('@')) && !address.contains(QLatin1Char('/')))
        return QStringLiteral("mailto:") + address;
    return QStringLiteral("https://") + address;
}

LinkTarget linkTargetAt(const kit::richtext::RichTextEdit &editor)
{
    const QTextDocument &document = *editor.textDocument();
    const QTextCursor cursor = editor.textCursor();
    LinkTarget target;
    if (cursor.hasSelection()) {
        target.start = cursor.selectionStart();
        target.end = cursor.selectionEnd();
        const std::optional<AnchorRun> run = anchorRunAt(document, int(target.start));
        // The address is offered only when one link covers the whole selection. With a link on 5
        // to 9, selecting 6 to 8 finds it, but selecting 6 to 12 does not.
        if (run && run->end >= target.end)
            target.address = run->href;
    } else {
        const int at = cursor.position();
        std::optional<AnchorRun> run = anchorRunAt(document, at);
        // The character after the cursor is tried first, then the one before it, so a cursor right
        // behind a link still edits that link: for a link on 5 to 9 and a cursor at 9, position 8
        // finds it.
        if (!run)
            run = anchorRunAt(document, at - 1);
        // Inside a link the whole link becomes the target; elsewhere the range is empty and marks
        // where to insert.
        target.start = run ? run->start : at;
        target.end = run ? run->end : at;
        if (run)
            target.address = run->href;
    }
    // QTextCursor takes only a non-const document. This one just selects and reads, so the
    // document stays unchanged.
    QTextCursor range(const_cast<QTextDocument *>(&document));
    range.setPosition(int(target.start));
    range.setPosition(int(target.end), QTextCursor::KeepAnchor);
    QString text = range.selectedText();
    // These stand for paragraph ends, line breaks and embedded objects, which a one-line field
    // cannot carry. Each is shown as a space and the text is locked, so that applyLink never
    // writes the flattened text over the original.
    const QList<QChar> breaks{QChar::ParagraphSeparator, QChar::LineSeparator,
                              QChar::ObjectReplacementCharacter};
    for (const QChar c : breaks) {
        if (text.contains(c)) {
            target.textEditable = false;
            text.replace(c, QLatin1Char(' '));
        }
    }
    target.text = text;
    return target;
}

void applyLink(kit::richtext::RichTextEdit &editor, const LinkTarget &target, const LinkAnswer &answer)
{
    const bool hasRange = target.end > target.start;
    // No address means removal: the range loses its link and keeps its text, and the cursor ends
    // up behind it. With an empty range there is nothing to remove.
    if (!answer.address) {
        if (hasRange) {
            editor.setSelection({target.start, target.end});
            editor.formatSelection(kLink, QJsonValue());
            editor.setSelection({target.end, target.end});
        }
        return;
    }
    // A link inserted at the cursor without a text shows its own address. For an existing range an
    // empty text stays empty, which the next test reads as "keep the text".
    const QString text = answer.text.isEmpty() && !hasRange ? *answer.address : answer.text;
    // When the text is locked, empty or unchanged, only the link format is set, so bold and other
    // formats inside the range survive. Otherwise the new text goes in carrying the link alone.
    if (hasRange && (!target.textEditable || text.isEmpty() || text == target.text)) {
        editor.setSelection({target.start, target.end});
        editor.formatSelection(kLink, *answer.address);
        editor.setSelection({target.end, target.end});
    } else {
        kit::richtext::Delta inserted;
        inserted.insert(text, {{kLink, *answer.address}});
        editor.setSelection({target.start, target.end});
        editor.insertContent(inserted);
        // Counted from the new text, whose length may differ from the old range: start 5 with
        // "abc" puts the cursor at 8.
        const qsizetype after = target.start + text.size();
        editor.setSelection({after, after});
    }
    // What is typed after the link is plain text.
    editor.formatSelection(kLink, QJsonValue());
}

// Three outcomes come back from the dialog: an invalid variant for cancel, a map with only the
// text for removal, and a map with text and address for applying.
QCoro::Task<std::optional<LinkAnswer>> showLinkEditor(QWidget *context, LinkTarget target)
{
    const AppL10n t = viewTexts(context);
    kit::AppDialogBuilder buildDialog = [t, target](kit::AppDialogRoute &route) {
        QWidget *page = appDialogPage(QStringLiteral("linkEditDialog"), 420);
        auto *column = static_cast<QVBoxLayout *>(page->layout());
        column->addWidget(appDialogTitle(t.linkEditTitle(), page));

        auto *form = new QFormLayout;
        auto *text = new QLineEdit(target.text, page);
        text->setObjectName(QStringLiteral("linkTextField"));
        text->setReadOnly(!target.textEditable);
        auto *address = new QLineEdit(target.address.value_or(QString()), page);
        address->setObjectName(QStringLiteral("linkAddressField"));
        address->setPlaceholderText(QStringLiteral("https://"));
        form->addRow(t.linkEditText(), text);
        form->addRow(t.linkEditAddress(), address);
        column->addLayout(form);

        QHBoxLayout *actions = appDialogActions(page);
        // Removal is offered only when the target already carries a link.
        if (target.address) {
            QPushButton *remove = appDialogButton(t.linkEditRemove(), QStringLiteral("text"), page,
                                                  QStringLiteral("linkRemoveButton"));
            QObject::connect(remove, &QPushButton::clicked, &route, [&route, text] {
                route.close(QVariantMap{{QStringLiteral("text"), text->text()}});
            });
            actions->insertWidget(0, remove);
        }
        QPushButton *cancel = appDialogButton(t.actionCancel(), QStringLiteral("text"), page,
                                              QStringLiteral("linkCancelButton"));
        QObject::connect(cancel, &QPushButton::clicked, &route, [&route] { route.close(); });
        actions->addWidget(cancel);
        QPushButton *apply = appDialogButton(t.actionOk(), QStringLiteral("filled"), page,
                                             QStringLiteral("linkApplyButton"));
        apply->setDefault(true);
        const auto check = [apply, address] {
            apply->setEnabled(normalizedLinkAddress(address->text()).has_value());
        };
        // Run once by hand, since textChanged does not fire for the text the field was built with.
        check();
        QObject::connect(address, &QLineEdit::textChanged, apply, check);
        const auto accept = [&route, text, address] {
            // Checked again because Return in the address field also leads here, even while the
            // apply button is disabled. An address that is refused leaves the dialog open.
            const std::optional<QString> kept = normalizedLinkAddress(address->text());
            if (kept)
                route.close(
                    QVariantMap{{QStringLiteral("text"), text->text()}, {QStringLiteral("address"), *kept}});
        };
        QObject::connect(apply, &QPushButton::clicked, &route, accept);
        QObject::connect(address, &QLineEdit::returnPressed, &route, accept);
        actions->addWidget(apply);
        // The text field gets the focus only when there is no link yet and its text is empty and
        // editable; otherwise the address is the part still to be filled in or changed.
        QWidget *first = target.address || !target.textEditable || !target.text.isEmpty() ? address : text;
        first->setFocus();
        return page;
    };
    const QVariant answer = co_await kit::showAppDialog(context, std::move(buildDialog));
    if (!answer.isValid())
        co_return std::nullopt;
    const QVariantMap map = answer.toMap();
    LinkAnswer out;
    out.text = map.value(QStringLiteral("text")).toString();
    // Tests for the key itself, because its absence is what tells removal from applying.
    if (map.contains(QStringLiteral("address")))
        out.address = map.value(QStringLiteral("address")).toString();
    co_return out;
}

QCoro::Task<> editLink(kit::richtext::RichTextEdit *editor)
{
    if (!editor)
        co_return;
    // The editor can be destroyed while the dialog is open, so after the wait only this guarded
    // pointer is used.
    QPointer<kit::richtext::RichTextEdit> guard(editor);
    const LinkTarget target = linkTargetAt(*editor);
    const std::optional<LinkAnswer> answer = co_await showLinkEditor(editor, target);
    if (!guard || !answer)
        co_return;
    // The text may have changed while the dialog was open: apply only to what is still there.
    if (target.end > guard->length())
        co_return;
    applyLink(*guard, target, *answer);
}
