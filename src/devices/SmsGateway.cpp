/*
 * Serves the SMS gateway calls one at a time over one backend, and keeps the process-wide gateway.
 * Each public call runs inside serialised, which waits on a mutex and condition variable for the
 * busy flag, and for any reserved sign-in, to clear. The sign-in result sets m_signedIn, which
 * every later call checks first. smsGateway builds the gateway lazily from the settings, and a Qt
 * post routine destroys it at shutdown.
 */
#include "devices/SmsGateway.h"
#include "devices/MyThread.h"
#include "devices/SmppBackend.h"
#include "devices/SmsSimulator.h"
#include "util/Settings.h"
#include <QCoreApplication>
#include <QRegularExpression>

namespace kv::devices {

SmsGateway::SmsGateway(std::unique_ptr<SmsBackend> backend) : m_backend(std::move(backend)) {}

SmsGateway::~SmsGateway() = default;

template <class F> auto SmsGateway::serialised(bool reserved, F f)
{
    std::unique_lock lock(m_mutex);
    // A reserved sign-in may pass pending reservations, while every other call waits until
    // m_reserved is 0. Either kind also waits until no call is running.
    m_cv.wait(lock, [&] { return !m_busy && (reserved || m_reserved == 0); });
    m_busy = true;
    if (reserved && m_reserved > 0)
        --m_reserved;
    lock.unlock();
    // The guard clears m_busy and wakes every waiter however f leaves, so a throw still lets the
    // next call in.
    struct Release {
        SmsGateway *g;
        ~Release()
        {
            std::lock_guard l(g->m_mutex);
            g->m_busy = false;
            g->m_cv.notify_all();
        }
    } release{this};
    return f();
}

QStringList SmsGateway::splitNumbers(const QString &numbers)
{
    // "1;2\n\n 3 " gives 1, 2 and 3, since blank entries are dropped after trimming.
    static const QRegularExpression sep(QStringLiteral("[;\\r\\n]"));
    QStringList out;
    for (const QString &n : numbers.split(sep)) {
        const QString t = n.trimmed();
        if (!t.isEmpty())
            out.append(t);
    }
    return out;
}

QString SmsGateway::unescapeText(const QString &text)
{
    QString t = text;
    t.replace(QStringLiteral("%20"), QStringLiteral(" "));
    // Only the line break is matched without regard to case, so %0A works as well as %0a.
    t.replace(QStringLiteral("%0a"), QStringLiteral("\n"), Qt::CaseInsensitive);
    return t;
}

int SmsGateway::signIn(const QString &servers, const QString &user, const QString &password)
{
    QStringList list;
    // "a:1; ;b:2" gives a:1 and b:2 for the backend.
    for (const QString &s : servers.split(u';')) {
        if (!s.trimmed().isEmpty())
            list.append(s.trimmed());
    }
    const int code = m_backend->signIn(list, user.trimmed(), password.trimmed());
    std::lock_guard l(m_mutex);
    // Any code other than Ok leaves the gateway signed out, even if an earlier sign-in had
    // succeeded.
    m_signedIn = code == smscode::Ok;
    return code;
}

int SmsGateway::SkInit(const QString &servers, const QString &user, const QString &password)
{
    return serialised(false, [&] { return signIn(servers, user, password); });
}

int SmsGateway::SkInitReserved(const QString &servers, const QString &user, const QString &password)
{
    return serialised(true, [&] { return signIn(servers, user, password); });
}

void SmsGateway::reserveSignIn()
{
    std::lock_guard l(m_mutex);
    ++m_reserved;
}

void SmsGateway::cancelReservation()
{
    std::lock_guard l(m_mutex);
    if (m_reserved > 0)
        --m_reserved;
    // Wakes the waiters so calls held back by the reservation check again.
    m_cv.notify_all();
}

bool SmsGateway::signedIn() const
{
    std::lock_guard l(m_mutex);
    return m_signedIn;
}

int SmsGateway::SkQueryAccu(std::optional<int> &units)
{
    // Cleared before waiting, so a not-signed-in answer or a transport that cannot tell the
    // balance leaves no value.
    units.reset();
    return serialised(false, [&] {
        if (!m_signedIn)
            return smscode::NotSignedIn;
        return m_backend->balance(units);
    });
}

int SmsGateway::SkCheckContent(const QString &text, QString &message)
{
    message.clear();
    return serialised(false, [&] {
        if (!m_signedIn)
            return smscode::NotSignedIn;
        const SmsCheckOutcome r = m_backend->checkContent(unescapeText(text));
        message = r.code == smscode::Ok ? QString() : r.message;
        return r.code;
    });
}

int SmsGateway::SkMultiSend(const QString &numbers, const QString &text, QStringList &failed, QStringList *unknown)
{
    failed.clear();
    if (unknown)
        unknown->clear();
    return serialised(false, [&] {
        // Negative here, unlike the other calls.
        if (!m_signedIn)
            return -smscode::NotSignedIn;
        const QStringList list = splitNumbers(numbers);
        const QString body = unescapeText(text);
        // The text counts as empty if it holds only whitespace after the escapes are undone.
        if (list.isEmpty() || body.trimmed().isEmpty())
            return smscode::Empty;
        const SmsSendOutcome r = m_backend->send(list, body);
        failed = r.failed;
        if (unknown)
            *unknown = r.unknown;
        return r.code;
    });
}

int SmsGateway::SkModifyPwd(const QString &password)
{
    return serialised(false, [&] {
        if (!m_signedIn)
            return smscode::NotSignedIn;
        return m_backend->changePassword(password.trimmed());
    });
}

std::unique_ptr<SmsBackend> backendFromSettings()
{
    // Only the value "simulator", trimmed and in any case, picks the simulator; any other value,
    // empty included, builds the SMPP backend.
    if (settings::read(settings::SMS_Backend).trimmed().compare(QStringLiteral("simulator"), Qt::CaseInsensitive) == 0)
        return std::make_unique<SmsSimulator>(SmsSimulator::fromSettings());
    return std::make_unique<SmppBackend>(SmppBackend::configFromSettings());
}

namespace {
std::mutex g_mutex;
std::unique_ptr<SmsGateway> g_gateway;

void dropGateway()
{
    waitForLoginSignIn();
    std::lock_guard l(g_mutex);
    g_gateway.reset();
}
} // namespace

SmsGateway &smsGateway()
{
    std::lock_guard l(g_mutex);
    if (!g_gateway) {
        g_gateway = std::make_unique<SmsGateway>(backendFromSettings());
        // The SMPP thread must end while the application object still stands.
        qAddPostRoutine(dropGateway);
    }
    return *g_gateway;
}

void installSmsGateway(std::unique_ptr<SmsBackend> backend)
{
    std::lock_guard l(g_mutex);
    // dropGateway is registered only when no gateway is held, so replacing one does not register
    // it twice.
    if (!g_gateway)
        qAddPostRoutine(dropGateway);
    g_gateway = std::make_unique<SmsGateway>(std::move(backend));
}

} // namespace kv::devices
