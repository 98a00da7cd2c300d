// The compose window's texts and small rules that do not need a window: the attachment
// mention test, the size texts, the saved-at and scheduled texts, the fingerprint, and the
// catalogue texts handed to the rich-text editor.
#pragma once

#include "kit/richtext/editor/rich_text_edit.h"
#include "l10n/app_l10n.h"

#include <QDateTime>
#include <QString>

namespace compose {

// Whether the subject and body mention an attached file (a plain substring test on the
// lower-cased text, so a quoted earlier message counts too).
bool mentionsAttachment(const QString &subject, const QString &bodyText);

// The size of an attachment limit: whole MB from 1 MiB up, whole KB from 1 KiB, else bytes.
QString formatAttachmentSizeL10n(const AppL10n &texts, qint64 bytes);

// "Draft saved at 09:05" for the time of the last save.
QString savedAtText(const AppL10n &texts, const QDateTime &savedAt);

// "05/03 a 08h00": day, month, hours and minutes of a scheduled send, no year.
QString scheduledWhen(const QDateTime &at);

// The content a save would carry, joined with NUL: two equal fingerprints mean nothing to save.
QString fingerprint(const QString &to, const QString &cc, const QString &bcc, const QString &subject,
                    const QString &bodyText, const std::optional<QString> &bodyHtml);

// The day picker's last offered day: 1 January of the year after next.
QDate lastScheduleDay(const QDate &today);

kit::richtext::RichTextEdit::Texts editorTexts(const AppL10n &texts);

} // namespace compose
