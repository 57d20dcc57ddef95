/*
 * Caches the declared lengths of text columns by database and lower-case table name, behind one
 * mutex that table and clear share.
 */
#include "data/ColumnWidths.h"
#include <QMutex>

namespace kv::data {

namespace {
QMutex g_lock;
QHash<QString, QHash<QString, int>> &cache()
{
    static QHash<QString, QHash<QString, int>> c;
    return c;
}
} // namespace

QHash<QString, int> ColumnWidths::table(const QString &table, QSqlDatabase db)
{
    // Names are folded: tables are created unquoted, callers spell them as the schema does.
    const QString key = db.databaseName() + u'/' + table.toLower();
    {
        QMutexLocker lock(&g_lock);
        const auto it = cache().constFind(key);
        if (it != cache().constEnd())
            return *it;
    }
    QHash<QString, int> widths;
    TMyADOQuery q(db);
    q.setSql(QStringLiteral("select lower(column_name), character_maximum_length from information_schema.columns "
                            "where table_schema = current_schema() and lower(table_name) = :v0 "
                            "and character_maximum_length is not null"));
    q.setParams({table.toLower()});
    q.Open();
    for (; !q.Eof(); q.Next())
        widths.insert(q.Fields(0).AsString(), q.Fields(1).AsInteger());
    q.Close();
    QMutexLocker lock(&g_lock);
    cache().insert(key, widths);
    return widths;
}

int ColumnWidths::maxLength(const QString &table, const QString &column, QSqlDatabase db)
{
    // A column missing from the map, whether unlimited or unknown, gives 0; a varchar(40) column
    // gives 40.
    return ColumnWidths::table(table, db).value(column.toLower(), 0);
}

void ColumnWidths::clear()
{
    QMutexLocker lock(&g_lock);
    cache().clear();
}

} // namespace kv::data
