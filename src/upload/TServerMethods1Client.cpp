#include "upload/TServerMethods1Client.h"
#include "upload/LogText.h"
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QIODevice>
#include <cmath>
#include <cstring>
#include <limits>

namespace kv::upload {

TServerMethods1Client::TServerMethods1Client(ServerAddress address, int timeoutMs)
    : m_address(std::move(address)), m_timeoutMs(timeoutMs)
{
}

namespace {
QString text(const QJsonValue &v)
{
    return v.isString() ? v.toString() : v.toVariant().toString();
}

// The Integer result: a JSON number that is a whole int. Anything else (a text, a
// fraction, true/false, null) is no answer, so it can never pass for the 0 of success.
int number(const QJsonValue &v)
{
    if (!v.isDouble())
        throw RemoteError(QStringLiteral("服务器应答无效"));
    const double d = v.toDouble();
    if (!(d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max()) || d != std::trunc(d))
        throw RemoteError(QStringLiteral("服务器应答无效"));
    return static_cast<int>(d);
}

// A request body that can be read once only. The network layer sends a request again
// by itself when the server closed the connection without answering (it takes the lost
// answer for a stale connection), whatever the method: a packet the server read would go
// twice. It rewinds the body first, which this one refuses, so the call ends in an error.
class OneShotBody : public QIODevice {
public:
    explicit OneShotBody(QByteArray data) : m_data(std::move(data)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override { return m_data.size() - m_pos + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *out, qint64 max) override
    {
        const qint64 n = std::min(max, qint64(m_data.size()) - m_pos);
        std::memcpy(out, m_data.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_pos = 0;
};

// The network layer's failures in the shop's words (its own texts are English).
QString networkReason(QNetworkReply::NetworkError e)
{
    switch (e) {
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ContentReSendError: return QStringLiteral("服务器没有应答（连接已断开）");
    case QNetworkReply::ConnectionRefusedError: return QStringLiteral("服务器拒绝连接");
    case QNetworkReply::HostNotFoundError: return QStringLiteral("找不到服务器");
    case QNetworkReply::TimeoutError: return QStringLiteral("连接服务器超时");
    case QNetworkReply::AuthenticationRequiredError: return QStringLiteral("服务器拒绝了登录");
    case QNetworkReply::ContentNotFoundError: return QStringLiteral("服务器没有这个功能");
    default: return QStringLiteral("网络错误（%1）").arg(int(e));
    }
}
} // namespace

QJsonArray TServerMethods1Client::call(const QString &method, const QJsonArray &parameters, int answers)
{
    bool portOk = false;
    const int port = m_address.port.trimmed().toInt(&portOk);
    const QString host = m_address.host.trimmed();
    if (host.isEmpty() || !portOk || port <= 0 || port > 65535)
        throw RemoteError(QStringLiteral("服务器地址无效"));
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host);
    url.setPort(port);
    url.setPath(QStringLiteral("/datasnap/rest/TServerMethods1/") + method);
    if (!url.isValid())
        throw RemoteError(QStringLiteral("服务器地址无效"));

    QNetworkRequest request(url);
    // The login and the day's packets go to this address only: a redirect is not followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json; charset=utf-8"));
    request.setRawHeader("Accept", "application/json");
    if (!m_address.user.isEmpty())
        request.setRawHeader("Authorization",
                             "Basic " + (m_address.user + u':' + m_address.password).toUtf8().toBase64());
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("_parameters"), parameters}})
                                .toJson(QJsonDocument::Compact);

    // Each call goes out once: never again on a new connection behind our back.
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    OneShotBody upload(body);

    // A manager of the calling thread: the upload thread has no manager of its own else.
    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.post(request, &upload);
    QEventLoop loop;
    bool timedOut = false, cancelled = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, [&] {
        timedOut = true;
        reply->abort();
    });
    // A program that is closing asks the upload thread to stop; do not wait the timeout out.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, reply, [&] {
        if (QThread::currentThread()->isInterruptionRequested()) {
            cancelled = true;
            reply->abort();
        }
    });
    // The answer is taken in as it comes, up to its cap; a longer one is cut off unread.
    QByteArray answer;
    bool tooLong = false;
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        if (tooLong)
            return;
        answer += reply->read(MaxAnswerBytes + 1 - answer.size());
        if (answer.size() > MaxAnswerBytes || reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > MaxAnswerBytes) {
            tooLong = true;
            answer.clear();
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.start(m_timeoutMs);
    poll.start(100);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    deadline.stop();
    poll.stop();

    if (!tooLong)
        answer += reply->read(MaxAnswerBytes + 1 - answer.size());
    tooLong = tooLong || answer.size() > MaxAnswerBytes;
    const QNetworkReply::NetworkError error = reply->error();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (target.isEmpty())
        target = QUrl(QString::fromUtf8(reply->rawHeader("Location")));
    delete reply;
    if (timedOut)
        throw RemoteError(QStringLiteral("连接服务器超时"));
    if (cancelled)
        throw RemoteError(QStringLiteral("上传已取消"));
    if (tooLong)
        throw RemoteError(QStringLiteral("服务器应答过长"));
    if (status >= 300 && status < 400)
        throw RemoteError(QStringLiteral("服务器要求转到其他地址：")
                          + printable(url.resolved(target).toString(QUrl::RemoveUserInfo), 300));

    const bool refused = status == 401 || status == 403;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(answer, &parseError);
    if (doc.isObject()) {
        const QJsonObject o = doc.object();
        if (o.contains(QStringLiteral("error")))
            throw RemoteError(text(o.value(QStringLiteral("error"))), refused);
        if (error == QNetworkReply::NoError && status >= 200 && status < 300) {
            const QJsonValue result = o.value(QStringLiteral("result"));
            if (result.isArray() && result.toArray().size() >= answers)
                return result.toArray();
        }
    }
    if (error != QNetworkReply::NoError)
        throw RemoteError(networkReason(error), refused);
    throw RemoteError(QStringLiteral("服务器应答无效"), refused);
}

QString TServerMethods1Client::EchoString(const QString &Value)
{
    return text(call(QStringLiteral("EchoString"), {Value}, 1).at(0));
}

QString TServerMethods1Client::ReverseString(const QString &Value)
{
    return text(call(QStringLiteral("ReverseString"), {Value}, 1).at(0));
}

int TServerMethods1Client::GetSearchData(const QString &SqlStr, QString &V1)
{
    const QJsonArray r = call(QStringLiteral("GetSearchData"), {SqlStr, V1}, 2);
    V1 = text(r.at(0));
    return number(r.at(1));
}

int TServerMethods1Client::ExecSQLStr(const QString &SqlStr, QString &ResultStr)
{
    const QJsonArray r = call(QStringLiteral("ExecSQLStr"), {SqlStr, ResultStr}, 2);
    ResultStr = text(r.at(0));
    return number(r.at(1));
}

int TServerMethods1Client::Update_User(const QString &U_Name, const QString &U_mm, QString &ResultStr)
{
    const QJsonArray r = call(QStringLiteral("Update_User"), {U_Name, U_mm, ResultStr}, 2);
    ResultStr = text(r.at(0));
    return number(r.at(1));
}

int TServerMethods1Client::upload(const char *method, const QString &v1, const QString &rq, QString &ResultStr)
{
    const QJsonArray r = call(QString::fromLatin1(method), {v1, rq, ResultStr}, 2);
    ResultStr = text(r.at(0));
    return number(r.at(1));
}

int TServerMethods1Client::Update_member(const QString &v1, const QString &rq, QString &ResultStr)
{
    return upload("Update_member", v1, rq, ResultStr);
}

int TServerMethods1Client::Update_Account_FKJL(const QString &v1, const QString &rq, QString &ResultStr)
{
    return upload("Update_Account_FKJL", v1, rq, ResultStr);
}

int TServerMethods1Client::Update_Consumption(const QString &v1, const QString &rq, QString &ResultStr)
{
    return upload("Update_Consumption", v1, rq, ResultStr);
}

int TServerMethods1Client::Update_Account(const QString &v1, const QString &rq, QString &ResultStr)
{
    return upload("Update_Account", v1, rq, ResultStr);
}

int TServerMethods1Client::Clear_Data(QString &ResultStr)
{
    const QJsonArray r = call(QStringLiteral("Clear_Data"), {ResultStr}, 2);
    ResultStr = text(r.at(0));
    return number(r.at(1));
}

int TServerMethods1Client::End_rq(QString &ResultStr)
{
    const QJsonArray r = call(QStringLiteral("End_rq"), {ResultStr}, 2);
    ResultStr = text(r.at(0));
    return number(r.at(1));
}

int TServerMethods1Client::Get_use(QString &U_Name, QString &U_mm, QString &ResultStr)
{
    const QJsonArray r = call(QStringLiteral("Get_use"), {U_Name, U_mm, ResultStr}, 4);
    U_Name = text(r.at(0));
    U_mm = text(r.at(1));
    ResultStr = text(r.at(2));
    return number(r.at(3));
}

int TServerMethods1Client::Get_End_rq(QString &rq, QString &ResultStr)
{
    const QJsonArray r = call(QStringLiteral("Get_End_rq"), {rq, ResultStr}, 3);
    rq = text(r.at(0));
    ResultStr = text(r.at(1));
    return number(r.at(2));
}

} // namespace kv::upload
