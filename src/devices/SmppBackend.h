#pragma once
#include "devices/SmsGateway.h"
#include <cstdint>
#include <functional>

class QThread;

namespace kv::devices {

class SmppSession;

// What the SMS centre's command status means to the callers. A bind: 0, 7010 (bad
// system id), 7011 (bad password), else -1. A submit: the number is refused (it goes
// into the failed list), the content is refused (7035), or the send cannot go on (-1:
// throttled past the retries, queue full, bind lost, anything else that concerns the
// session).
int bindStatusCode(uint32_t status);
enum class SubmitFault { None, Number, Content, Session };
SubmitFault submitFault(uint32_t status);

// The gateway over SMPP 3.4 as a transmitter. The session lives on a thread of its own,
// which owns the socket and the keep-alive timer; every call is handed to that thread
// and waits for its answer. A bind that was lost is made again at the next call.
class SmppBackend : public SmsBackend {
public:
    struct Config {
        QString sender;
        int sourceTon = 0;
        int sourceNpi = 0;
        int destTon = 0;
        int destNpi = 1;
        int enquireLinkMs = 30000;
        int timeoutMs = 10000;
        // A throttled submit is sent again after a pause that doubles from throttleWaitMs
        // up to throttleMaxWaitMs, at most throttleRetries times.
        int throttleRetries = 5;
        int throttleWaitMs = 250;
        int throttleMaxWaitMs = 2000;
        // Called on the session's thread after the pause of a busy answer, just before the
        // submit goes again (tests hold the resend there).
        std::function<void()> beforeResend;
    };
    static Config configFromSettings();

    explicit SmppBackend(Config config);
    ~SmppBackend() override;

    int signIn(const QStringList &servers, const QString &user, const QString &password) override;
    int balance(std::optional<int> &units) override;
    SmsCheckOutcome checkContent(const QString &text) override;
    SmsSendOutcome send(const QStringList &numbers, const QString &text) override;
    int changePassword(const QString &password) override;
    int maxUserLength() const override;
    int maxPasswordLength() const override;
    void watchSession(SessionWatch watch) override;

    // Ends the bind (unbind) and closes the connection.
    void unbind();
    bool bound() const;

private:
    template <class F> auto onSession(F f) const;
    QThread *m_thread;
    SmppSession *m_session;
};

} // namespace kv::devices
