/*
 * Signs the SMS user in to the gateway on a worker thread and sends the status text back to a
 * receiver on its own thread. startLoginSignIn reserves the gateway's sign-in and starts a
 * MyThread that deletes itself when finished. It remembers the thread so waitForLoginSignIn can
 * block until it ends. run tries the stored password first; when a different plain reading exists
 * and the first try is refused as a wrong password, it tries that reading and keeps it on success.
 * After a successful sign-in it asks for the remaining units and watches the session, so a later
 * drop or rebind is reported.
 */
#include "devices/MyThread.h"
#include "data/Session.h"
#include "devices/SmsGateway.h"
#include "data/TMyADOQuery.h"
#include "util/Settings.h"
#include "util/StringCipher.h"
#include <QCoreApplication>
#include <QPointer>

namespace kv::devices {

namespace {
// The QPointer becomes null once deleteLater destroys the thread, and waitForLoginSignIn then does
// nothing.
QPointer<MyThread> g_running;

// The plain reading got in: it is the password from now on, stored enciphered.
void keepPlainPassword(const QString &plain)
{
    // The session takes the plain password before the write, so a failed database write only logs
    // while the session keeps the new value.
    data::SmsSession &s = data::smsSession();
    s.SmsPassword = plain;
    s.SmsPasswordPlain.clear();
    try {
        data::TMyADOQuery q;
        q.setSql(QStringLiteral("update SMS_SYS set SMS_Pass=:v0"));
        q.setParams({EncipherText(plain, settings::cipherKey())});
        q.ExecSQL();
    } catch (const std::exception &e) {
        qWarning("SMS password not stored again: %s", e.what());
    }
}
}

MyThread::MyThread(QString server, QString user, QString password, QObject *receiver, Report report)
    : m_server(std::move(server)), m_user(std::move(user)), m_password(std::move(password)), m_receiver(receiver),
      m_report(std::move(report))
{
    // The thread frees itself after run ends, so a raw pointer to it must not be kept.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

void MyThread::run()
{
    SmsGateway &g = smsGateway();
    // There is a second reading only when a plain reading was set and differs from the password
    // after trimming.
    const bool secondReading = !m_plainReading.isNull() && m_plainReading.trimmed() != m_password.trimmed();
    if (secondReading)
        g.reserveSignIn(); // no send slips in between the two sign-ins
    int code = g.SkInitReserved(m_server, m_user.trimmed(), m_password.trimmed());
    if (secondReading) {
        // Only a wrong-password result leads to the retry; any other result cancels the extra
        // reservation taken above.
        if (code == smscode::WrongPassword) {
            code = g.SkInitReserved(m_server, m_user.trimmed(), m_plainReading.trimmed());
            if (code == smscode::Ok)
                QMetaObject::invokeMethod(qApp, [plain = m_plainReading] { keepPlainPassword(plain); },
                                          Qt::QueuedConnection);
        } else {
            g.cancelReservation();
        }
    }
    std::optional<int> units;
    // Units are asked for only after success; a failing query leaves them unknown, and the text
    // then has no count.
    if (code == 0 && g.SkQueryAccu(units) != 0)
        units.reset();
    const QString text = signInStatusText(code, units);
    // Codes other than 0, 7010 and 7011 give empty text and send no report.
    if (!text.isEmpty() && m_receiver && m_report)
        QMetaObject::invokeMethod(m_receiver, [report = m_report, text] { report(text); }, Qt::QueuedConnection);
    if (code == 0 && m_receiver && m_report) {
        // A session the centre ends later must not go on reading as signed in.
        QPointer<QObject> receiver = m_receiver;
        g.watchSession([receiver, report = m_report](bool bound) {
            const QString status = bound ? signInStatusText(0, std::nullopt) : sessionDroppedStatusText();
            if (receiver)
                QMetaObject::invokeMethod(receiver, [report, status] { report(status); }, Qt::QueuedConnection);
        });
    }
}

QString signInStatusText(int code, std::optional<int> units)
{
    switch (code) {
    case 0:
        if (!units)
            return QStringLiteral("短信用户登录成功");
        // Units are divided by 10 in integer arithmetic: 1234 reports 123.
        return QStringLiteral("短信用户登录成功;剩余条数:") + QString::number(*units / 10) + QStringLiteral("条");
    case 7010: return QStringLiteral("短信用户登录失败:用户名不存在或错误！");
    case 7011: return QStringLiteral("短信用户登录失败:密码错误！");
    default: return {};
    }
}

QString sessionDroppedStatusText()
{
    return QStringLiteral("短信用户已断开:短信中心关闭了连接，发送时将重新登录");
}

bool startLoginSignIn(QObject *receiver, MyThread::Report report)
{
    const data::SmsSession &s = data::smsSession();
    // Without a user, or with automatic sign-in off, nothing starts and the result is false.
    if (s.SmsUser.isEmpty() || !s.AutoSignIn)
        return false;
    // A sign-in of the previous operator still running finishes first.
    waitForLoginSignIn();
    SmsGateway &g = smsGateway();
    // The reservation is taken here on the caller's thread, before the thread starts.
    g.reserveSignIn();
    auto *t = new MyThread(s.SmsServer, s.SmsUser, s.SmsPassword, receiver, std::move(report));
    t->setPlainReading(s.SmsPasswordPlain);
    g_running = t;
    t->start();
    return true;
}

void waitForLoginSignIn()
{
    // Blocks the calling thread until run returns.
    if (g_running)
        g_running->wait();
}

} // namespace kv::devices
