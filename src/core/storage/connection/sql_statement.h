// One SQL statement with its positional ("?") arguments. Values are always bound, never
// pasted into the text.
#pragma once

#include <QString>
#include <QVariantList>

struct SqlStatement {
    QString sql;
    QVariantList binds;
};
