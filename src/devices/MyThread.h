#pragma once
#include <QThread>
#include <functional>
#include <optional>

namespace kv::devices {

// The sign-in to the gateway after a login: works on copies of the server list, the
// account and the password, asks the balance after a good sign-in, and hands one status
// text to the thread of its receiver. It touches no widget and deletes itself when done.
class MyThread : public QThread {
public:
    using Report = std::function<void(const QString &status)>;
    MyThread(QString server, QString user, QString password, QObject *receiver, Report report);
    // A second reading of the stored password (an older plain one), tried once only when
    // the gateway refused the first; set before start().
    void setPlainReading(const QString &password) { m_plainReading = password; }

protected:
    void run() override;

private:
    QString m_server, m_user, m_password, m_plainReading;
    QObject *m_receiver;
    Report m_report;
};

// The status line of a sign-in: 0 with the messages left (or without, when the gateway
// cannot tell), 7010 and 7011 their failures, anything else nothing.
QString signInStatusText(int code, std::optional<int> units);

// The status line while the centre has ended the signed-in session.
QString sessionDroppedStatusText();

// Starts MyThread when the session's account is set and it signs in at start. The
// gateway is reserved at once, so any send made meanwhile waits for the sign-in. When
// only the plain reading of SMS_Pass got in, the session takes it and SMS_SYS keeps it
// enciphered.
bool startLoginSignIn(QObject *receiver, MyThread::Report report);
// Waits for a running sign-in (the end of the program).
void waitForLoginSignIn();

} // namespace kv::devices
