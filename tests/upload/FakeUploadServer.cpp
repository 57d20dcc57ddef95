#include "FakeUploadServer.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>

namespace kv::test {

FakeUploadServer::FakeUploadServer(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &FakeUploadServer::onConnection);
}

bool FakeUploadServer::start()
{
    // Port 0 lets the system choose a free port, which port() reads back afterwards.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

void FakeUploadServer::stop()
{
    m_server.close();
}

void FakeUploadServer::answer(const QString &method, const QJsonArray &result)
{
    // insert replaces any reply set earlier for the method; it then answers every later call of
    // that method until it is replaced.
    m_replies.insert(method, {200, QJsonDocument(QJsonObject{{"result", result}}).toJson(QJsonDocument::Compact)});
}

void FakeUploadServer::fail(const QString &method, const QString &text)
{
    m_replies.insert(method, {500, QJsonDocument(QJsonObject{{"error", text}}).toJson(QJsonDocument::Compact)});
}

void FakeUploadServer::status(const QString &method, int httpStatus)
{
    m_replies.insert(method, {httpStatus, QByteArray()});
}

void FakeUploadServer::raw(const QString &method, int httpStatus, const QByteArray &body, const QByteArrayList &headers)
{
    m_replies.insert(method, {httpStatus, body, headers});
}

void FakeUploadServer::redirect(const QString &method, int httpStatus, const QString &location)
{
    // The body {"result":["",0]} would read as success, so a client that followed the redirect or
    // ignored the status would wrongly report success.
    raw(method, httpStatus, QJsonDocument(QJsonObject{{"result", QJsonArray{"", 0}}}).toJson(QJsonDocument::Compact),
        {"Location: " + location.toUtf8()});
}

QStringList FakeUploadServer::methods() const
{
    QStringList out;
    for (const Call &c : m_calls)
        out << c.method;
    return out;
}

QList<FakeUploadServer::Call> FakeUploadServer::callsOf(const QString &method) const
{
    QList<Call> out;
    for (const Call &c : m_calls)
        if (c.method == method)
            out << c;
    return out;
}

void FakeUploadServer::onConnection()
{
    while (QTcpSocket *s = m_server.nextPendingConnection()) {
        // Each socket gets its own heap buffer; the disconnected handler frees it and schedules
        // the socket's deletion.
        auto *buffer = new QByteArray;
        connect(s, &QTcpSocket::disconnected, s, [s, buffer] {
            delete buffer;
            s->deleteLater();
        });
        connect(s, &QTcpSocket::readyRead, this, [this, s, buffer] {
            buffer->append(s->readAll());
            // Wait for the blank line that ends the headers; a missing Content-Length leaves
            // length 0. With headers ending at offset 100 and Content-Length 20, handling waits
            // for 124 buffered bytes.
            const int end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = buffer->left(end);
            qsizetype length = 0;
            for (const QByteArray &line : head.split('\n'))
                if (line.trimmed().toLower().startsWith("content-length:"))
                    length = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
            if (buffer->size() < end + 4 + length)
                return;
            const QByteArray body = buffer->mid(end + 4, length);
            buffer->clear();
            handle(s, head, body);
        });
    }
}

void FakeUploadServer::handle(QTcpSocket *s, const QByteArray &head, const QByteArray &body)
{
    Call c;
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
    c.httpMethod = QString::fromLatin1(request.value(0));
    c.path = QString::fromUtf8(request.value(1));
    // The remote method is the last path segment: "/datasnap/rest/TServerMethods1/End_rq" gives
    // "End_rq".
    c.method = c.path.section(u'/', -1);
    for (const QByteArray &line : lines)
        if (line.trimmed().toLower().startsWith("authorization:"))
            c.authorization = line.mid(line.indexOf(':') + 1).trimmed();
    // A body that is not a JSON object, or one without "_parameters", records an empty array.
    c.parameters = QJsonDocument::fromJson(body).object().value("_parameters").toArray();
    // The call is recorded before any drop or 401, so dropped and refused requests still show in
    // calls().
    m_calls << c;
    // take removes the action as it runs it, so it fires on one call only.
    if (const auto action = m_before.take(c.method))
        action();
    // abort resets the socket with no reply; the counter falls by one per call until the method
    // answers normally again.
    if (m_drops.value(c.method) > 0) {
        m_drops[c.method] -= 1;
        s->abort();
        return;
    }

    const Reply r = replyFor(c);
    // The reason text is "OK" only for 200. Connection: close plus disconnectFromHost limits each
    // connection to one request.
    QByteArray out = "HTTP/1.1 " + QByteArray::number(r.status) + (r.status == 200 ? " OK" : " Error") + "\r\n";
    for (const QByteArray &h : r.headers)
        out += h + "\r\n";
    out += "Content-Type: application/json\r\nConnection: close\r\nContent-Length: " +
           QByteArray::number(r.body.size()) + "\r\n\r\n" + r.body;
    s->write(out);
    s->disconnectFromHost();
}

FakeUploadServer::Reply FakeUploadServer::replyFor(const Call &c) const
{
    // The login check comes before the scripted replies, so a wrong header gets 401 even for a
    // method set up to answer.
    if (!m_authorization.isEmpty() && c.authorization != m_authorization)
        return {401, QByteArray()};
    if (m_replies.contains(c.method))
        return m_replies.value(c.method);
    // Unset methods answer success with an empty text, shaped as the real server does:
    // the in-out parameters first, the result last.
    QJsonArray result;
    // EchoString returns its argument, ReverseString returns it reversed, and Get_use and
    // Get_End_rq hand back their in-out values with an empty text. Every other method gets {"",
    // 0}.
    if (c.method == u"EchoString")
        result = {c.parameters.at(0)};
    else if (c.method == u"ReverseString") {
        QString t = c.parameters.at(0).toString();
        std::reverse(t.begin(), t.end());
        result = {t};
    } else if (c.method == u"Get_use")
        result = {c.parameters.at(0), c.parameters.at(1), "", 0};
    else if (c.method == u"Get_End_rq")
        result = {c.parameters.at(0), "", 0};
    else if (c.method == u"GetSearchData")
        result = {"", 0};
    else
        result = {"", 0};
    return {200, QJsonDocument(QJsonObject{{"result", result}}).toJson(QJsonDocument::Compact)};
}

} // namespace kv::test
