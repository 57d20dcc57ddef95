/*
 * Client side of the relay protocol: each request is framed with putInt, putText and putBytes,
 * written, and answered through readInt, readText and readBytes on one socket guarded by m_lock.
 * exchange() is the path every request takes. It connects on first use and runs the request. When
 * the connection drops before the answer following a login, it retries once with the password's
 * other reading. Query answers are unpacked and parsed into a MemoryResult whose post and delete
 * hooks write edits back as SQL. A timer pings the relay and, once the connection fails, hands
 * reconnection to a TConnthread.
 */
#include "remote/TRmoClient.h"
#include <type_traits>
#include "data/MemoryResult.h"
#include "data/SqlText.h"
#include "data/TMyADOQuery.h"
#include "remote/PackStream.h"
#include "remote/PersistedRecordset.h"
#include "remote/RemoteError.h"
#include "remote/WriteBack.h"
#include "util/Settings.h"
#include "util/StringCipher.h"
#include <QLoggingCategory>

namespace kv::remote {

Q_LOGGING_CATEGORY(kvRemote, "kv.remote")

namespace {
enum : qint32 {
    Hello = 1,
    HelloCode = 8290,
    Welcome = 1001,
    Login = 666,
    Execute = 1,
    Query = 2,
    QueryOk = 9999,
    BlobUpdateCode = 6,
    KeepAliveCode = 4,
    Begin = 9800,
    Commit = 9801,
    Rollback = 9802,
};
constexpr int KeepAliveMs = 3000;
const QString NetworkTrouble = QStringLiteral("网络出现问题，请稍后再试！");
const QString NoServer = QStringLiteral("无法连接数据服务器");
const QString Lost = QStringLiteral("与数据服务器的连接已断开");
} // namespace

void TConnthread::run()
{
    // Port -1 keeps the stored port, so the thread re-dials the last host and port.
    m_client.Connect(m_client.Host, -1);
}

TRmoClient::TRmoClient()
{
    m_keepAlive.setInterval(KeepAliveMs);
}

TRmoClient::~TRmoClient()
{
    destroying();
}

void TRmoClient::AfterCreate()
{
    connect(&m_keepAlive, &QTimer::timeout, this, &TRmoClient::keepAlive);
}

void TRmoClient::BeforeDestroy()
{
    m_keepAlive.stop();
    // Waits for a running reconnect thread before deleting it, so the thread never uses a
    // destroyed client.
    if (m_thread) {
        m_thread->wait();
        delete m_thread.data();
    }
}

bool TRmoClient::access() const
{
    return DatabaseKind.trimmed().compare(u"ACCESS", Qt::CaseInsensitive) == 0;
}

bool TRmoClient::Connect(const QString &host, int port)
{
    std::lock_guard<std::mutex> guard(m_lock);
    Host = host;
    if (port != -1)
        Port = quint16(port);
    // An open connection is reused; otherwise the hello and login run again under the lock.
    if (Connected && isOpen())
        return true;
    return connectLocked();
}

// Callers hold m_lock. Every exit clears Reconnecting, so a failed attempt from the reconnect
// thread also ends that state.
bool TRmoClient::connectLocked()
{
    Connected = false;
    if (!open(Host, Port, timeout())) {
        Reconnecting = false;
        return false;
    }
    try {
        QByteArray hello;
        putInt(hello, Hello);
        putInt(hello, HelloCode);
        write(hello);
        // A peer that does not welcome us is not the relay: it gets nothing more.
        if (readInt() != Welcome) {
            close();
            Reconnecting = false;
            return false;
        }
        if (!LoginUser.isEmpty()) {
            // The last login was dropped before any answer: the relay refused it.
            if (m_loginUnanswered && !m_plainTried && !LoginPlainReading.isNull() && LoginPlainReading != LoginPassword) {
                m_plainTried = true;
                LoginPassword = LoginPlainReading;
            }
            QByteArray login;
            putInt(login, Login);
            putText(login, LoginUser + QStringLiteral("||") + LoginPassword);
            write(login);
            // Stays set until a request after this login completes; exchange uses it to tell a
            // refused login from other drops.
            m_loginUnanswered = true;
        }
    } catch (const RemoteError &) {
        close();
        Reconnecting = false;
        return false;
    }
    Connected = true;
    Reconnecting = false;
    m_everConnected = true;
    // A QTimer can only be started from its own thread; after a reconnect on TConnthread,
    // reconnectEnded restarts it instead.
    if (QThread::currentThread() == thread())
        m_keepAlive.start();
    return true;
}

void TRmoClient::logFault(const RemoteError &e) const
{
    // One line of the log, whatever the peer put into its text.
    QString why = e.message().left(1000);
    // Control characters such as line breaks become spaces, and the text is clipped to 1000
    // characters.
    for (QChar &c : why)
        if (c.category() == QChar::Other_Control)
            c = u' ';
    qCWarning(kvRemote).noquote() << "relay" << Host << Port << (isOpen() ? "answered:" : "connection closed:") << why;
}

template <class F> auto TRmoClient::exchange(F &&f)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Once a connection has ever succeeded, a lost one is not re-dialled here: the request fails
    // with Lost and keepAlive's thread reconnects.
    if (!Connected || !isOpen()) {
        if (m_everConnected || Reconnecting)
            throw RemoteError(Lost);
        if (!connectLocked())
            throw RemoteError(NoServer);
    }
    // Runs once a request completes, which shows the login was accepted. If it used the plain
    // reading, that reading is cleared and passed to PlainLoginWorked to be stored.
    const auto answered = [this] {
        if (!m_loginUnanswered)
            return;
        m_loginUnanswered = false;
        if (m_plainTried && LoginPassword == LoginPlainReading && PlainLoginWorked) {
            LoginPlainReading.clear();
            PlainLoginWorked(LoginPassword);
        }
    };
    const auto run = [&] {
        // if constexpr lets one wrapper serve requests that return nothing as well as those
        // returning a value.
        if constexpr (std::is_void_v<decltype(f())>) {
            f();
            answered();
        } else {
            auto result = f();
            answered();
            return result;
        }
    };
    try {
        return run();
    } catch (const RemoteError &e) {
        // An error text sent by the relay leaves the socket open and Connected true; only a closed
        // socket marks the client disconnected.
        if (!isOpen())
            Connected = false;
        logFault(e);
        // Dropped before answering the first message after the login: the login was
        // refused, so the statement never ran; the other reading goes once.
        const bool retry = !isOpen() && m_loginUnanswered && !m_plainTried && !LoginPlainReading.isNull()
                           && LoginPlainReading != LoginPassword;
        if (!retry || !connectLocked())
            throw;
    }
    // The retry runs on the new connection under the same lock; if it throws too, that error
    // propagates.
    return run();
}

int TRmoClient::RemoteExec(const QString &sql)
{
    return exchange([&] {
        QByteArray m;
        putInt(m, Execute);
        putText(m, sql);
        write(m);
        const qint32 result = readInt();
        // -1 means the statement failed and an error text follows, with an empty text replaced by
        // the generic network message; any other value is the statement's result.
        if (result == -1) {
            const QString text = readText();
            throw RemoteError(text.isEmpty() ? NetworkTrouble : text, sql);
        }
        return int(result);
    });
}

std::shared_ptr<data::MemoryResult> TRmoClient::RemoteQuery(const QString &sql)
{
    QByteArray file = exchange([&] {
        ++QueryCount;
        QByteArray m;
        putInt(m, Query);
        putText(m, sql);
        write(m);
        if (readInt() != QueryOk) {
            const QString text = readText();
            throw RemoteError(text.isEmpty() ? NetworkTrouble : text, sql);
        }
        // The answer is a length-prefixed block holding the packed recordset.
        return readBytes(readLength());
    });
    // Read from memory: no file of the result is ever written.
    try {
        // Unpacking and parsing run after exchange returns, so m_lock is already released while
        // the XML is read.
        UnpackStream(file);
        auto result = readPersistedRecordset(file);
        result->sql = sql;
        return result;
    } catch (const RemoteError &e) {
        logFault(e);
        throw;
    }
}

bool TRmoClient::RemoteQuery(data::TMyADOQuery &dataset, const QString &sql)
{
    // With an empty sql the dataset's own text, with its parameters inlined, is sent and its SQL
    // kept; otherwise sql replaces it.
    const QString text = sql.isEmpty() ? data::InlineParams(dataset) : sql;
    if (!sql.isEmpty())
        dataset.setSql(sql);
    auto result = RemoteQuery(text);
    // With AutoApply, posts and deletes on the result are written back to the relay through hook.
    if (AutoApply)
        hook(*result);
    dataset.setMemoryResult(std::move(result));
    return true;
}

void TRmoClient::BlobUpdate(const QString &sql, const QByteArray &blob)
{
    // The blob is packed before the lock is taken; an empty blob is sent empty.
    QByteArray packed = blob;
    PackStream(packed);
    exchange([&] {
        QByteArray m;
        putInt(m, BlobUpdateCode);
        putText(m, sql);
        putBytes(m, packed);
        write(m);
        return 0;
    });
}

int TRmoClient::BeginTrans()
{
    // Returns 1 once the message is written; no answer is read.
    return exchange([&] {
        QByteArray m;
        putInt(m, Begin);
        write(m);
        return 1;
    });
}

void TRmoClient::CommitTrans()
{
    exchange([&] {
        QByteArray m;
        putInt(m, Commit);
        write(m);
        return 0;
    });
}

void TRmoClient::RollbackTrans()
{
    // Runs from the guard's destructor too, so it never throws: a connection that is
    // gone took its transaction with it.
    try {
        exchange([&] {
            QByteArray m;
            putInt(m, Rollback);
            write(m);
            return 0;
        });
    } catch (const std::exception &) {
    }
}

void TRmoClient::Open(data::TMyADOQuery &query, const QString &sql)
{
    // The helper inlines the query's own text; that text is not the query's new SQL.
    RemoteQuery(query, sql == data::InlineParams(query) ? QString() : sql);
}

int TRmoClient::Exec(const QString &sql)
{
    return RemoteExec(sql);
}

void TRmoClient::keepAlive()
{
    // No ping is sent while a reconnect thread exists.
    if (m_thread)
        return;
    {
        // A busy socket is alive; the next tick looks again.
        std::unique_lock<std::mutex> guard(m_lock, std::try_to_lock);
        if (!guard.owns_lock())
            return;
        QByteArray m;
        putInt(m, KeepAliveCode);
        // A ping written on a live, open socket ends the tick. Otherwise the socket is closed and
        // Reconnecting set, so requests fail with Lost until the thread finishes.
        if (Connected && isOpen() && !peerClosed() && tryWrite(m))
            return;
        close();
        Connected = false;
        Reconnecting = true;
    }
    // The lock is released before the thread starts, because the thread's Connect takes it.
    m_keepAlive.stop();
    auto *t = new TConnthread(*this);
    connect(t, &QThread::finished, this, &TRmoClient::reconnectEnded);
    m_thread = t;
    t->start();
}

void TRmoClient::reconnectEnded()
{
    if (m_thread) {
        // The finished thread is joined before deletion, and the timer restarts whether or not the
        // reconnect succeeded.
        m_thread->wait();
        delete m_thread.data();
    }
    m_keepAlive.start();
}

void TRmoClient::hook(data::MemoryResult &result)
{
    QPointer<TRmoClient> self(this);
    // The hooks hold a QPointer, so a result that outlives its client throws Lost instead of
    // calling a destroyed object.
    result.beforePost = [self](data::MemoryResult &r) {
        if (!self)
            throw RemoteError(Lost);
        self->beforePost(r);
    };
    result.beforeDelete = [self](data::MemoryResult &r) {
        if (!self)
            throw RemoteError(Lost);
        self->beforeDelete(r);
    };
}

void TRmoClient::beforeDelete(data::MemoryResult &r)
{
    const QString table = writeback::tableOf(r.sql);
    const int key = writeback::keyOf(r);
    // keyOf returns a negative index when the result has no key column, and no row can be
    // addressed without one.
    if (key < 0)
        ShowInfoAndAbort(QStringLiteral("无法自动提交，找不到主键字段"));
    RemoteExec(writeback::deleteSql(r, table, key, access()));
}

void TRmoClient::beforePost(data::MemoryResult &r)
{
    // Tag 999 marks one post to skip writing back; resetting it means only that single post is
    // skipped.
    if (r.Tag == 999) {
        r.Tag = 0;
        return;
    }
    const QString table = writeback::tableOf(r.sql);
    const int key = writeback::keyOf(r);
    if (key < 0)
        ShowInfoAndAbort(QStringLiteral("无法自动提交，找不到主键字段"));
    // An insert always sends its statement, while an update is sent only when writtenFields
    // reports fields to write.
    const bool inserting = r.state() == data::MemoryResult::Inserting;
    if (inserting)
        RemoteExec(writeback::insertSql(r, table, key, access()));
    else if (!writeback::writtenFields(r, key).isEmpty())
        RemoteExec(writeback::updateSql(r, table, key, access()));

    QList<int> blobs;
    for (int i = 0; i < r.fields.size(); ++i)
        if (r.fields[i].kind == data::MemoryField::Blob)
            blobs << i;
    if (inserting && !blobs.isEmpty()) {
        // The protocol names no new key: the largest one is taken, which another desk's
        // insert at the same moment could own.
        const QString keyName = r.fields[key].name;
        const auto ids = RemoteQuery(QStringLiteral("select max(") + keyName + QStringLiteral(") as myid from ") + table);
        if (ids->rows.isEmpty() || ids->rows[0].value(0).isNull())
            throw RemoteError(QStringLiteral("无法取得新记录的编号"));
        // The key is stored in the row so the blob updates below can address the new record.
        r.setValue(keyName, ids->rows[0][0]);
    }
    // Each blob column goes as its own packed BlobUpdate after the row's insert or update.
    for (int b : blobs)
        BlobUpdate(writeback::blobSql(r, table, key, b, access()), r.value(b).toByteArray());
}

namespace {
std::unique_ptr<data::RemoteClient> makeClient(const QString &host, int port)
{
    auto c = TSocketClient::create<TRmoClient>();
    c->Host = host;
    c->Port = quint16(port);
    c->LoginUser = settings::read(settings::Remote_User);
    const QString stored = settings::read(settings::Remote_Pass);
    // Both readings of the stored password are kept: the other is tried once if the relay drops
    // the login, and a plain one that works is stored again enciphered.
    c->LoginPassword = DecipherOrPlain(stored, settings::cipherKey());
    c->LoginPlainReading = PlainReading(stored, settings::cipherKey());
    c->PlainLoginWorked = [](const QString &password) {
        settings::write(settings::Remote_Pass, EncipherText(password, settings::cipherKey()));
    };
    c->DatabaseKind = settings::read(settings::Remote_DatabaseKind);
    return std::unique_ptr<data::RemoteClient>(c.release());
}
} // namespace

void installRemoteClient()
{
    // From here on, TRmoHelper builds its clients through makeClient, each configured from the
    // current settings.
    data::TRmoHelper::setClientFactory(&makeClient);
}

} // namespace kv::remote
