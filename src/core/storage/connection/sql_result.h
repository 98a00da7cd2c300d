// What the database connection hands back for a statement or a batch: the rows of the
// last statement, or the failure's text.
#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

struct SqlResult {
    QList<QVariantList> rows;
    qint64 rowsAffected = 0;
    QString error; // empty on success

    bool ok() const { return error.isEmpty(); }
};
