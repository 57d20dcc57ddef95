#pragma once
#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <functional>

namespace kv::test {

// A small HTTP server on 127.0.0.1 that plays the upload server's REST form: it records
// every call and answers each method as the test set it up.
class FakeUploadServer : public QObject {
    Q_OBJECT
public:
    struct Call {
        QString httpMethod;      // "POST"
        QString path;
        QString method;          // the remote method's name
        QJsonArray parameters;   // "_parameters" of the body
        QByteArray authorization;
    };

    explicit FakeUploadServer(QObject *parent = nullptr);
    bool start();
    void stop();
    quint16 port() const { return m_server.serverPort(); }
    QString portText() const { return QString::number(port()); }

    // {"result": result} for the method.
    void answer(const QString &method, const QJsonArray &result);
    // {"error": text} with HTTP status 500.
    void fail(const QString &method, const QString &text);
    // Every call without exactly this Authorization header is refused with 401.
    void requireAuthorization(const QByteArray &header) { m_authorization = header; }
    // A bare HTTP status with no body (401 for a refused login, for instance).
    void status(const QString &method, int httpStatus);
    // Any answer: status, extra header lines ("Location: …") and body as given.
    void raw(const QString &method, int httpStatus, const QByteArray &body, const QByteArrayList &headers = {});
    // A redirect to the address, with a body that would read as success.
    void redirect(const QString &method, int httpStatus, const QString &location);
    // The next `times` calls of the method are read whole and recorded, then the connection
    // is closed without an answer (a server that took the packet and lost its reply).
    void dropAfterReading(const QString &method, int times = 1) { m_drops.insert(method, times); }

    // Runs once, when the method's next call has been read and before it is answered (the
    // shop changing its data while an upload is under way).
    void beforeAnswer(const QString &method, std::function<void()> action) { m_before.insert(method, std::move(action)); }

    const QList<Call> &calls() const { return m_calls; }
    QStringList methods() const;
    QList<Call> callsOf(const QString &method) const;
    void clear() { m_calls.clear(); }

private:
    struct Reply {
        int status = 200;
        QByteArray body;
        QByteArrayList headers{};
    };
    void onConnection();
    void handle(class QTcpSocket *s, const QByteArray &head, const QByteArray &body);
    Reply replyFor(const Call &c) const;

    QTcpServer m_server;
    QList<Call> m_calls;
    QHash<QString, Reply> m_replies;
    QByteArray m_authorization;
    QHash<QString, int> m_drops;
    QHash<QString, std::function<void()>> m_before;
};

} // namespace kv::test
