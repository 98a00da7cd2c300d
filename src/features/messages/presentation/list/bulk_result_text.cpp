/*
 * Picks the notice from the two counts: 0 of 5 gives the nothing-done text, 3 of 5 the partial
 * text with 2 left over, 5 of 5 the success text.
 */
#include "features/messages/presentation/list/bulk_result_text.h"

#include "l10n/app_l10n.h"

QString bulkResultText(int selected, int done, const std::function<QString(int)> &success, const AppL10n &l10n)
{
    if (done <= 0)
        return selected <= 1 ? l10n.messageListBulkNoneSingle() : l10n.messageListBulkNoneMultiple(selected);
    if (done < selected)
        return l10n.messageListBulkPartial(success(done), selected - done);
    return success(done);
}
