/*
 * A loopback SMTP server for tests that serves one client at a time, resetting its parse state on
 * each new connection. It answers EHLO, an optional STARTTLS upgrade, AUTH LOGIN, MAIL, RCPT, DATA
 * and QUIT. Raw input is recorded as plain or encrypted text, depending on whether the socket was
 * encrypted when the bytes arrived. readFrom splits the stream into CRLF lines and hands each one
 * to answer, or in DATA mode collects bytes until the lone-dot terminator. The public fields are
 * filled in as the session runs, or set beforehand to force refusals and silence.
 */
#pragma once
#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QMap>
#include <QTcpServer>

namespace kv::test {

// The KV_SOURCE_DIR macro is joined to the literal at compile time, so the certificates are read
// from the source tree rather than from the build directory.
inline QString certPath(const char *name)
{
    return QStringLiteral(KV_SOURCE_DIR "/tests/admin/certs/") + QLatin1String(name);
}

// A loopback mail server that speaks just enough SMTP for one message, with or without
// STARTTLS, and keeps what it heard.
class SmtpStub : public QTcpServer {
public:
    // listen is given no port, so the system picks a free one; clients must ask serverPort for it.
    explicit SmtpStub(bool offerStartTls) : m_tls(offerStartTls)
    {
        QFile c(certPath("smtp-stub.crt")), k(certPath("smtp-stub.key"));
        c.open(QIODevice::ReadOnly);
        k.open(QIODevice::ReadOnly);
        m_cert = QSslCertificate(c.readAll());
        m_key = QSslKey(k.readAll(), QSsl::Rsa);
        listen(QHostAddress::LocalHost);
    }
    // A chunk is filed here or in secureText by the socket's state when it is read, so the
    // STARTTLS command lands here and everything after the handshake lands there.
    QByteArray plainText;   // everything received before encryption
    QByteArray secureText;  // everything received after it
    QByteArray message;     // the DATA part
    QByteArray user, password;
    // When left empty, every password is accepted.
    QByteArray acceptPassword; // when set, any other password is refused
    // Incremented once for each password line received, whether it is accepted or refused.
    int logins = 0;            // passwords offered
    // After the end-of-message marker nothing is written, and bytes already buffered behind it
    // wait for the next readyRead.
    bool silentAfterData = false; // takes the message and never answers it
    // The reply to a command in place of its acceptance: "MAIL", "RCPT", "DATA", or "."
    // for the end of the message.
    QMap<QByteArray, QByteArray> refuse;

protected:
    // The buffer, DATA flag and AUTH step are shared by all connections and cleared here, so only
    // the latest client is parsed correctly.
    void incomingConnection(qintptr fd) override
    {
        m_buffer.clear();
        m_inData = false;
        m_step = 0;
        // The socket is parented to the server, so it is freed with it; the certificate and key
        // are set up front so that STARTTLS can begin the handshake at any point.
        auto *s = new QSslSocket(this);
        s->setSocketDescriptor(fd);
        s->setLocalCertificate(m_cert);
        s->setPrivateKey(m_key);
        QObject::connect(s, &QSslSocket::readyRead, s, [this, s] { readFrom(s); });
        s->write("220 stub ESMTP\r\n");
    }

private:
    void readFrom(QSslSocket *s)
    {
        const QByteArray in = s->readAll();
        (s->isEncrypted() ? secureText : plainText) += in;
        m_buffer += in;
        // Loops while a complete unit is buffered, so several pipelined commands that arrive in
        // one read are all answered in order.
        for (;;) {
            if (m_inData) {
                const int end = m_buffer.indexOf("\r\n.\r\n");
                if (end < 0)
                    return;
                // The message keeps the CRLF of its last line. For a buffer of "Hi\r\n.\r\n", end
                // is 2, the message is "Hi\r\n", and 7 bytes are removed.
                message = m_buffer.left(end + 2);
                m_buffer.remove(0, end + 5);
                m_inData = false;
                if (silentAfterData)
                    return;
                // A "." entry in refuse replaces the default acceptance of the message.
                s->write(refuse.value(".", "250 queued") + "\r\n");
                continue;
            }
            const int nl = m_buffer.indexOf("\r\n");
            if (nl < 0)
                return;
            const QByteArray line = m_buffer.left(nl);
            m_buffer.remove(0, nl + 2);
            answer(s, line);
        }
    }
    void answer(QSslSocket *s, const QByteArray &line)
    {
        // Commands are matched on their first four characters, uppercased, so "ehlo x" matches
        // EHLO and STARTTLS matches "STAR"; these keys are also the ones refuse is looked up with.
        const QByteArray cmd = line.left(4).toUpper();
        // The AUTH steps come first, so a username or password line is never read as a command,
        // even if it happens to start with a command name.
        if (m_step == 1) {
            user = QByteArray::fromBase64(line);
            m_step = 2;
            s->write("334 UGFzc3dvcmQ6\r\n");
        } else if (m_step == 2) {
            password = QByteArray::fromBase64(line);
            m_step = 0;
            ++logins;
            if (!acceptPassword.isEmpty() && password != acceptPassword)
                s->write("535 5.7.8 Authentication credentials invalid\r\n");
            else
                s->write("235 ok\r\n");
        } else if (cmd == "EHLO") {
            // STARTTLS is only advertised before the upgrade; once the socket is encrypted it is
            // no longer offered.
            s->write(m_tls && !s->isEncrypted() ? "250-stub\r\n250-STARTTLS\r\n250 AUTH LOGIN\r\n"
                                                : "250-stub\r\n250 AUTH LOGIN\r\n");
        } else if (cmd == "STAR" && m_tls) {
            s->write("220 go ahead\r\n");
            // The 220 reply must leave in plain text before startServerEncryption, otherwise the
            // client would never see it before the handshake.
            s->flush();
            s->startServerEncryption();
        } else if (line.startsWith("AUTH LOGIN")) {
            // mid(11) skips "AUTH LOGIN" and its space. If text remains, it is the base64 username
            // sent inline, and the exchange skips straight to the password prompt.
            const QByteArray rest = line.mid(11).trimmed();
            if (!rest.isEmpty()) {
                user = QByteArray::fromBase64(rest);
                m_step = 2;
                s->write("334 UGFzc3dvcmQ6\r\n");
            } else {
                m_step = 1;
                s->write("334 VXNlcm5hbWU6\r\n");
            }
        } else if (refuse.contains(cmd)) {
            s->write(refuse.value(cmd) + "\r\n");
        } else if (cmd == "MAIL" || cmd == "RCPT") {
            s->write("250 ok\r\n");
        } else if (cmd == "DATA") {
            m_inData = true;
            s->write("354 go\r\n");
        } else if (cmd == "QUIT") {
            s->write("221 bye\r\n");
            s->disconnectFromHost();
        } else {
            s->write("502 no\r\n");
        }
    }
    bool m_tls;
    QSslCertificate m_cert;
    QSslKey m_key;
    QByteArray m_buffer;
    bool m_inData = false;
    int m_step = 0;
};


} // namespace kv::test
