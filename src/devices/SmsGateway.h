#pragma once
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace kv::devices {

// The gateway's answer codes, as every caller turns them into its messages.
namespace smscode {
inline constexpr int Ok = 0;
inline constexpr int DataCheck = 7001;
inline constexpr int UnknownAccount = 7010;
inline constexpr int WrongPassword = 7011;
inline constexpr int LowBalance = 7020;
inline constexpr int BadContent = 7035;
inline constexpr int Refused = 7061;
inline constexpr int NotSignedIn = 10054;
inline constexpr int NetworkError = -1;
inline constexpr int Empty = -2;
inline constexpr int BadFormat = -3;
// An operation the transport does not offer (a password change over SMPP).
inline constexpr int NotSupported = -4;
// A send stopped because the centre ended every session right after its bind.
inline constexpr int SessionsClosed = -5;
} // namespace smscode

struct SmsSendOutcome {
    int code = smscode::Ok;
    QStringList failed;  // numbers that were not sent
    QStringList unknown; // numbers the centre may have taken (no answer, half a long text)
};

struct SmsCheckOutcome {
    int code = smscode::Ok;
    QString message; // on a refusal: the refused word stands between "(" and ")"
};

// One transport. The gateway calls it one call at a time, never before a sign-in for
// anything but signIn; numbers arrive split and the text with its escapes undone.
class SmsBackend {
public:
    virtual ~SmsBackend() = default;
    virtual int signIn(const QStringList &servers, const QString &user, const QString &password) = 0;
    // No value with code 0: the transport cannot tell the balance.
    virtual int balance(std::optional<int> &units) = 0;
    virtual SmsCheckOutcome checkContent(const QString &text) = 0;
    virtual SmsSendOutcome send(const QStringList &numbers, const QString &text) = 0;
    virtual int changePassword(const QString &password) = 0;
    // Longest account name and password the transport can carry (0: no limit).
    virtual int maxUserLength() const { return 0; }
    virtual int maxPasswordLength() const { return 0; }
    // Told, on any thread, when the centre ends a signed-in session (false) and when a
    // later call signs in again (true). A transport without a session never calls it.
    using SessionWatch = std::function<void(bool bound)>;
    virtual void watchSession(SessionWatch) {}
};

// The SMS gateway client: one sign-in per process, then every call acts for that
// account; before it every call answers 10054 (-10054 from SkMultiSend). Calls from any
// thread are served one at a time, and a sign-in reserved by the login goes first.
class SmsGateway {
public:
    explicit SmsGateway(std::unique_ptr<SmsBackend> backend);
    ~SmsGateway();

    // servers: "host:port" entries joined by ";".
    int SkInit(const QString &servers, const QString &user, const QString &password);
    int SkQueryAccu(std::optional<int> &units);
    int SkCheckContent(const QString &text, QString &message);
    // numbers: one per line or ";"-separated; "%20" and "%0a" in the text are a space
    // and a line break.
    // unknown: the numbers whose sending is in doubt; they are never in failed, so a
    // resend of failed never sends them twice.
    int SkMultiSend(const QString &numbers, const QString &text, QStringList &failed, QStringList *unknown = nullptr);
    int SkModifyPwd(const QString &password);

    // Holds every other call back until the reserved sign-in (SkInitReserved) has run.
    void reserveSignIn();
    void cancelReservation();
    int SkInitReserved(const QString &servers, const QString &user, const QString &password);

    bool signedIn() const;
    // The transport's session changes, for a status line (replaces the previous watch).
    void watchSession(SmsBackend::SessionWatch watch) { m_backend->watchSession(std::move(watch)); }
    int maxUserLength() const { return m_backend->maxUserLength(); }
    int maxPasswordLength() const { return m_backend->maxPasswordLength(); }
    SmsBackend &backend() { return *m_backend; }

    // Numbers of a list as the callers write them: split at ";" and line breaks, trimmed,
    // empty entries dropped.
    static QStringList splitNumbers(const QString &numbers);
    // "%20" → space, "%0a" → line break.
    static QString unescapeText(const QString &text);

private:
    template <class F> auto serialised(bool reserved, F f);
    int signIn(const QString &servers, const QString &user, const QString &password);

    std::unique_ptr<SmsBackend> m_backend;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_busy = false;
    int m_reserved = 0;
    bool m_signedIn = false;
};

// The process's gateway, built on first use from Sys_Setup.ini ([SMS] Backend).
SmsGateway &smsGateway();
// Replaces the process's gateway (a test, or the settings changed before any sign-in).
void installSmsGateway(std::unique_ptr<SmsBackend> backend);
// The back end the settings choose.
std::unique_ptr<SmsBackend> backendFromSettings();

} // namespace kv::devices
