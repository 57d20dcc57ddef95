/*
 * Opens PostgreSQL connections through Qt's QPSQL driver, reaching the libpq handle beneath it to
 * apply session settings, read error details and test an idle link without a round trip. For each
 * connection name it keeps an opening count, raised only by openConnection, and a Kept record
 * whose lost, told and busy flags ConnectionKeeper's methods share. translate and reportLost mark
 * a loss, ensureOpen and reopenQuietly reopen through the installed callback, and markOpen clears
 * the flags after an opening made elsewhere. All of this state lives in function-local statics
 * with no lock.
 */
#include "data/Connection.h"
#include <QHash>
#include <QLoggingCategory>
#include <QSqlDriver>
#include <QSqlError>
#include <QVariant>
#include <libpq-fe.h>
#include <poll.h>

namespace kv::data {

Q_LOGGING_CATEGORY(lcConnection, "kv.connection")

namespace {
QHash<QString, quint64> &generations()
{
    static QHash<QString, quint64> g;
    return g;
}

struct Kept {
    ConnectionKeeper::Reopen reopen;
    ConnectionKeeper::InTransaction inTransaction;
    bool lost = false;  // a statement found it gone
    bool told = false;  // the operator has heard of this loss
    bool busy = false;  // opening it again now
};
QHash<QString, Kept> &kept()
{
    static QHash<QString, Kept> k;
    return k;
}
ConnectionKeeper::Notify &notifier()
{
    static ConnectionKeeper::Notify n;
    return n;
}
} // namespace

PGconn *pgHandle(const QSqlDatabase &db)
{
    if (!db.isValid() || !db.isOpen() || !db.driver())
        return nullptr;
    const QVariant h = db.driver()->handle();
    // The QPSQL driver's handle holds a PGconn pointer; an invalid variant gives null.
    return h.isValid() ? *static_cast<PGconn *const *>(h.data()) : nullptr;
}

DbError resultError(PGconn *conn, const PGresult *res, const QString &statement)
{
    // A failed result's message wins; with no result, or an empty message, the connection's own
    // message is used.
    const QString error = serverText(QString::fromUtf8(res ? PQresultErrorMessage(res) : PQerrorMessage(conn)));
    const QString state = res ? QString::fromLatin1(PQresultErrorField(res, PG_DIAG_SQLSTATE)) : QString();
    return DbError(error.isEmpty() ? QString::fromUtf8(PQerrorMessage(conn)) : error, statement, state);
}

ConnectionIdentity connectionIdentity(const QSqlDatabase &db)
{
    ConnectionIdentity id;
    PGconn *c = pgHandle(db);
    id.handle = c;
    id.backend = c ? PQbackendPID(c) : 0;
    id.generation = generations().value(db.connectionName());
    return id;
}

bool openConnection(QSqlDatabase &db, QString *error)
{
    // Raising the count before opening gives the new session a generation that no earlier
    // statement saw.
    ++generations()[db.connectionName()];
    return openSession(db, error);
}

bool openSession(QSqlDatabase &db, QString *error)
{
    // Closed first, so an open connection is replaced by a fresh session.
    if (db.isOpen())
        db.close();
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    QString why;
    if (applySessionSettings(pgHandle(db), &why))
        return true;
    qCWarning(lcConnection).noquote() << "connection" << db.connectionName() << "refused the session settings:" << why;
    db.close();
    if (error)
        *error = why;
    return false;
}

bool applySessionSettings(PGconn *conn, QString *error)
{
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
        if (error)
            *error = conn ? QString::fromUtf8(PQerrorMessage(conn)) : QStringLiteral("no connection");
        return false;
    }
    // Keeps the SQLSTATE of a failed statement in *state and its message in *error.
    auto run = [&](const QByteArray &sql, QByteArray *state) {
        PGresult *r = PQexec(conn, sql.constData());
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!ok) {
            *state = r ? QByteArray(PQresultErrorField(r, PG_DIAG_SQLSTATE)) : QByteArray();
            if (error)
                *error = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(conn)).trimmed();
        }
        PQclear(r);
        return ok;
    };
    // A login's very short statement timeout may cut even this one short: it runs alone,
    // so that a second try finds nothing else to redo.
    QByteArray state;
    const QByteArray first = QByteArray("SET ") + SessionSettings[0].name + " = '" + SessionSettings[0].value + "'";
    bool ok = false;
    // Up to three tries, repeated only on SQLSTATE 57014 (query cancelled, which a statement
    // timeout reports); any other failure returns at once.
    for (int i = 0; i < 3 && !ok; ++i) {
        ok = run(first, &state);
        if (!ok && state != "57014")
            return false;
    }
    if (!ok)
        return false;
    QByteArray rest;
    for (const SessionSetting &s : SessionSettings) {
        // The first setting was already set above.
        if (&s == &SessionSettings[0])
            continue;
        // Fixed texts of ours: nothing from outside goes in.
        rest += QByteArray("SET ") + s.name + " = '" + s.value + "';";
    }
    // The rest go in one multi-statement PQexec; the server stops at the first that fails, and
    // that error lands in *error.
    return run(rest, &state);
}

QList<QPair<QByteArray, QByteArray>> deadLinkParameters()
{
    return {{"keepalives", "1"},
            {"keepalives_idle", "10"},
            {"keepalives_interval", "5"},
            {"keepalives_count", "3"},
            {"tcp_user_timeout", "25000"}};
}

bool isConnectionLost(const QSqlDatabase &db, const DbError &e)
{
    // A link that timed out (its peer died without a reset) carries no state of the
    // server's: the driver has closed the connection on it.
    if (db.isValid() && !db.isOpen())
        return true;
    PGconn *c = pgHandle(db);
    if (c && PQstatus(c) == CONNECTION_BAD)
        return true;
    const QString &st = e.sqlState();
    // SQLSTATE class 08 is a connection exception; 57P01 to 57P03 mean the server is shutting down
    // or not yet taking connections.
    return st.startsWith(QLatin1String("08")) || st == u"57P01" || st == u"57P02" || st == u"57P03";
}

bool connectionAlive(const QSqlDatabase &db)
{
    PGconn *c = pgHandle(db);
    if (!c || PQstatus(c) != CONNECTION_OK)
        return false;
    // Mid-transaction or mid-result: the statement itself finds out.
    if (PQtransactionStatus(c) != PQTRANS_IDLE)
        return true;
    // Idle, so anything waiting on the socket is the server's goodbye (or a notice).
    for (int i = 0; i < 4; ++i) {
        // A zero timeout makes poll only look, never wait. The loop runs at most four rounds, each
        // taking in what arrived, so a stream of notices cannot hold it here.
        pollfd p{PQsocket(c), POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0)
            break;
        // Reading the pending bytes lets libpq see the server's closing message and mark the
        // connection bad.
        if (!PQconsumeInput(c))
            return false;
        if (PQstatus(c) != CONNECTION_OK)
            return false;
    }
    return PQstatus(c) == CONNECTION_OK;
}

void ConnectionKeeper::install(const QString &connectionName, Reopen reopen, InTransaction inTransaction)
{
    Kept k;
    k.reopen = std::move(reopen);
    k.inTransaction = std::move(inTransaction);
    // Installing again under the same name replaces the entry and clears its flags.
    kept().insert(connectionName, std::move(k));
}

void ConnectionKeeper::uninstall(const QString &connectionName)
{
    kept().remove(connectionName);
}

void ConnectionKeeper::setNotify(Notify notify)
{
    notifier() = std::move(notify);
}

void ConnectionKeeper::markOpen(const QString &connectionName)
{
    auto it = kept().find(connectionName);
    // During a reopening the flags belong to that reopening, which sets them itself.
    if (it != kept().end() && !it->busy) {
        it->lost = false;
        it->told = false;
    }
}

bool ConnectionKeeper::reopenQuietly(QSqlDatabase &db)
{
    const QString name = db.connectionName();
    auto it = kept().find(name);
    if (it == kept().end() || it->busy || (it->inTransaction && it->inTransaction()))
        return false;
    if (!it->lost && connectionAlive(db))
        return false;
    PGconn *c = pgHandle(db);
    qCWarning(lcConnection).noquote() << "connection" << name << "lost while idle:"
                                      << (c ? QString::fromUtf8(PQerrorMessage(c)).trimmed() : QString());
    // busy keeps ensureOpen, reportLost and this function from starting a second reopening from
    // inside the callback.
    it->busy = true;
    QString error;
    const Reopen reopen = it->reopen;
    const bool ok = reopen && reopen(&error);
    // The callback may have changed the hash, which can leave the old iterator invalid; if the
    // entry was removed meanwhile, the result is simply returned.
    it = kept().find(name);
    if (it == kept().end())
        return ok;
    it->busy = false;
    // Not reopened: the next statement tries again and tells the operator then.
    it->lost = !ok;
    if (ok) {
        it->told = false;
        qCInfo(lcConnection).noquote() << "connection" << name << "reopened";
    } else {
        qCWarning(lcConnection).noquote() << "connection" << name << "not reopened:" << error;
    }
    return ok;
}

void ConnectionKeeper::reportLost(QSqlDatabase &db)
{
    auto it = kept().find(db.connectionName());
    if (it == kept().end() || it->busy || (it->inTransaction && it->inTransaction()))
        return;
    it->lost = true;
    // A second loss report before any reopening stays silent; told is cleared only by a successful
    // reopening or by markOpen.
    if (it->told)
        return;
    it->told = true;
    PGconn *c = pgHandle(db);
    qCWarning(lcConnection).noquote() << "connection" << db.connectionName() << "lost while idle:"
                                      << (c ? QString::fromUtf8(PQerrorMessage(c)).trimmed() : QString());
    if (notifier())
        notifier()(QString::fromUtf8(ConnectionLostText));
}

void ConnectionKeeper::ensureOpen(QSqlDatabase &db)
{
    auto it = kept().find(db.connectionName());
    if (it == kept().end() || it->busy)
        return;
    // Inside a save the statement itself fails, and the save with it.
    if (it->inTransaction && it->inTransaction())
        return;
    if (!it->lost && connectionAlive(db))
        return;
    const QString name = db.connectionName();
    it->busy = true;
    if (!it->told) {
        it->told = true;
        PGconn *c = pgHandle(db);
        qCWarning(lcConnection).noquote() << "connection" << name
                                          << "lost:" << (c ? QString::fromUtf8(PQerrorMessage(c)).trimmed() : QString());
        if (notifier())
            notifier()(QString::fromUtf8(ConnectionLostText));
    }
    QString error;
    // The box above may have run other statements; look the entry up again.
    const Reopen reopen = kept().value(name).reopen;
    const bool ok = reopen && reopen(&error);
    it = kept().find(name);
    if (it == kept().end())
        return;
    it->busy = false;
    if (!ok) {
        it->lost = true;
        qCWarning(lcConnection).noquote() << "connection" << name << "not reopened:" << error;
        // SQLSTATE 08006 (connection failure) lets isConnectionLost and callers treat the thrown
        // error as a lost link.
        throw DbError(QString::fromUtf8(ConnectionLostText), QString(), QStringLiteral("08006"));
    }
    qCInfo(lcConnection).noquote() << "connection" << name << "reopened";
    it->lost = false;
    it->told = false;
}

DbError ConnectionKeeper::translate(const QSqlDatabase &db, const DbError &e)
{
    auto it = kept().find(db.connectionName());
    // Errors on connections the keeper does not look after, and errors not caused by a lost link,
    // pass through unchanged.
    if (it == kept().end() || !isConnectionLost(db, e))
        return e;
    qCWarning(lcConnection).noquote() << "connection" << db.connectionName() << "lost:" << e.message()
                                      << "in:" << e.statement();
    it->lost = true;
    it->told = true; // the caller shows this error
    // Only the message is replaced; the original statement and SQLSTATE stay for the caller.
    return DbError(QString::fromUtf8(ConnectionLostText), e.statement(), e.sqlState());
}

} // namespace kv::data
