#pragma once
#include "data/TRmoHelper.h"
#include "remote/TSocketClient.h"
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <functional>
#include <mutex>

namespace kv::data {
class MemoryResult;
}

namespace kv::remote {

class TRmoClient;

// Connects the client again after its keep-alive found the connection gone.
class TConnthread : public QThread {
    Q_OBJECT
public:
    explicit TConnthread(TRmoClient &client) : m_client(client) {}

protected:
    void run() override;

private:
    TRmoClient &m_client;
};

// The client of a remote SQL relay server: statements, queries answered with packed
// persisted recordsets, transactions, blob updates and write-back of edited rows. All
// socket use goes through one lock held around each complete exchange, so the reconnect
// thread and the callers never interleave on the socket. Made with TSocketClient::create.
class TRmoClient : public QObject, public TSocketClient, public data::RemoteClient {
    Q_OBJECT
public:
    ~TRmoClient() override;

    QString Host;
    quint16 Port = 0;
    QString LoginUser, LoginPassword;
    // The stored password as it stands when it may also be an older plain one (null when
    // not). The relay answers no login: one it refuses closes the connection before any
    // answer, and only then is this reading sent, once; the first answer after it calls
    // PlainLoginWorked (which stores it enciphered).
    QString LoginPlainReading;
    std::function<void(const QString &password)> PlainLoginWorked;
    QString DatabaseKind;
    bool AutoApply = true;
    std::atomic<bool> Connected{false}, Reconnecting{false};
    int QueryCount = 0;

    bool Connect(const QString &host, int port) override;
    int RemoteExec(const QString &sql);
    bool RemoteQuery(data::TMyADOQuery &dataset, const QString &sql);
    // The result alone, for the client's own look-ups.
    std::shared_ptr<data::MemoryResult> RemoteQuery(const QString &sql);
    void BlobUpdate(const QString &sql, const QByteArray &blob);

    int BeginTrans() override;
    void CommitTrans() override;
    void RollbackTrans() override;
    void Open(data::TMyADOQuery &query, const QString &sql) override;
    int Exec(const QString &sql) override;

    int keepAliveInterval() const { return m_keepAlive.interval(); }
    void setKeepAliveInterval(int ms) { m_keepAlive.setInterval(ms); }
    // The keep-alive tick, as its timer runs it.
    void keepAlive();
    bool reconnectRunning() const { return !m_thread.isNull(); }
    // Hooks the result so its edits, inserts and deletes go to the server first.
    void hook(data::MemoryResult &result);

protected:
    TRmoClient();
    void AfterCreate() override;
    void BeforeDestroy() override;
    friend class TSocketClient;

private:
    // One whole exchange under the lock; the connection is made first when there never
    // was one. A failure closes the socket and marks the client disconnected.
    template <class F> auto exchange(F &&f);
    bool connectLocked();
    void logFault(const class RemoteError &e) const;
    void reconnectEnded();
    void beforePost(data::MemoryResult &r);
    void beforeDelete(data::MemoryResult &r);
    bool access() const;

    std::mutex m_lock;
    QTimer m_keepAlive;
    QPointer<TConnthread> m_thread;
    std::atomic<bool> m_everConnected{false};
    // A login was sent and nothing has been answered since.
    bool m_loginUnanswered = false;
    bool m_plainTried = false;
};

// Installs the factory that makes a client for a helper created on a port.
void installRemoteClient();

} // namespace kv::remote
