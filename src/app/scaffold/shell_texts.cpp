/*
 * Finds the texts for a widget; the fallback is made once and kept until exit.
 */
#include "app/scaffold/shell_texts.h"

#include "core/widgets/provided.h"
#include "l10n/l10n.h"

#include <QWidget>

AppL10n textsFor(const QWidget *widget)
{
    if (L10n *l10n = provided<L10n>(widget))
        return l10n->current();
    static L10n *fallback = new L10n;
    return fallback->current();
}
