#pragma once
#include "data/TMyADOQuery.h"
#include <QHash>
#include <QString>

namespace kv::data {

// The declared length of a table's text columns (character_maximum_length), so that an
// edit cuts a long text at entry instead of the database refusing it at the save. Read
// from information_schema once per table and database, then kept.
class ColumnWidths {
public:
    // Characters the column takes; 0 when it has no limit (text, numbers) or does not
    // exist. Errors throw DbError.
    static int maxLength(const QString &table, const QString &column, QSqlDatabase db = sharedConnection());
    // Every limited column of the table, by lower-case column name.
    static QHash<QString, int> table(const QString &table, QSqlDatabase db = sharedConnection());
    // Forgets what was read (after a schema step changed a column).
    static void clear();
};

} // namespace kv::data
