#pragma once
#include "data/DbError.h"
#include <QSqlDatabase>
#include <QString>
#include <functional>

struct pg_conn;
struct pg_result;

namespace kv::data {

// What the operator is told when the database has gone away; the server's own words go
// to the log only.
inline constexpr char ConnectionLostText[] = "数据库连接已断开，正在重新连接…";

// Which opening of a connection a statement was prepared on. A connection opened again
// often gets its handle back at the same address, so the address alone cannot tell.
struct ConnectionIdentity {
    const void *handle = nullptr;
    int backend = 0;       // the server process serving it
    quint64 generation = 0; // counts the openings made through openConnection
    bool operator==(const ConnectionIdentity &) const = default;
};
ConnectionIdentity connectionIdentity(const QSqlDatabase &db);
// The connection's libpq handle; null when it is not open.
pg_conn *pgHandle(const QSqlDatabase &db);
// The server's refusal in res (a failed result, or none) as thrown for statement, in the
// server's words, else the connection's.
DbError resultError(pg_conn *conn, const pg_result *res, const QString &statement);
// Opens the connection as a new generation; false with the error in db.lastError().
bool openConnection(QSqlDatabase &db);

// True when the error means the connection itself is gone (server stopped, link cut).
bool isConnectionLost(const QSqlDatabase &db, const DbError &e);
// Checks an idle connection without a round trip: false when the server has closed it.
bool connectionAlive(const QSqlDatabase &db);

// Looks after one connection (the shared one): a statement about to run on it after the
// server went away first opens it again, and a statement that failed because it went
// away reports it in the operator's words. The operator is told once per loss.
class ConnectionKeeper {
public:
    // How to open the connection again (starting the server when it is down); false
    // with the reason.
    using Reopen = std::function<bool(QString *error)>;
    // Tells the operator (the program installs a message box).
    using Notify = std::function<void(const QString &text)>;

    // Says whether a transaction is open on the connection: one that was lost inside a
    // transaction is never opened again under it (what follows would commit alone).
    using InTransaction = std::function<bool()>;

    static void install(const QString &connectionName, Reopen reopen, InTransaction inTransaction);
    static void uninstall(const QString &connectionName);
    static void setNotify(Notify notify);
    // The connection was opened again by other means (the "连接数据库" window).
    static void markOpen(const QString &connectionName);

    // Before a statement on db outside a transaction: opens it again when it has gone.
    // Throws DbError(ConnectionLostText) when it cannot be opened again.
    static void ensureOpen(QSqlDatabase &db);
    // A statement on db failed: a lost connection is reported as ConnectionLostText,
    // and the next statement opens it again without telling the operator a second time.
    static DbError translate(const QSqlDatabase &db, const DbError &e);
    // An idle connection the server has closed is opened again at once, without telling
    // the operator (nothing of theirs failed); answers whether it was opened again. Does
    // nothing inside a transaction or while another reopening runs.
    static bool reopenQuietly(QSqlDatabase &db);
};

} // namespace kv::data
