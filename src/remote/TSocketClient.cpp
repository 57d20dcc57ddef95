/*
 * Implements the blocking socket beneath the relay client over a non-blocking POSIX descriptor.
 * open resolves the host and connects within a time limit. Every later write and read loops over
 * partial transfers and uses poll to wait for whatever is left of the socket's timeout. Messages
 * are framed as 32-bit big-endian integers and length-prefixed byte runs, with text carried as
 * GBK. A failure mid-exchange goes through fail or close, so the descriptor is -1 afterwards and
 * the next call finds the client disconnected.
 */
#include "remote/TSocketClient.h"
#include "remote/PackStream.h"
#include "remote/RemoteError.h"
#include "util/Gbk.h"
#include <QElapsedTimer>
#include <QtEndian>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kv::remote {

namespace {
const QString Lost = QStringLiteral("与数据服务器的连接已断开");

// Waits until the socket is ready for the events or the time is up.
bool waitFor(int fd, short events, int ms)
{
    pollfd p{fd, events, 0};
    for (;;) {
        const int rc = ::poll(&p, 1, ms);
        // An interrupted poll is retried with the full time again; a poll error and a timeout both
        // give false.
        if (rc < 0 && errno == EINTR)
            continue;
        return rc > 0;
    }
}
} // namespace

TSocketClient::~TSocketClient()
{
    close();
}

void TSocketClient::destroying()
{
    // BeforeDestroy runs at most once, however often destroying is reached.
    if (m_destroyed)
        return;
    m_destroyed = true;
    BeforeDestroy();
}

bool TSocketClient::open(const QString &host, quint16 port, int timeoutMs)
{
    // Any earlier connection is dropped first, so a failed open leaves the client closed.
    close();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (::getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &found) != 0)
        return false;
    // Each resolved address is tried in turn, and the loop stops as soon as one connects and sets
    // m_fd.
    for (addrinfo *a = found; a && m_fd < 0; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0)
            continue;
        int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
        // A non-blocking connect reports EINPROGRESS, and once the socket is writable SO_ERROR
        // tells whether it succeeded; a connect that finished at once already has rc 0 and skips
        // this.
        if (rc < 0 && errno == EINPROGRESS && waitFor(fd, POLLOUT, timeoutMs)) {
            int err = 0;
            socklen_t len = sizeof err;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
            rc = err == 0 ? 0 : -1;
        }
        if (rc == 0) {
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            m_fd = fd;
        } else {
            ::close(fd);
        }
    }
    ::freeaddrinfo(found);
    return m_fd >= 0;
}

void TSocketClient::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool TSocketClient::peerClosed()
{
    if (m_fd < 0)
        return true;
    pollfd p{m_fd, POLLIN, 0};
    // A zero-timeout poll; with nothing pending, the connection counts as still open.
    if (::poll(&p, 1, 0) <= 0)
        return false;
    if (p.revents & (POLLERR | POLLHUP | POLLNVAL))
        return true;
    char c;
    // Peeking leaves any waiting data in place, and a read of zero bytes is the peer's orderly
    // close.
    const ssize_t n = ::recv(m_fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

void TSocketClient::fail(const QString &why)
{
    close();
    throw RemoteError(why);
}

bool TSocketClient::tryWrite(const QByteArray &message)
{
    if (m_fd < 0)
        return false;
    qsizetype done = 0;
    QElapsedTimer t;
    t.start();
    while (done < message.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE.
        const ssize_t n = ::send(m_fd, message.constData() + done, size_t(message.size() - done), MSG_NOSIGNAL);
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // The timeout bounds the whole message, not each send: with 30000 ms set and 20000 already
        // spent, the next wait gets at most 10000.
        const int left = m_timeoutMs - int(t.elapsed());
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && left > 0 && waitFor(m_fd, POLLOUT, left))
            continue;
        close();
        return false;
    }
    return true;
}

void TSocketClient::write(const QByteArray &message)
{
    if (m_fd < 0)
        throw RemoteError(Lost);
    if (!tryWrite(message))
        throw RemoteError(Lost);
}

QByteArray TSocketClient::readBytes(qint64 count)
{
    if (m_fd < 0)
        throw RemoteError(Lost);
    // The length is checked before the buffer is allocated, so a corrupt length cannot request a
    // huge allocation.
    if (count < 0 || count > MaxLength)
        fail(QStringLiteral("服务器返回的数据长度无效"));
    QByteArray out(qsizetype(count), Qt::Uninitialized);
    qsizetype done = 0;
    QElapsedTimer t;
    t.start();
    while (done < out.size()) {
        const ssize_t n = ::recv(m_fd, out.data() + done, size_t(out.size() - done), 0);
        if (n > 0) {
            done += n;
            continue;
        }
        // recv returning 0 is end of stream, meaning the peer closed in the middle of the message.
        if (n == 0)
            fail(Lost);
        if (errno == EINTR)
            continue;
        const int left = m_timeoutMs - int(t.elapsed());
        if ((errno == EAGAIN || errno == EWOULDBLOCK) && left > 0) {
            if (!waitFor(m_fd, POLLIN, left))
                fail(QStringLiteral("数据服务器应答超时"));
            continue;
        }
        fail(errno == EAGAIN || errno == EWOULDBLOCK ? QStringLiteral("数据服务器应答超时") : Lost);
    }
    return out;
}

qint32 TSocketClient::readInt()
{
    // The bytes 00 00 01 00 read as 256.
    return qFromBigEndian<qint32>(readBytes(4).constData());
}

qint64 TSocketClient::readLength()
{
    const qint32 n = readInt();
    // Negative lengths are refused as well as those past the cap.
    if (n < 0 || n > MaxLength)
        fail(QStringLiteral("服务器返回的数据长度无效"));
    return n;
}

QString TSocketClient::readText()
{
    return gbk::decode(readBytes(readLength()));
}

void TSocketClient::putInt(QByteArray &message, qint32 v)
{
    char b[4];
    qToBigEndian<qint32>(v, b);
    message.append(b, 4);
}

void TSocketClient::putBytes(QByteArray &message, const QByteArray &bytes)
{
    // The same cap readBytes applies to incoming data.
    if (bytes.size() > MaxLength)
        throw RemoteError(QStringLiteral("数据过长，无法发送"));
    // The length prefix comes first, then the raw bytes, so a 3-byte run becomes 00 00 00 03
    // followed by the three bytes.
    putInt(message, qint32(bytes.size()));
    message += bytes;
}

void TSocketClient::putText(QByteArray &message, const QString &text)
{
    // The error shows at most the first 50 characters of the text.
    if (!gbk::representable(text))
        throw RemoteError(QStringLiteral("文字中有无法传送的字符：") + text.left(50));
    putBytes(message, gbk::encode(text));
}

} // namespace kv::remote
