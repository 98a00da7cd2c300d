/*
 * Hands shell widgets their texts by forwarding to the shared viewTexts lookup.
 */
#include "app/shell/shell_texts.h"

#include "core/widgets/dialog_page.h"

#include <QWidget>

AppL10n textsFor(const QWidget *widget)
{
    return viewTexts(widget);
}
