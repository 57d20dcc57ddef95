#include "data/TRmoHelper.h"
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
    if (port > 0 && g_factory)
        m_client = g_factory(QStringLiteral("127.0.0.1"), port);
}

TRmoHelper::~TRmoHelper()
{
    if (g_helper == this)
        g_helper = nullptr;
}

void TRmoHelper::setConnection(QSqlDatabase db)
{
    m_db = db;
    m_local = db.isValid();
    m_level = 0;
}

TRmoHelper *TRmoHelper::global() { return g_helper; }
void TRmoHelper::setGlobal(TRmoHelper *helper) { g_helper = helper; }
void TRmoHelper::setClientFactory(ClientFactory f) { g_factory = f; }

int TRmoHelper::BeginTrans()
{
    if (!m_local) {
        if (!m_client)
            throw DbError(QStringLiteral("no database connection"));
        return m_client->BeginTrans();
    }
    // A save never nests; a second begin only counts, so the outer one decides.
    Q_ASSERT(m_level == 0);
    if (m_level == 0 && !m_db.transaction())
        throw DbError::from(m_db.lastError(), QStringLiteral("BEGIN"));
    return ++m_level;
}

void TRmoHelper::CommitTrans()
{
    if (!m_local) {
        if (m_client)
            m_client->CommitTrans();
        return;
    }
    if (m_level == 0)
        return;
    if (--m_level > 0)
        return;
    if (!m_db.commit()) {
        const QSqlError e = m_db.lastError();
        m_db.rollback();
        throw DbError::from(e, QStringLiteral("COMMIT"));
    }
}

void TRmoHelper::RollbackTrans()
{
    if (!m_local) {
        if (m_client)
            m_client->RollbackTrans();
        return;
    }
    if (m_level == 0)
        return;
    m_level = 0;
    m_db.rollback();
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
    return 9999;
}

int TRmoHelper::Exec(const QString &sql)
{
    if (!m_local) {
        if (!m_client)
            throw DbError(QStringLiteral("no database connection"));
        return m_client->Exec(sql);
    }
    TMyADOQuery q(m_db);
    RunSqlBatches(q, sql, QStringLiteral("E"));
    return 9999;
}

bool TRmoHelper::Connect(const QString &host, int port)
{
    return m_client && m_client->Connect(host, port);
}

TransactionGuard::TransactionGuard(TRmoHelper &helper) : m_helper(helper)
{
    m_helper.BeginTrans();
}

TransactionGuard::~TransactionGuard()
{
    if (!m_done)
        m_helper.RollbackTrans();
}

void TransactionGuard::commit()
{
    m_done = true;
    m_helper.CommitTrans();
}

} // namespace kv::data
