/*
 * Runs a scripted SMPP message centre on its own thread and loopback port so backend tests can
 * talk to a real socket. The Worker lives on that thread and does all socket work there: it splits
 * incoming bytes into PDUs, answers binds, submits, enquire links and unbinds, and injects the
 * faults the Script asks for. Everything it records is kept under a mutex so the test thread's
 * getters can copy it at any time. The control calls hop onto the worker thread through
 * invokeMethod; only setAfterBind waits for its change to land.
 */
#include "TestSmsCentre.h"
#include <QFile>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>

namespace kv::test {

using namespace devices::smpp;

class TestSmsCentre::Worker : public QObject {
public:
    explicit Worker(Script s) : script(std::move(s)) {}

    quint16 listen()
    {
        server = new QTcpServer(this);
        // Port 0 lets the system pick a free port, read back below.
        server->listen(QHostAddress::LocalHost, 0);
        connect(server, &QTcpServer::newConnection, this, [this] {
            // Several connections can be waiting, so all of them are taken at once.
            while (QTcpSocket *s = server->nextPendingConnection()) {
                clients.append(s);
                connect(s, &QTcpSocket::readyRead, this, [this, s] { read(s); });
                // Disconnect drops the socket from the client list and the ending set before it is
                // deleted later.
                connect(s, &QTcpSocket::disconnected, this, [this, s] {
                    clients.removeAll(s);
                    ending.remove(s);
                    s->deleteLater();
                });
            }
        });
        return server->serverPort();
    }

    void read(QTcpSocket *s)
    {
        // Bytes gather per socket; takePdu removes whole PDUs and leaves a partial tail for the
        // next read.
        QByteArray &buf = buffers[s];
        buf.append(s->readAll());
        while (std::optional<QByteArray> pdu = takePdu(buf)) {
            const Header h = header(*pdu);
            if (ending.contains(s)) {
                // Past its own goodbye the centre reads nothing but the answer to its unbind.
                if (h.id == UnbindResp) {
                    buf.clear();
                    s->disconnectFromHost();
                    return;
                }
                continue;
            }
            {
                // Every command id is recorded in arrival order before it is handled, even one
                // that fails to parse.
                std::lock_guard l(mutex);
                commands.append(h.id);
            }
            switch (h.id) {
            case BindTransmitter: {
                const std::optional<Bind> b = parseBindTransmitter(*pdu);
                if (!b)
                    break;
                {
                    std::lock_guard l(mutex);
                    binds.append(*b);
                }
                // A silent bind never answers, so the client has to give up on its own timeout.
                if (script.silentBind)
                    break;
                if (!script.bindReply.isEmpty()) {
                    s->write(script.bindReply);
                    break;
                }
                // An unknown account and a wrong password get different non-zero statuses; only a
                // match gets 0.
                uint32_t status = 0;
                if (!script.accounts.contains(b->systemId))
                    status = 0x0F;
                else if (script.accounts.value(b->systemId) != b->password)
                    status = 0x0E;
                s->write(bindTransmitterResp(h.seq, status, "testsmsc"));
                // The reply is written before the close, and the socket is marked ending so any
                // later bytes are ignored.
                if (status == 0 && script.afterBind == Script::AfterBind::Close) {
                    buf.clear();
                    ending.insert(s);
                    s->disconnectFromHost(); // after the answer has gone
                    return;
                }
                // The centre sends its own unbind and then waits in the ending state for the
                // client's answer.
                if (status == 0 && script.afterBind == Script::AfterBind::Unbind) {
                    s->write(headerOnly(Unbind, ++seq));
                    ending.insert(s);
                }
                break;
            }
            case SubmitSm: {
                const std::optional<Submit> m = parseSubmitSm(*pdu);
                if (!m)
                    break;
                int index;
                {
                    std::lock_guard l(mutex);
                    // The index counts parsed submits from zero on every connection, so the
                    // script's positions span reconnects.
                    index = int(submits.size());
                    submits.append(*m);
                }
                if (index == script.dropAtSubmit) {
                    // Aborting drops the connection with no reply, and the socket must not be
                    // touched again.
                    s->abort();
                    return;
                }
                if (index == script.silentAtSubmit)
                    break;
                if (index == script.nackAtSubmit) {
                    s->write(headerOnly(GenericNack, h.seq, 0));
                    break;
                }
                if (index == script.dropAfterBusyAt) {
                    // The goodbye comes when the test closes the session.
                    s->write(submitSmResp(h.seq, script.busyStatus, QByteArray()));
                    // Flushed at once so the busy reply leaves before any close the test triggers.
                    s->flush();
                    break;
                }
                // Destinations not in the script are accepted with status 0.
                uint32_t status = script.submitStatus.value(m->dest, 0);
                // A rate limit counted in submits, not by the clock: however slowly the
                // desk sends, the same submits are throttled.
                if (status == 0 && script.throttleAfter > 0) {
                    // Example with throttleAfter 2: the first two submits are accepted, the third
                    // gets busyStatus and resets the count, the fourth is accepted again.
                    if (inARow >= script.throttleAfter) {
                        status = script.busyStatus;
                        inARow = 0;
                    } else {
                        ++inARow;
                    }
                }
                {
                    std::lock_guard l(mutex);
                    if (status == 0)
                        acceptedDests.append(m->dest);
                    else if (status == script.busyStatus)
                        ++throttledCount;
                }
                // The message id is the submit's one-based position, sent as text.
                s->write(submitSmResp(h.seq, status, QByteArray::number(index + 1)));
                break;
            }
            case EnquireLink: s->write(headerOnly(EnquireLinkResp, h.seq)); break;
            case EnquireLinkResp: {
                std::lock_guard l(mutex);
                ++enquireAnswers;
                break;
            }
            case Unbind: s->write(headerOnly(UnbindResp, h.seq)); break;
            default: break;
            }
        }
    }

    Script script;
    QTcpServer *server = nullptr;
    QList<QTcpSocket *> clients;
    QMap<QTcpSocket *, QByteArray> buffers;
    QSet<QTcpSocket *> ending; // sent its unbind: waits for the answer and then closes
    uint32_t seq = 1000;
    // Guards the recorded lists and counters, which the test thread reads while this thread writes
    // them.
    mutable std::mutex mutex;
    QList<Bind> binds;
    QList<Submit> submits;
    QList<uint32_t> commands;
    int enquireAnswers = 0;
    int inARow = 0; // submits accepted since the last throttled one
    QList<QByteArray> acceptedDests;
    int throttledCount = 0;
};

TestSmsCentre::TestSmsCentre() : TestSmsCentre(Script()) {}

TestSmsCentre::TestSmsCentre(Script script) : m_worker(new Worker(std::move(script)))
{
    m_worker->moveToThread(&m_thread);
    m_thread.start();
    // Blocks until the worker is listening, so server() already has the real port when the
    // constructor returns.
    QMetaObject::invokeMethod(m_worker, [this] { m_port = m_worker->listen(); }, Qt::BlockingQueuedConnection);
}

TestSmsCentre::~TestSmsCentre()
{
    // The worker and its sockets are deleted on their own thread before the thread stops.
    QMetaObject::invokeMethod(m_worker, [this] { delete m_worker; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

QString TestSmsCentre::server() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

QList<Bind> TestSmsCentre::binds() const
{
    std::lock_guard l(m_worker->mutex);
    return m_worker->binds;
}

QList<Submit> TestSmsCentre::submits() const
{
    std::lock_guard l(m_worker->mutex);
    return m_worker->submits;
}

QList<uint32_t> TestSmsCentre::commands() const
{
    std::lock_guard l(m_worker->mutex);
    return m_worker->commands;
}

int TestSmsCentre::enquireLinkAnswers() const
{
    std::lock_guard l(m_worker->mutex);
    return m_worker->enquireAnswers;
}

void TestSmsCentre::setAfterBind(Script::AfterBind end)
{
    // Blocking makes the new ending take effect before the caller's next bind.
    QMetaObject::invokeMethod(
        m_worker, [w = m_worker, end] { w->script.afterBind = end; }, Qt::BlockingQueuedConnection);
}

void TestSmsCentre::sendEnquireLink()
{
    // Queued without waiting, so the call returns before anything is written.
    QMetaObject::invokeMethod(m_worker, [w = m_worker] {
        for (QTcpSocket *s : w->clients)
            s->write(headerOnly(EnquireLink, ++w->seq));
    });
}

QList<QByteArray> TestSmsCentre::accepted() const
{
    std::lock_guard l(m_worker->mutex);
    return m_worker->acceptedDests;
}

int TestSmsCentre::throttled() const
{
    std::lock_guard l(m_worker->mutex);
    return m_worker->throttledCount;
}

void TestSmsCentre::unbindSessions()
{
    QMetaObject::invokeMethod(m_worker, [w = m_worker] {
        for (QTcpSocket *s : w->clients)
            s->write(headerOnly(Unbind, ++w->seq));
    });
}

void TestSmsCentre::dropSessions()
{
    QMetaObject::invokeMethod(m_worker, [w = m_worker] {
        const QList<QTcpSocket *> all = w->clients; // each abort takes itself off the list
        for (QTcpSocket *s : all)
            s->abort();
    });
}

void TestSmsCentre::closeSessions()
{
    QMetaObject::invokeMethod(m_worker, [w = m_worker] {
        // Copied for the same reason as in dropSessions.
        const QList<QTcpSocket *> all = w->clients;
        for (QTcpSocket *s : all)
            s->disconnectFromHost();
    });
}

bool TestSmsCentre::clientsHaveTheClose() const
{
    // Each line: "sl local_address rem_address st ...", addresses as HEXIP:HEXPORT.
    QFile f(QStringLiteral("/proc/net/tcp"));
    // Without /proc/net/tcp the check reports false.
    if (!f.open(QIODevice::ReadOnly))
        return false;
    f.readLine(); // the heading
    while (!f.atEnd()) {
        const QList<QByteArray> cols = f.readLine().simplified().split(' ');
        if (cols.size() < 4)
            continue;
        const auto port = [](const QByteArray &address) { return address.mid(address.indexOf(':') + 1).toUInt(nullptr, 16); };
        // A client end is a connection whose remote port is the centre's and whose local port is
        // not.
        const bool clientEnd = port(cols.at(2)) == m_port && port(cols.at(1)) != m_port;
        if (clientEnd && cols.at(3) == "01") // ESTABLISHED: no FIN from the centre yet
            return false;
    }
    return true;
}

} // namespace kv::test
