/*
 * Keeps the single-level transaction state behind each save and runs queries either on a local Qt
 * connection or through a RemoteClient from the installed factory. m_level and m_doomed track one
 * transaction. While a TransactionGuard owns it, stray CommitTrans or RollbackTrans calls doom it
 * instead of ending it. begin, commit and rollback are the only places that choose between local
 * and remote. The global helper and the factory are process-wide and set from outside.
 */
#include "data/TRmoHelper.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/SqlText.h"
#include "data/TMyADOQuery.h"
#include <QSqlError>

namespace kv::data {

namespace {
TRmoHelper *g_helper = nullptr;
TRmoHelper::ClientFactory g_factory = nullptr;
} // namespace

TRmoHelper::TRmoHelper(int port)
{
    // Without a factory or a positive port no client is made, so remote calls throw until one
    // exists.
    if (port > 0 && g_factory)
        m_client = g_factory(QStringLiteral("127.0.0.1"), port);
}

TRmoHelper::~TRmoHelper()
{
    // Only clears the global pointer if it still points here, so destroying another helper leaves
    // the registered one.
    if (g_helper == this)
        g_helper = nullptr;
}

NestedTransaction::NestedTransaction()
    : DbError(QStringLiteral("保存过程中又开始了一个事务，整个保存已撤销。"), QStringLiteral("BEGIN"))
{
}

void TRmoHelper::setConnection(QSqlDatabase db)
{
    // Any new connection resets level and doom; an invalid database puts the helper in remote
    // mode.
    m_db = db;
    m_local = db.isValid();
    m_level = 0;
    m_doomed = false;
}

TRmoHelper *TRmoHelper::global() { return g_helper; }
void TRmoHelper::setGlobal(TRmoHelper *helper) { g_helper = helper; }
void TRmoHelper::setClientFactory(ClientFactory f) { g_factory = f; }

void TRmoHelper::begin()
{
    if (!m_local) {
        if (!m_client)
            throw DbError(QStringLiteral("没有数据库连接。"), QStringLiteral("BEGIN"));
        m_client->BeginTrans();
        return;
    }
    // A connection lost since the last statement is opened again before the save.
    ConnectionKeeper::ensureOpen(m_db);
    if (!m_db.transaction())
        throw ConnectionKeeper::translate(m_db, DbError::from(m_db.lastError(), QStringLiteral("BEGIN")));
}

void TRmoHelper::commit()
{
    if (!m_local) {
        if (!m_client)
            throw DbError(QStringLiteral("没有数据库连接。"), QStringLiteral("COMMIT"));
        m_client->CommitTrans();
        return;
    }
    if (!m_db.commit()) {
        const QSqlError e = m_db.lastError();
        // A failed COMMIT is followed by a rollback so the connection leaves the aborted
        // transaction; the commit's error is the one thrown.
        m_db.rollback();
        throw DbError::from(e, QStringLiteral("COMMIT"));
    }
}

void TRmoHelper::rollback()
{
    if (!m_local) {
        if (m_client)
            m_client->RollbackTrans();
        return;
    }
    m_db.rollback();
}

int TRmoHelper::BeginTrans()
{
    if (m_level > 0) {
        // Doomed before throwing: the outer save's commit rolls back even if the caller catches
        // NestedTransaction and carries on.
        m_doomed = true;
        throw NestedTransaction();
    }
    begin();
    // Set only after begin succeeds, so a failed BEGIN records no transaction.
    m_level = 1;
    m_doomed = false;
    return m_level;
}

void TRmoHelper::CommitTrans()
{
    if (m_guarded) {
        // Only the guard commits what it owns; an early commit would split the save.
        m_doomed = true;
        throw DbError(QStringLiteral("保存过程中提前提交了事务，整个保存已撤销。"), QStringLiteral("COMMIT"));
    }
    commitOwned();
}

void TRmoHelper::commitOwned()
{
    if (m_level == 0)
        throw DbError(QStringLiteral("事务已经结束，保存未完成。"), QStringLiteral("COMMIT"));
    // The level drops before commit or rollback, so even if either throws, a new BeginTrans is
    // accepted.
    m_level = 0;
    if (m_doomed) {
        m_doomed = false;
        rollback();
        throw DbError(QStringLiteral("保存的一部分已经失败并撤销，整个保存未完成。"), QStringLiteral("COMMIT"));
    }
    commit();
}

void TRmoHelper::RollbackTrans()
{
    // With nothing open, rollback does nothing, so cleanup code may call it unconditionally.
    if (m_level == 0)
        return;
    if (m_guarded) {
        // A part of a guarded save gave up: undo at once, and keep what follows inside a
        // transaction that can only roll back.
        m_doomed = true;
        rollback();
        try {
            begin();
        } catch (const DbError &) {
            // the guard's commit still fails, and nothing of the save is kept
        }
        return;
    }
    rollbackOwned();
}

void TRmoHelper::rollbackOwned()
{
    // Cleared even when nothing is open, so no doom carries into the next save.
    m_doomed = false;
    if (m_level == 0)
        return;
    m_level = 0;
    rollback();
}

TMyADOQuery &TRmoHelper::Open(TMyADOQuery &query, const QString &sql)
{
    if (!m_local) {
        if (!m_client)
            throw DbError(QStringLiteral("no database connection"));
        m_client->Open(query, sql.isEmpty() ? InlineParams(query) : sql);
        return query;
    }
    const bool net = query.NetChain;
    // Off for the call so query.Open runs locally instead of coming back here; restored on every
    // path.
    query.NetChain = false;
    try {
        if (sql.isEmpty()) {
            query.Close();
            query.Open();
        } else {
            query.Close();
            RunSqlBatches(query, sql, QStringLiteral("O"));
        }
    } catch (...) {
        query.NetChain = net;
        throw;
    }
    query.NetChain = net;
    return query;
}

int TRmoHelper::ExecSQL(TMyADOQuery &query)
{
    if (!m_local) {
        if (!m_client)
            throw DbError(QStringLiteral("no database connection"));
        QString text = ReplaceNoCase(QStringLiteral("error:"), QStringLiteral("|"), InlineParams(query));
        return m_client->Exec(text);
    }
    const bool net = query.NetChain;
    query.NetChain = false;
    try {
        query.ExecSQL();
    } catch (...) {
        query.NetChain = net;
        throw;
    }
    query.NetChain = net;
    // Local mode returns 9999 instead of a row count.
    return 9999;
}

int TRmoHelper::Exec(const QString &sql)
{
    if (!m_local) {
        if (!m_client)
            throw DbError(QStringLiteral("no database connection"));
        return m_client->Exec(sql);
    }
    // A fresh query on the helper's connection, so the caller's queries keep their results.
    TMyADOQuery q(m_db);
    RunSqlBatches(q, sql, QStringLiteral("E"));
    return 9999;
}

bool TRmoHelper::Connect(const QString &host, int port)
{
    return m_client && m_client->Connect(host, port);
}

namespace {
// Counted per thread: each thread's saves run on its own connection.
thread_local int t_openGuards = 0;
} // namespace

TransactionGuard::TransactionGuard(TRmoHelper &helper) : m_helper(helper)
{
    // BeginTrans runs first: a nested guard throws before m_guarded or the counter change, and its
    // destructor never runs.
    m_helper.BeginTrans();
    m_helper.m_guarded = true;
    ++t_openGuards;
}

int TransactionGuard::openOnThisThread()
{
    return t_openGuards;
}

TransactionGuard::~TransactionGuard()
{
    --t_openGuards;
    if (m_done)
        return;
    // Cleared first, so later calls on the helper are no longer treated as inside a guarded save.
    m_helper.m_guarded = false;
    try {
        m_helper.rollbackOwned();
    } catch (...) {
        // a client that cannot roll back has lost the transaction anyway
    }
}

void TransactionGuard::commit()
{
    // Set before commitOwned so a throwing commit does not lead the destructor to roll back again;
    // commitOwned has already reset the level.
    m_done = true;
    m_helper.m_guarded = false;
    m_helper.commitOwned();
}

} // namespace kv::data
