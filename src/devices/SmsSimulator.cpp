/*
 * Plays the SMS gateway in memory from a Config, usually read by fromSettings. Every backend call
 * first builds an Enter guard, which counts the calls inside and waits the configured delay. The
 * call then logs its name and takes m_mutex for the state it reads or changes. Injected codes in
 * the config answer before the normal checks. Accepted sends lower the balance and, when an outbox
 * is set, are appended to that file.
 */
#include "devices/SmsSimulator.h"
#include "util/AppPaths.h"
#include "util/DateFormats.h"
#include "util/Settings.h"
#include <QDir>
#include <QFile>
#include <QThread>

namespace kv::devices {

// Counts the calls inside, so a test can see that none ever overlapped.
struct SmsSimulator::Enter {
    SmsSimulator &s;
    explicit Enter(SmsSimulator &sim) : s(sim)
    {
        // now is this call's count. The loop raises m_max to it, because a failed
        // compare_exchange_weak reloads seen, and it stops once seen is already at least now.
        const int now = ++s.m_inside;
        int seen = s.m_max.load();
        while (now > seen && !s.m_max.compare_exchange_weak(seen, now)) {
        }
        // The wait happens while the call is counted but before the mutex is taken, so overlapping
        // calls show in maxConcurrent.
        if (s.m_config.delayMs > 0)
            QThread::msleep(s.m_config.delayMs);
    }
    ~Enter() { --s.m_inside; }
};

SmsSimulator::Config SmsSimulator::fromSettings()
{
    const IniFile ini = settings::open(settings::Ini::Sys_Setup);
    const QString sec = QStringLiteral("SMS_Simulator");
    const auto list = [&](const char *key) {
        QStringList out;
        for (const QString &s : ini.readString(sec, QString::fromLatin1(key)).split(u';')) {
            if (!s.trimmed().isEmpty())
                out.append(s.trimmed());
        }
        return out;
    };
    Config c;
    for (const QString &entry : list("Accounts")) {
        const int colon = entry.indexOf(u':');
        // Split at the first colon, so a password may hold colons; entries with no colon or no
        // name are dropped.
        if (colon > 0)
            c.accounts.insert(entry.left(colon), entry.mid(colon + 1));
    }
    c.balance = ini.readInteger(sec, QStringLiteral("Balance"), 0);
    c.refusedWords = list("RefusedWords");
    c.failingNumbers = list("FailingNumbers");
    c.signInCode = ini.readInteger(sec, QStringLiteral("SignInCode"), 0);
    c.sendCode = ini.readInteger(sec, QStringLiteral("SendCode"), 0);
    c.delayMs = ini.readInteger(sec, QStringLiteral("Delay"), 0);
    const QString outbox = ini.readString(sec, QStringLiteral("Outbox"));
    if (!outbox.isEmpty())
        c.outbox = QDir::isAbsolutePath(outbox) ? outbox : paths::programFile(outbox);
    return c;
}

void SmsSimulator::log(const QString &line)
{
    std::lock_guard l(m_mutex);
    m_log.append(line);
}

QStringList SmsSimulator::callLog() const
{
    std::lock_guard l(m_mutex);
    return m_log;
}

int SmsSimulator::currentBalance() const
{
    std::lock_guard l(m_mutex);
    return m_config.balance;
}

QString SmsSimulator::password(const QString &user) const
{
    std::lock_guard l(m_mutex);
    return m_config.accounts.value(user);
}

void SmsSimulator::setSendCode(int code)
{
    std::lock_guard l(m_mutex);
    m_config.sendCode = code;
}

int SmsSimulator::signIn(const QStringList &, const QString &user, const QString &password)
{
    Enter e(*this);
    log(QStringLiteral("SkInit ") + user);
    std::lock_guard l(m_mutex);
    // An injected sign-in code answers before any account is checked, and m_user stays unchanged.
    if (m_config.signInCode != 0)
        return m_config.signInCode;
    if (!m_config.accounts.contains(user))
        return smscode::UnknownAccount;
    if (m_config.accounts.value(user) != password)
        return smscode::WrongPassword;
    m_user = user;
    return smscode::Ok;
}

int SmsSimulator::balance(std::optional<int> &units)
{
    Enter e(*this);
    log(QStringLiteral("SkQueryAccu"));
    std::lock_guard l(m_mutex);
    units = m_config.balance;
    return smscode::Ok;
}

SmsCheckOutcome SmsSimulator::checkContent(const QString &text)
{
    Enter e(*this);
    log(QStringLiteral("SkCheckContent ") + text);
    std::lock_guard l(m_mutex);
    for (const QString &w : m_config.refusedWords) {
        if (text.contains(w))
            return {smscode::BadContent, QStringLiteral("短信内容含有非法词语(") + w + QStringLiteral(")")};
    }
    return {};
}

SmsSendOutcome SmsSimulator::send(const QStringList &numbers, const QString &text)
{
    Enter e(*this);
    log(QStringLiteral("SkMultiSend ") + numbers.join(u';') + u' ' + text);
    std::lock_guard l(m_mutex);
    // An injected send code reports every number as failed and charges nothing.
    if (m_config.sendCode != 0)
        return {m_config.sendCode, numbers, {}}; // nothing went
    SmsSendOutcome out;
    QStringList accepted;
    for (const QString &n : numbers) {
        if (m_config.failingNumbers.contains(n))
            out.failed.append(n);
        else
            accepted.append(n);
    }
    // The code is Refused only when no number was accepted; a partly failing send returns its
    // failures with the default code.
    if (accepted.isEmpty())
        out.code = smscode::Refused;
    // Each accepted number costs 10 units: three numbers with one failing cost 20.
    m_config.balance -= 10 * int(accepted.size());
    if (!m_config.outbox.isEmpty() && !accepted.isEmpty()) {
        QFile f(m_config.outbox);
        if (f.open(QIODevice::Append | QIODevice::Text)) {
            QString body = text;
            // Newlines become the two characters \n, so each record stays one line: time, number
            // and text, separated by tabs.
            body.replace(u'\n', QStringLiteral("\\n"));
            for (const QString &n : accepted)
                f.write((fmt::now() + u'\t' + n + u'\t' + body + u'\n').toUtf8());
        }
    }
    return out;
}

int SmsSimulator::changePassword(const QString &password)
{
    Enter e(*this);
    log(QStringLiteral("SkModifyPwd"));
    std::lock_guard l(m_mutex);
    // Changes the password of the account that last signed in.
    m_config.accounts[m_user] = password;
    return smscode::Ok;
}

} // namespace kv::devices
