#include "data/PreparedStatements.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include <QHash>
#include <QMutex>
#include <QStringList>
#include <libpq-fe.h>
#include <memory>

namespace kv::data {

namespace {

// The server plans a prepared statement's first five runs for their values, and may then
// settle on one plan for any; a statement planned for its values is prepared anew before
// its sixth (PostgreSQL's PREPARE).
constexpr int RunsPlannedForValues = 5;
// Texts built from the operator's choices could pile up; past this many the cache starts
// again at the next idle moment.
constexpr int MaxStatements = 2000;
// Those planned for their values are a list's whole select each, larger on the server:
// past this many the least recently run goes.
constexpr int MaxForItsValues = 64;

struct Entry {
    QString name;
    int runsLeft = -1; // -1: for good
    quint64 lastRun = 0;
};

struct StatementCache {
    ConnectionIdentity on;
    QHash<QString, Entry> entries; // text -> its statement
    QStringList stale;             // names still on the server but no longer used
    quint64 runs = 0;
};

QMutex cacheMutex;
quint64 nextStatement = 0;

StatementCache &cacheOf(const QSqlDatabase &db)
{
    static QHash<QString, StatementCache> caches;
    StatementCache &c = caches[db.connectionName()];
    const ConnectionIdentity on = connectionIdentity(db);
    if (!(c.on == on)) {
        c.on = on;
        c.entries.clear();
        c.stale.clear();
    }
    return c;
}

// Frees the names on the server in one round trip; only outside a transaction, where a
// failing DEALLOCATE cannot abort anything. Errors are ignored: the names are unused.
void freeOnServer(const QSqlDatabase &db, QStringList &names)
{
    if (names.isEmpty() || !connectionIdle(db))
        return;
    QString sql;
    for (const QString &n : names)
        sql += QStringLiteral("DEALLOCATE %1;").arg(n);
    names.clear();
    PQclear(PQexec(pgHandle(db), sql.toUtf8().constData()));
}

void retire(StatementCache &c, QHash<QString, Entry>::iterator it)
{
    c.stale << it->name;
    c.entries.erase(it);
}

// Makes room for one more statement planned for its values.
void roomForOneMore(StatementCache &c)
{
    int planned = 0;
    auto oldest = c.entries.end();
    for (auto it = c.entries.begin(); it != c.entries.end(); ++it)
        if (it->runsLeft >= 0) {
            ++planned;
            if (oldest == c.entries.end() || it->lastRun < oldest->lastRun)
                oldest = it;
        }
    if (planned >= MaxForItsValues)
        retire(c, oldest);
}
} // namespace

bool connectionIdle(const QSqlDatabase &db)
{
    PGconn *c = pgHandle(db);
    return c && PQstatus(c) == CONNECTION_OK && PQtransactionStatus(c) == PQTRANS_IDLE;
}

PreparedStatement preparedStatement(const QSqlDatabase &db, const QString &text, const QString &body,
                                    Planning planning)
{
    QMutexLocker lock(&cacheMutex);
    StatementCache &c = cacheOf(db);
    if (auto it = c.entries.find(text); it != c.entries.end()) {
        if (it->runsLeft != 0) {
            if (it->runsLeft > 0)
                --it->runsLeft;
            it->lastRun = ++c.runs;
            return {it->name, false};
        }
        retire(c, it); // its runs planned for their values are done
    }
    const bool forValues = planning == Planning::ForItsValues;
    if (c.entries.size() >= MaxStatements && connectionIdle(db)) {
        for (const Entry &e : std::as_const(c.entries))
            c.stale << e.name;
        c.entries.clear();
    }
    if (forValues)
        roomForOneMore(c);
    freeOnServer(db, c.stale);
    const QString name = QStringLiteral("kv_s%1").arg(++nextStatement);
    PGconn *conn = pgHandle(db);
    if (!conn)
        throw DbError(QStringLiteral("connection is not open"), text);
    // Prepared by the protocol, not by a PREPARE in a script: a body holding a second
    // statement is refused whole instead of having that statement run.
    PGresult *res = PQprepare(conn, name.toUtf8().constData(), body.toUtf8().constData(), 0, nullptr);
    // Freed once the error, if any, has been read from it.
    const std::unique_ptr<PGresult, void (*)(PGresult *)> held(res, &PQclear);
    if (PQresultStatus(res) != PGRES_COMMAND_OK)
        throw resultError(conn, res, text);
    // This call is its first run.
    c.entries.insert(text, {name, forValues ? RunsPlannedForValues - 1 : -1, ++c.runs});
    return {name, true};
}

bool prepareAgainAfter(const QSqlDatabase &db, const QString &text, const PreparedStatement &p,
                       const QString &sqlState)
{
    // cached plan must not change result type
    if (p.fresh || sqlState != QLatin1String("0A000"))
        return false;
    QMutexLocker lock(&cacheMutex);
    StatementCache &c = cacheOf(db);
    if (auto it = c.entries.find(text); it != c.entries.end() && it->name == p.name)
        retire(c, it);
    freeOnServer(db, c.stale);
    // Inside a transaction the failure has aborted it: the save fails whole, and the
    // next run prepares afresh.
    return connectionIdle(db);
}

void forgetPreparedStatements(const QSqlDatabase &db)
{
    QMutexLocker lock(&cacheMutex);
    StatementCache &c = cacheOf(db);
    for (const Entry &e : std::as_const(c.entries))
        c.stale << e.name;
    c.entries.clear();
    freeOnServer(db, c.stale);
}

int preparedStatementCount(const QSqlDatabase &db)
{
    QMutexLocker lock(&cacheMutex);
    return int(cacheOf(db).entries.size());
}

} // namespace kv::data
