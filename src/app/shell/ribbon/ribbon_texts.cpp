#include "app/shell/ribbon/ribbon_texts.h"

#include "core/widgets/provided.h"
#include "l10n/l10n.h"

#include <QWidget>

namespace ribbon {

AppL10n textsFor(const QWidget *widget)
{
    if (L10n *l10n = languageOf(widget))
        return l10n->current();
    static L10n *fallback = new L10n;
    return fallback->current();
}

L10n *languageOf(const QWidget *widget)
{
    return provided<L10n>(widget);
}

} // namespace ribbon
