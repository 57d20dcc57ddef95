/*
 * Reads and changes the rows of the two category tables, each statement through TMyADOQuery with
 * the table name chosen by tableName. insertCategoryRow is the only one run in a transaction: it
 * picks a helper for the connection, holds the table's check lock while it reads the largest ID,
 * writes the new row and commits. The other functions run one statement each on the query's
 * default connection.
 */
#include "data/CategoryTree.h"
#include "data/CheckLock.h"
#include "data/DbError.h"
#include "data/TRmoHelper.h"
#include "data/TMyADOQuery.h"

namespace kv::data {

namespace {
// Largest ID in the table, or 0 when the query gives no row; read inside insertCategoryRow's
// locked transaction.
int maxId(CategoryTable table, QSqlDatabase db)
{
    TMyADOQuery q(db);
    q.setSql(QStringLiteral("select max(ID) from ") + tableName(table));
    q.Open();
    return q.Eof() ? 0 : q.Fields(0).AsInteger();
}
} // namespace

QString tableName(CategoryTable table)
{
    switch (table) {
    case CategoryTable::Product_Lb: return QStringLiteral("Product_Lb");
    case CategoryTable::Services_Lb: return QStringLiteral("Services_Lb");
    }
    // Both enumerators return above, so only a value outside the enum gets here.
    Q_UNREACHABLE();
}

QVector<CategoryRow> readCategoryRows(CategoryTable table)
{
    TMyADOQuery q;
    q.setSql(QStringLiteral("select ID, Father_Num, Child_Num, NoteName, Folder, FileType from %1 order by ID")
                 .arg(tableName(table)));
    q.Open();
    QVector<CategoryRow> rows;
    for (; !q.Eof(); q.Next())
        rows.append({q.Fields(0).AsInteger(), q.Fields(1).AsString(), q.Fields(2).AsString(), q.Fields(3).AsString(),
                     q.Fields(4).AsBoolean(), q.Fields(5).AsInteger()});
    return rows;
}

TTree_NodeDate insertCategoryRow(CategoryTable table, const QString &parentCode, QSqlDatabase db)
{
    const QString name = tableName(table);
    // The data module's helper when it owns this connection, so a save already open on it
    // is refused rather than committed from here.
    TRmoHelper own;
    TRmoHelper *helper = TRmoHelper::global();
    // A helper of its own on db is used when there is no global one, when it is not local, or when
    // it serves another connection.
    if (!helper || !helper->isLocal() || helper->connection().connectionName() != db.connectionName()) {
        own.setConnection(db);
        helper = &own;
    }
    TransactionGuard tx(*helper);
    // The next code is the largest ID plus one: read and used under the lock, so desks
    // adding at the same moment get codes one after another.
    lockCheck(table == CategoryTable::Product_Lb ? CheckLock::ProductCategory : CheckLock::ServiceCategory, db);
    TTree_NodeDate d;
    // Example: a largest ID of 41 gives ID 42 and the code "00000042".
    d.ID = maxId(table, db) + 1;
    d.Child_Num = QStringLiteral("%1").arg(d.ID, 8, 10, QLatin1Char('0'));
    d.NoteName = QStringLiteral("新类型");
    d.Folder = true;
    TMyADOQuery q(db);
    // Under a parent, the code is written a second time, into a column named like the table; a
    // top-level row gets Father_Num "0".
    if (!parentCode.isEmpty()) {
        q.setSql(QStringLiteral("insert into %1 (Father_Num, Child_Num, NoteName, Folder, FileType, %1) "
                                "values (:v0, :v1, :v2, 0, 0, :v3) returning ID").arg(name));
        q.setParams({parentCode, d.Child_Num, d.NoteName, d.Child_Num});
    } else {
        q.setSql(QStringLiteral("insert into %1 (Father_Num, Child_Num, NoteName, Folder, FileType) "
                                "values (:v0, :v1, :v2, 0, 0) returning ID").arg(name));
        q.setParams({QStringLiteral("0"), d.Child_Num, d.NoteName});
    }
    q.Open();
    // The ID the insert returns replaces the computed one.
    if (!q.Eof())
        d.ID = q.Fields(0).AsInteger();
    tx.commit();
    return d;
}

void DeleteCategoryRow(CategoryTable table, int id)
{
    TMyADOQuery q;
    q.setSql(QStringLiteral("delete from %1 where ID = :v0").arg(tableName(table)));
    q.setParams({id});
    // Removes only the row with that ID.
    q.ExecSQL();
}

int childCategoryCount(CategoryTable table, const QString &code)
{
    TMyADOQuery q;
    q.setSql(QStringLiteral("select count(*) from %1 where Father_Num = :v0").arg(tableName(table)));
    q.setParams({code});
    q.Open();
    return q.Fields(0).AsInteger();
}

void renameCategoryRow(CategoryTable table, int id, const QString &newText)
{
    TMyADOQuery q;
    q.setSql(QStringLiteral("update %1 set NoteName = :v0 where ID = :v1").arg(tableName(table)));
    q.setParams({newText, id});
    q.ExecSQL();
}

} // namespace kv::data
