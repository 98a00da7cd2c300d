// The editor's link button: add a link on the selection, or change or remove the link under
// the caret. Only addresses that open a page, a mail or a call are kept.
#pragma once

#include "l10n/app_l10n.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace kit::richtext {
class RichTextEdit;
}

// What the link dialog starts from: the selected text (or the whole link under the caret)
// and its current address.
struct LinkTarget {
    qsizetype start = 0;
    qsizetype end = 0;
    QString text;
    std::optional<QString> address; // set: the range is one link already
    // False when the range spans lines or holds an embed: only its address can change.
    bool textEditable = true;
};

// The dialog's answer: the text to show and the address, or no address to remove the link.
struct LinkAnswer {
    QString text;
    std::optional<QString> address;
};

// The address as it will be kept: a bare "name@host" becomes a "mailto:" and a bare host a
// "https://" address; nothing for an empty address or one with another scheme.
std::optional<QString> normalizedLinkAddress(const QString &typed);

LinkTarget linkTargetAt(const kit::richtext::RichTextEdit &editor);
void applyLink(kit::richtext::RichTextEdit &editor, const LinkTarget &target, const LinkAnswer &answer);

QCoro::Task<std::optional<LinkAnswer>> showLinkEditor(QWidget *context, LinkTarget target);

// Opens the dialog on the editor's selection and applies the answer.
QCoro::Task<> editLink(kit::richtext::RichTextEdit *editor);
