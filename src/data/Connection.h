#pragma once
#include "data/DbError.h"
#include <QSqlDatabase>
#include <QList>
#include <QPair>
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
// Opens the connection as a new generation and gives it the program's session settings
// (applySessionSettings); false with the error in db.lastError(), or, when the settings
// were refused, closed again with the server's text in *error.
bool openConnection(QSqlDatabase &db, QString *error = nullptr);
// The same for a connection of another thread, which counts no generation: the error (the
// client library's or the server's) in *error.
bool openSession(QSqlDatabase &db, QString *error = nullptr);

// The settings the program's statements rely on, set by SQL on every connection right after
// it opens. Every login may give itself defaults (ALTER ROLE … SET), so one desk could
// otherwise make every other desk's saves fail: read-only, timed out, on another schema.
struct SessionSetting {
    const char *name;
    const char *value;
};
// How long a save waits for a row another desk holds: longer than the server takes to end
// the session of a desk whose link died, so only a live desk's long save makes it give up.
inline constexpr char LockWait[] = "45s";
// How long a transaction may sit idle before the server ends its session: the program
// never leaves one open while it waits for the operator.
inline constexpr char IdleTransactionBound[] = "30s";
inline constexpr SessionSetting SessionSettings[] = {
    {"statement_timeout", "0"}, // first: the rest must not be cut short
    {"idle_session_timeout", "0"},
    {"idle_in_transaction_session_timeout", IdleTransactionBound},
    {"lock_timeout", LockWait},
    {"default_transaction_read_only", "off"},
    {"transaction_read_only", "off"},
    {"default_transaction_isolation", "read committed"},
    {"default_transaction_deferrable", "off"},
    {"search_path", "public"},
    {"DateStyle", "ISO, MDY"},
    {"IntervalStyle", "postgres"},
    {"TimeZone", "UTC"}, // the program composes its times itself; none depends on the zone
    {"client_encoding", "UTF8"},
    {"standard_conforming_strings", "on"},
    {"backslash_quote", "safe_encoding"},
    {"bytea_output", "hex"},
    {"extra_float_digits", "1"},
    {"array_nulls", "on"},
    {"transform_null_equals", "off"},
    {"xmloption", "content"},
    {"lc_numeric", "C"},
    {"lc_monetary", "C"},
    {"lc_time", "C"},
    {"synchronous_commit", "on"},
    {"row_security", "on"},
    {"check_function_bodies", "on"},
    {"client_min_messages", "warning"}, // the program reads no notices
    {"plpgsql.extra_errors", "none"},
    {"plpgsql.extra_warnings", "none"},
};
// Sets them on an open connection; false with the server's text in *error.
bool applySessionSettings(pg_conn *conn, QString *error = nullptr);

// How a desk finds that the link to its server died, as libpq connection settings: the
// kernel asks an idle link after 10 s, then every 5 s, three times, and a statement whose
// data the server never takes fails after 25 s, so the desk knows within 30 s.
QList<QPair<QByteArray, QByteArray>> deadLinkParameters();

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
    // An idle connection found gone that is not opened again now: the operator is told (once
    // per loss) and the next statement opens it again. Does nothing inside a transaction.
    static void reportLost(QSqlDatabase &db);
};

} // namespace kv::data
