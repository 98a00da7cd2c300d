// The schema of the local database (version 4) and the steps that create or upgrade a
// file to it. Version 1 held the two cache tables, version 2 added the outbox, version 3
// the queue of offline changes, version 4 the last answer of the account list (the accounts
// and their folders), so that a start without the service still shows the folders.
#pragma once

#include "core/storage/sql_table.h"

#include <QList>
#include <QStringList>

class QSqlDatabase;

class LocalDatabaseSchema {
public:
    static constexpr int version = 4;

    static const SqlTable &cachedSummaries();
    static const SqlTable &cachedBodies();
    static const SqlTable &outboxMessages();
    static const SqlTable &desiredStates();
    static const SqlTable &cachedAccounts();
    // The four tables in declaration (and creation) order.
    static QList<const SqlTable *> allTables();
    static const QStringList &indexStatements();

    // Brings an open file to the current version. The creation or upgrade steps, the
    // indexes and the new user version are one transaction, so an interrupted migration
    // leaves the file as it was. Returns an error text, empty on success.
    static QString migrate(QSqlDatabase &db);
};
