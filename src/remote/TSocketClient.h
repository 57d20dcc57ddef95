#pragma once
#include <QByteArray>
#include <QString>
#include <memory>

namespace kv::remote {

// A blocking TCP client socket that any thread may use (under its owner's lock). A
// message is built whole and written in one go; every read waits at most the timeout.
// Failures throw RemoteError and leave the socket closed, since a half-done exchange
// leaves the stream out of step.
class TSocketClient {
public:
    virtual ~TSocketClient();
    TSocketClient(const TSocketClient &) = delete;
    TSocketClient &operator=(const TSocketClient &) = delete;

    // Makes the object and then runs its AfterCreate.
    template <class T, class... A> static std::unique_ptr<T> create(A &&...args)
    {
        std::unique_ptr<T> p(new T(std::forward<A>(args)...));
        p->AfterCreate();
        return p;
    }

    bool open(const QString &host, quint16 port, int timeoutMs);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    // True when the peer has closed its side (or the socket is gone).
    bool peerClosed();
    void setTimeout(int ms) { m_timeoutMs = ms; }
    int timeout() const { return m_timeoutMs; }

    // Writes the whole message; false (socket closed) when it could not.
    bool tryWrite(const QByteArray &message);
    void write(const QByteArray &message);
    qint32 readInt();
    QByteArray readBytes(qint64 count);
    // A length from the peer, checked against the cap.
    qint64 readLength();

    // The pieces of a message: integers 32-bit big-endian; a text is its length and its
    // GBK bytes (a character GBK lacks is an error, not a '?').
    static void putInt(QByteArray &message, qint32 v);
    static void putText(QByteArray &message, const QString &text);
    static void putBytes(QByteArray &message, const QByteArray &bytes);
    QString readText();

protected:
    TSocketClient() = default;
    virtual void AfterCreate() {}
    virtual void BeforeDestroy() {}
    // The most-derived destructor calls this: a base destructor no longer reaches the
    // overrides.
    void destroying();

private:
    [[noreturn]] void fail(const QString &why);
    int m_fd = -1;
    int m_timeoutMs = 30000;
    bool m_destroyed = false;
};

} // namespace kv::remote
