#pragma once
#include <QSqlDatabase>
#include <QString>
#include "data/DbError.h"
#include "data/Tx.h"
#include <memory>

namespace kv::data {

class TMyADOQuery;

// What the remote-database client offers the helper in remote mode.
class RemoteClient {
public:
    virtual ~RemoteClient() = default;
    virtual int BeginTrans() = 0;
    virtual void CommitTrans() = 0;
    virtual void RollbackTrans() = 0;
    virtual void Open(TMyADOQuery &query, const QString &sql) = 0;
    virtual int Exec(const QString &sql) = 0;
    virtual bool Connect(const QString &host, int port) = 0;
};

// A transaction begun while one is open. The open one is doomed with it: its commit
// rolls back and throws, so a save that holds a failed inner part never reports success.
class NestedTransaction : public DbError {
public:
    NestedTransaction();
};

// The transaction helper around every multi-statement save. Local mode (a connection is
// set) runs everything on that connection; remote mode hands it to the client.
//
// Transactions never nest, in any build: BeginTrans inside an open transaction throws
// NestedTransaction. While a TransactionGuard holds the transaction, a stray
// CommitTrans or RollbackTrans from the code it wraps dooms it too (after a rollback a
// fresh transaction is begun, so later statements of the save never run in autocommit);
// the guard's commit then rolls back and throws.
class TRmoHelper {
public:
    explicit TRmoHelper(int port = 0);
    ~TRmoHelper();
    void setConnection(QSqlDatabase db);
    bool isLocal() const { return m_local; }
    QSqlDatabase connection() const { return m_db; }

    int BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    bool inTransaction() const { return m_level > 0; }
    // The open transaction can no longer commit.
    bool isDoomed() const { return m_doomed; }

    TMyADOQuery &Open(TMyADOQuery &query, const QString &sql);
    int ExecSQL(TMyADOQuery &query);
    int Exec(const QString &sql);
    bool Connect(const QString &host, int port);

    // The one instance the data module creates.
    static TRmoHelper *global();
    static void setGlobal(TRmoHelper *helper);
    // How a remote client is made for a port; installed by the remote module.
    using ClientFactory = std::unique_ptr<RemoteClient> (*)(const QString &host, int port);
    static void setClientFactory(ClientFactory f);

private:
    friend class TransactionGuard;
    void begin();
    void commit();
    void rollback();
    void commitOwned();
    void rollbackOwned();
    QSqlDatabase m_db;
    bool m_local = false;
    int m_level = 0;          // 0 or 1
    bool m_guarded = false;   // a TransactionGuard owns the open transaction
    bool m_doomed = false;
    std::unique_ptr<RemoteClient> m_client;
};

// Owns the one transaction of a save: rolls back unless committed. Constructing one while
// a transaction is open throws NestedTransaction (and dooms the open one).
class TransactionGuard {
public:
    explicit TransactionGuard(TRmoHelper &helper);
    ~TransactionGuard();
    void commit();
    // The token the store writes of this transaction take.
    Tx &tx() { return m_tx; }
    // Guards alive on the calling thread (0 or 1: transactions never nest).
    static int openOnThisThread();
    TransactionGuard(const TransactionGuard &) = delete;
    TransactionGuard &operator=(const TransactionGuard &) = delete;

private:
    TRmoHelper &m_helper;
    bool m_done = false;
    Tx m_tx;
};

} // namespace kv::data
