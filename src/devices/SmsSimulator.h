#pragma once
#include "devices/SmsGateway.h"
#include <QMap>
#include <atomic>
#include <mutex>

namespace kv::devices {

// A gateway without a network, for tests and for trying the program out: accounts, a
// balance, refused words, failing numbers and injected codes. Accepted messages are
// appended to the outbox file when one is set. The call log never holds a password.
class SmsSimulator : public SmsBackend {
public:
    struct Config {
        QMap<QString, QString> accounts; // name → password
        int balance = 0;                 // units; 10 per message
        QStringList refusedWords;
        QStringList failingNumbers;
        int signInCode = 0; // answered by every sign-in when not 0
        int sendCode = 0;   // answered by every send when not 0
        int delayMs = 0;    // each call takes this long
        QString outbox;
    };

    explicit SmsSimulator(Config config) : m_config(std::move(config)) {}
    // [SMS_Simulator] of Sys_Setup.ini: Accounts ("name:password;…"), Balance,
    // RefusedWords and FailingNumbers (";"-separated), SignInCode, SendCode, Delay (ms),
    // Outbox (a file; relative to the program folder).
    static Config fromSettings();

    int signIn(const QStringList &servers, const QString &user, const QString &password) override;
    int balance(std::optional<int> &units) override;
    SmsCheckOutcome checkContent(const QString &text) override;
    SmsSendOutcome send(const QStringList &numbers, const QString &text) override;
    int changePassword(const QString &password) override;

    QStringList callLog() const;
    // The most calls that were ever inside the simulator at once.
    int maxConcurrent() const { return m_max.load(); }
    int currentBalance() const;
    QString password(const QString &user) const;
    void setSendCode(int code);

private:
    struct Enter;
    void log(const QString &line);
    mutable std::mutex m_mutex;
    Config m_config;
    QString m_user;
    QStringList m_log;
    std::atomic<int> m_inside{0};
    std::atomic<int> m_max{0};
};

} // namespace kv::devices
