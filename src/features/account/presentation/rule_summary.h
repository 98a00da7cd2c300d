// The one-line description of a rule in the rules list: its condition (and second condition),
// then " -> " and its action, with the folder's name for a move.
#pragma once

#include "features/account/domain/folder.h"
#include "features/account/domain/mail_rule.h"
#include "l10n/app_l10n.h"

#include <QList>
#include <QString>

namespace rule_summary {

// A type value outside the known ones is shown as its raw text.
QString conditionLabel(const QString &type, const AppL10n &t);
QString actionLabel(const QString &type, const AppL10n &t);
QString actionSummary(const MailRule &rule, const QList<Folder> &folders, const AppL10n &t);
QString summary(const MailRule &rule, const QList<Folder> &folders, const AppL10n &t);

} // namespace rule_summary
