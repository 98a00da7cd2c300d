#include "features/messages/presentation/reading/reading_texts.h"

#include "core/widgets/notice.h"
#include "core/widgets/provided.h"
#include "l10n/l10n.h"

#include <QWidget>

AppL10n readingTexts(const QWidget *view)
{
    if (const L10n *l10n = provided<L10n>(view))
        return l10n->current();
    return L10n().current();
}

Notice textNotice(const QString &text)
{
    Notice notice;
    notice.text = text;
    return notice;
}
