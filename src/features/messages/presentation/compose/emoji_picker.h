// The emoji picker: a fixed set in six categories; a click returns the emoji's text.
#pragma once

#include "l10n/app_l10n.h"

#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace kit::richtext {
class RichTextController;
}

// The categories in order, each with its emoji in order (exact texts, some with U+FE0F).
const QList<QPair<QString, QStringList>> &emojiSet();
// The catalogue label of a category key; any other key comes back unchanged.
QString emojiCategoryLabel(const AppL10n &texts, const QString &key);

// The chosen emoji, or nothing when the picker was closed without a choice.
QCoro::Task<std::optional<QString>> showEmojiPicker(QWidget *context);

// Puts `emoji` at the caret (before the final line end without a selection) and leaves the
// caret right after it, its length counted in UTF-16 code units.
void insertEmoji(kit::richtext::RichTextController &controller, const QString &emoji);
