// The English texts of the table editor, as the tests hand them to it.
#pragma once

#include "kit/richtext/editor/table_editor_texts.h"

inline kit::richtext::TableEditorTexts tableTexts()
{
    return {QStringLiteral("Insert a table"), QStringLiteral("Edit table"), QStringLiteral("Rows"),
            QStringLiteral("Columns"),        QStringLiteral("Cancel"),     QStringLiteral("Insert"),
            QStringLiteral("Apply")};
}
