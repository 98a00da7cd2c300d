/*
 * Gives the reading views their text catalogue through viewTexts and wraps a text as a Notice.
 */
#include "features/messages/presentation/reading/reading_texts.h"

#include "core/widgets/dialog_page.h"
#include "core/widgets/notice.h"

#include <QWidget>

AppL10n readingTexts(const QWidget *view)
{
    return viewTexts(view);
}

Notice textNotice(const QString &text)
{
    Notice notice;
    notice.text = text;
    return notice;
}
