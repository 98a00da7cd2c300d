#include "app/shell/ribbon/ribbon_texts.h"

#include "core/widgets/provided.h"
#include "l10n/l10n.h"

#include <QWidget>

namespace ribbon {

namespace {

// The program's choice, for a widget not (yet) under a window that holds the user's language.
const L10n &ribbonSystemLanguage()
{
    return L10n::program();
}

} // namespace

AppL10n textsFor(const QWidget *widget)
{
    if (L10n *l10n = languageOf(widget))
        return l10n->current();
    return ribbonSystemLanguage().current();
}

QString languageCodeOf(const QWidget *widget)
{
    const L10n *l10n = languageOf(widget);
    return (l10n ? l10n : &ribbonSystemLanguage())->locale().languageCode();
}

L10n *languageOf(const QWidget *widget)
{
    return provided<L10n>(widget);
}

} // namespace ribbon
