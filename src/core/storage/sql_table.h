// The definition of one table of the local database.
#pragma once

#include <QString>
#include <QStringList>

struct SqlTable {
    QString name;
    QStringList columns;         // in declaration order
    QStringList requiredColumns; // NOT NULL without a default: needed by every insert
    QString createStatement;
};

// Present columns of a value set, in column order. A null QVariant writes NULL.
using SqlColumnValues = QList<std::pair<QString, QVariant>>;
