#pragma once
#include <QSqlDatabase>
#include <QString>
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

// The transaction helper around every multi-statement save. Local mode (a connection is
// set) runs everything on that connection; remote mode hands it to the client.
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
    QSqlDatabase m_db;
    bool m_local = false;
    int m_level = 0;
    std::unique_ptr<RemoteClient> m_client;
};

// Rolls back unless committed: for saves written as straight-line code.
class TransactionGuard {
public:
    explicit TransactionGuard(TRmoHelper &helper);
    ~TransactionGuard();
    void commit();
    TransactionGuard(const TransactionGuard &) = delete;
    TransactionGuard &operator=(const TransactionGuard &) = delete;

private:
    TRmoHelper &m_helper;
    bool m_done = false;
};

} // namespace kv::data
