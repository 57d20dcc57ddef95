#include "devices/SmppBackend.h"
#include "devices/SmppPdu.h"
#include "util/Settings.h"
#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

namespace kv::devices {

Q_LOGGING_CATEGORY(kvSms, "kv.sms")

using namespace smpp;

int bindStatusCode(uint32_t status)
{
    switch (status) {
    case 0x00: return smscode::Ok;
    case 0x0F: return smscode::UnknownAccount; // ESME_RINVSYSID
    case 0x0E: return smscode::WrongPassword;  // ESME_RINVPASWD
    default: return smscode::NetworkError;
    }
}

SubmitFault submitFault(uint32_t status)
{
    switch (status) {
    case 0x00: return SubmitFault::None;
    case 0x0B: // ESME_RINVDSTADR
    case 0x50: // ESME_RINVDSTTON
    case 0x51: // ESME_RINVDSTNPI
    case 0x45: // ESME_RSUBMITFAIL
        return SubmitFault::Number;
    case 0x01: // ESME_RINVMSGLEN
    case 0xC2: // ESME_RINVPARLEN
        return SubmitFault::Content;
    default: return SubmitFault::Session;
    }
}

// Lives on the backend's thread; everything here runs there.
class SmppSession : public QObject {
public:
    explicit SmppSession(SmppBackend::Config c) : m_config(std::move(c)) {}

    void start()
    {
        m_socket = new QTcpSocket(this);
        // The socket holds no more than a few PDUs; the rest waits in the kernel.
        m_socket->setReadBufferSize(4 * MaxPduSize);
        m_timer = new QTimer(this);
        m_timer->setInterval(std::max(1000, m_config.enquireLinkMs));
        connect(m_timer, &QTimer::timeout, this, [this] { keepAlive(); });
        connect(m_socket, &QTcpSocket::readyRead, this, [this] { idleRead(); });
        connect(m_socket, &QTcpSocket::disconnected, this, [this] { lost(); });
    }

    int signIn(const QStringList &servers, const QString &user, const QString &password)
    {
        m_servers = servers;
        m_user = user.toUtf8();
        m_password = password.toUtf8();
        m_barrenBinds = 0;
        return bind();
    }

    SmsSendOutcome send(const QStringList &numbers, const QString &text)
    {
        SmsSendOutcome out;
        int sent = 0;
        int lostBeforeSending = 0; // of the current number
        // A send after one that gave up on the centre tries it once more: one bind, not a
        // bind per number nor three per send while the centre still ends every session.
        if (m_barrenBinds >= MaxBarrenBinds)
            m_barrenBinds = MaxBarrenBinds - 1;
        for (int i = 0; i < numbers.size();) {
            // Within a send the centre has just ended the session: give it the throttle's pause.
            if (const int halt = readyToSubmit(i > 0 || lostBeforeSending > 0)) {
                out.code = halt;
                out.failed.append(numbers.mid(i));
                break;
            }
            const Outcome o = submitNumber(numbers.at(i), text);
            if (o.kind == Outcome::NotSent && o.status == NotWritten && ++lostBeforeSending <= 3)
                continue; // the session was gone before anything went: bind again, same number
            lostBeforeSending = 0;
            if (o.kind == Outcome::Sent) {
                ++sent;
            } else if (o.kind == Outcome::InDoubt) {
                // The centre may hold it: never sent again, never listed as failed.
                out.unknown.append(numbers.at(i));
            } else {
                out.failed.append(numbers.at(i));
            }
            ++i;
            if (o.halt) {
                // The rest cannot go: it all counts as not sent.
                out.code = o.halt;
                out.failed.append(numbers.mid(i));
                break;
            }
        }
        if (sent == 0 && out.code == smscode::Ok)
            out.code = out.unknown.isEmpty() ? smscode::Refused : smscode::NetworkError;
        return out;
    }

    void watch(SmsBackend::SessionWatch w) { m_watch = std::move(w); }

    void unbind()
    {
        // Ours: not a session the centre ended, whatever its answer.
        const bool was = m_bound;
        m_bound = false;
        if (was) {
            const uint32_t seq = nextSeq();
            request(headerOnly(Unbind, seq), UnbindResp, seq);
        }
        m_timer->stop();
        m_socket->abort();
        m_in.clear();
    }

    bool bound() const { return m_bound; }

private:
    static constexpr uint32_t Throttled = 0x58;   // ESME_RTHROTTLED
    static constexpr uint32_t QueueFull = 0x14;   // ESME_RMSGQFUL, how many centres say "too fast"
    static constexpr uint32_t NotWritten = ~0u;   // ours: the session was down, nothing went
    static constexpr uint32_t NoAnswer = ~1u;     // ours: written, and no answer came
    static constexpr uint32_t GenericNackStatus = ~2u; // ours: a generic_nack, never a taking
    // Sessions in a row that ended before the centre answered anything after the bind: a
    // centre that closes every session at once would otherwise get a bind per number.
    static constexpr int MaxBarrenBinds = 3;

    // What became of one number: every part taken (Sent), refused before any part was
    // taken (NotSent), or some part may be at the centre (InDoubt). halt: the code that
    // ends the send, the rest unsent.
    struct Outcome {
        enum Kind { Sent, NotSent, InDoubt } kind = Sent;
        uint32_t status = 0;
        int halt = 0;
    };

    Outcome submitNumber(const QString &number, const QString &text)
    {
        const QList<Part> parts = splitText(text, ++m_reference);
        for (int k = 0; k < parts.size(); ++k) {
            const Part &p = parts.at(k);
            Submit s;
            s.sourceTon = uint8_t(m_config.sourceTon);
            s.sourceNpi = uint8_t(m_config.sourceNpi);
            s.source = m_config.sender.toLatin1();
            s.destTon = uint8_t(m_config.destTon);
            s.destNpi = uint8_t(m_config.destNpi);
            s.dest = number.toLatin1();
            s.esmClass = p.esmClass;
            s.dataCoding = p.dataCoding;
            s.message = p.message;
            const uint32_t status = submitWithRetries(s);
            if (status == 0)
                continue;
            Outcome o;
            o.status = status;
            // Once a part was taken the number holds half a text, whatever comes next; a
            // submit written and never answered may have been taken too.
            o.kind = k > 0 || status == NoAnswer ? Outcome::InDoubt : Outcome::NotSent;
            // The session ended with that submit unanswered: the next one has to show that
            // the centre reads it before another number goes into it.
            if (status == NoAnswer)
                m_proveFirst = true;
            if (status != NotWritten && status != NoAnswer && status != GenericNackStatus) {
                if (submitFault(status) == SubmitFault::Content)
                    o.halt = smscode::BadContent;
                else if (submitFault(status) == SubmitFault::Session)
                    o.halt = smscode::NetworkError;
            }
            return o;
        }
        return {};
    }

    // 0 once a session stands that may take the next number, else the code that ends the
    // send. After a session ended on an unanswered submit, a new one takes no number until
    // the centre has answered an enquire_link in it.
    int readyToSubmit(bool pauseFirst)
    {
        for (;;) {
            if (!m_bound) {
                if (m_barrenBinds >= MaxBarrenBinds) {
                    qCWarning(kvSms, "SMS centre ended %d sessions in a row before answering anything; the send stops",
                              m_barrenBinds);
                    return smscode::SessionsClosed;
                }
                if (!bindAgain(pauseFirst))
                    return smscode::NetworkError;
                pauseFirst = true;
            }
            if (!m_proveFirst)
                return 0;
            const uint32_t seq = nextSeq();
            if (request(headerOnly(EnquireLink, seq), EnquireLinkResp, seq))
                m_proveFirst = false;
            // else the session ended unanswered: the loop binds again or gives up
        }
    }

    // The session is gone: bind again, pausing as a throttled submit does between tries.
    bool bindAgain(bool pauseFirst)
    {
        int wait = std::max(1, m_config.throttleWaitMs);
        if (pauseFirst)
            QThread::msleep(static_cast<unsigned long>(wait));
        for (int attempt = 0;; ++attempt) {
            const int code = bind();
            if (code == smscode::Ok)
                return true;
            if (code != smscode::NetworkError || attempt >= m_config.throttleRetries)
                return false;
            qCInfo(kvSms, "SMS centre did not take the bind; trying again in %d ms", wait);
            QThread::msleep(static_cast<unsigned long>(wait));
            wait = std::min(wait * 2, std::max(wait, m_config.throttleMaxWaitMs));
        }
    }

    // The centre limits the rate: wait and send the same message again, a bounded
    // number of times, before it counts as not sent. The answer's status, or one of ours.
    uint32_t submitWithRetries(const Submit &s)
    {
        int wait = std::max(1, m_config.throttleWaitMs);
        for (int attempt = 0;; ++attempt) {
            // A session that ended while we were not looking takes nothing: bind again first.
            if (!sessionAlive())
                return NotWritten;
            const uint32_t seq = nextSeq();
            const std::optional<Header> h = request(submitSm(seq, s), SubmitSmResp, seq);
            if (!h)
                return NoAnswer;
            if (h->id == GenericNack)
                return GenericNackStatus;
            const bool busy = h->status == Throttled || h->status == QueueFull;
            if (!busy || attempt >= m_config.throttleRetries)
                return h->status;
            qCInfo(kvSms, "SMS centre is busy (status 0x%x); sending the submit again in %d ms", h->status, wait);
            if (!pause(wait))
                return NotWritten; // refused, and the session ended in the pause
            if (m_config.beforeResend)
                m_config.beforeResend();
            wait = std::min(wait * 2, std::max(wait, m_config.throttleMaxWaitMs));
        }
    }

    // Takes what the centre sent meanwhile (its goodbye too) without waiting.
    bool sessionAlive()
    {
        if (m_bound && m_socket->state() == QAbstractSocket::ConnectedState) {
            m_socket->waitForReadyRead(0);
            if (pump([this](const QByteArray &in) { serve(in); return false; }) == Pump::Bad)
                dropped();
        }
        if (m_bound && m_socket->state() != QAbstractSocket::ConnectedState)
            dropped();
        return m_bound;
    }

    // Waits, answering what the centre sends meanwhile; false when the session ended.
    bool pause(int ms)
    {
        m_waiting = true;
        struct Done {
            bool &w;
            ~Done() { w = false; }
        } done{m_waiting};
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            if (m_socket->state() != QAbstractSocket::ConnectedState || !m_bound)
                break;
            m_socket->waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
            if (pump([this](const QByteArray &in) { serve(in); return false; }) == Pump::Bad) {
                qCWarning(kvSms, "SMS centre sent a PDU of impossible length; the session is closed");
                dropped();
                return false;
            }
        }
        if (m_socket->state() != QAbstractSocket::ConnectedState || !m_bound) {
            dropped();
            return false;
        }
        return true;
    }

    // The session ended without our unbind: the next call binds again, and the status
    // line says so meanwhile.
    void dropped()
    {
        const bool was = m_bound;
        m_bound = false;
        m_timer->stop();
        m_socket->abort();
        m_in.clear();
        if (was) {
            m_wasDropped = true;
            qCWarning(kvSms, "SMS centre ended the session");
            if (m_watch)
                m_watch(false);
        }
    }

    uint32_t nextSeq()
    {
        if (m_seq >= 0x7FFFFFFF)
            m_seq = 0;
        return ++m_seq;
    }

    int bind()
    {
        if (m_socket->state() != QAbstractSocket::UnconnectedState)
            unbind();
        if (m_user.size() > MaxSystemId)
            return smscode::UnknownAccount;
        if (m_password.size() > MaxPassword)
            return smscode::WrongPassword;
        for (const QString &server : m_servers) {
            const int colon = server.lastIndexOf(u':');
            if (colon <= 0)
                continue;
            bool ok = false;
            const quint16 port = quint16(server.mid(colon + 1).trimmed().toUInt(&ok));
            if (!ok || port == 0)
                continue;
            m_in.clear();
            m_socket->connectToHost(server.left(colon).trimmed(), port);
            if (!m_socket->waitForConnected(m_config.timeoutMs)) {
                m_socket->abort();
                continue;
            }
            const uint32_t seq = nextSeq();
            const std::optional<Header> h = request(bindTransmitter(seq, Bind{m_user, m_password}), BindTransmitterResp, seq);
            if (!h) {
                m_socket->abort();
                continue; // no answer: the next server
            }
            const int code = bindStatusCode(h->status);
            if (code == smscode::Ok) {
                m_bound = true;
                ++m_barrenBinds;
                m_timer->start();
                if (m_wasDropped) {
                    m_wasDropped = false;
                    if (m_watch)
                        m_watch(true);
                }
            } else {
                m_socket->abort();
            }
            return code;
        }
        return smscode::NetworkError;
    }

    // Sends one request and waits for its answer, serving what the centre asks meanwhile.
    std::optional<Header> request(const QByteArray &pdu, uint32_t respId, uint32_t seq)
    {
        if (pdu.isEmpty() || m_socket->state() != QAbstractSocket::ConnectedState)
            return std::nullopt;
        m_waiting = true;
        struct Done {
            bool &w;
            ~Done() { w = false; }
        } done{m_waiting};
        m_socket->write(pdu);
        QDeadlineTimer deadline(m_config.timeoutMs);
        bool bad = false;
        for (;;) {
            std::optional<Header> answer;
            const Pump p = pump([&](const QByteArray &in) {
                const Header h = header(in);
                if ((h.id == respId || h.id == GenericNack) && h.seq == seq) {
                    answer = h;
                    return true;
                }
                serve(in);
                return false;
            });
            if (answer) {
                if (respId != BindTransmitterResp)
                    m_barrenBinds = 0;
                return answer;
            }
            bad = p == Pump::Bad;
            if (bad || m_socket->state() != QAbstractSocket::ConnectedState || deadline.hasExpired())
                break;
            m_socket->waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        }
        // A lost answer leaves the session in doubt: start again at the next call.
        if (bad)
            qCWarning(kvSms, "SMS centre sent a PDU of impossible length; the session is closed");
        else if (m_socket->state() == QAbstractSocket::ConnectedState)
            qCWarning(kvSms, "SMS centre did not answer within %d ms", m_config.timeoutMs);
        dropped();
        return std::nullopt;
    }

    enum class Pump { Quiet, Stopped, Bad };
    // Hands each whole PDU that has come to f until f answers true, taking the socket's
    // bytes in pieces no larger than what the PDU being read may still need, so no more
    // than one PDU's cap is ever held here.
    template <class F> Pump pump(F f)
    {
        for (;;) {
            bool bad = false;
            while (std::optional<QByteArray> in = takePdu(m_in, &bad)) {
                if (f(*in))
                    return Pump::Stopped;
            }
            if (bad)
                return Pump::Bad;
            if (!m_socket->isOpen())
                return Pump::Quiet; // closed while we were reading: nothing more to take
            const QByteArray piece = m_socket->read(MaxPduSize - m_in.size());
            if (piece.isEmpty())
                return Pump::Quiet;
            m_in.append(piece);
        }
    }

    // A PDU the centre sent on its own.
    void serve(const QByteArray &pdu)
    {
        const Header h = header(pdu);
        switch (h.id) {
        case EnquireLink: m_socket->write(headerOnly(EnquireLinkResp, h.seq)); break;
        case Unbind:
            m_socket->write(headerOnly(UnbindResp, h.seq));
            m_socket->flush();
            m_socket->waitForBytesWritten(500);
            dropped();
            break;
        case DeliverSm: m_socket->write(deliverSmResp(h.seq)); break;
        case EnquireLinkResp: m_barrenBinds = 0; break; // our keep-alive was answered
        default:
            if (!(h.id & 0x80000000u))
                m_socket->write(headerOnly(GenericNack, h.seq, 0x03)); // ESME_RINVCMDID
            break;
        }
    }

    void idleRead()
    {
        if (m_waiting)
            return;
        if (pump([this](const QByteArray &in) { serve(in); return false; }) == Pump::Bad) {
            qCWarning(kvSms, "SMS centre sent a PDU of impossible length; the session is closed");
            lost();
        }
    }

    void keepAlive()
    {
        if (m_bound && !m_waiting && m_socket->state() == QAbstractSocket::ConnectedState)
            m_socket->write(headerOnly(EnquireLink, nextSeq()));
    }

    void lost()
    {
        if (m_waiting)
            return;
        dropped();
    }

    SmppBackend::Config m_config;
    QTcpSocket *m_socket = nullptr;
    QTimer *m_timer = nullptr;
    QByteArray m_in;
    QStringList m_servers;
    QByteArray m_user;
    QByteArray m_password;
    uint32_t m_seq = 0;
    uint8_t m_reference = 0;
    bool m_bound = false;
    bool m_waiting = false;
    bool m_wasDropped = false;
    int m_barrenBinds = 0;     // binds since the centre last answered anything else
    bool m_proveFirst = false; // the last session ended on a submit it never answered
    SmsBackend::SessionWatch m_watch;
};

SmppBackend::Config SmppBackend::configFromSettings()
{
    Config c;
    c.sender = settings::read(settings::SMS_Sender).trimmed();
    c.sourceTon = settings::read(settings::SMS_SourceTon);
    c.sourceNpi = settings::read(settings::SMS_SourceNpi);
    c.destTon = settings::read(settings::SMS_DestTon);
    c.destNpi = settings::read(settings::SMS_DestNpi);
    c.enquireLinkMs = std::max(1, settings::read(settings::SMS_EnquireLink)) * 1000;
    c.timeoutMs = std::max(1, settings::read(settings::SMS_Timeout)) * 1000;
    return c;
}

template <class F> auto SmppBackend::onSession(F f) const
{
    decltype(f()) result{};
    if (QThread::currentThread() == m_thread)
        return f();
    QMetaObject::invokeMethod(m_session, [&] { result = f(); }, Qt::BlockingQueuedConnection);
    return result;
}

SmppBackend::SmppBackend(Config config) : m_thread(new QThread), m_session(new SmppSession(std::move(config)))
{
    m_thread->setObjectName(QStringLiteral("SMPP"));
    m_session->moveToThread(m_thread);
    m_thread->start();
    onSession([this] { m_session->start(); return 0; });
}

SmppBackend::~SmppBackend()
{
    onSession([this] {
        m_session->unbind();
        delete m_session;
        return 0;
    });
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

int SmppBackend::signIn(const QStringList &servers, const QString &user, const QString &password)
{
    return onSession([&] { return m_session->signIn(servers, user, password); });
}

int SmppBackend::balance(std::optional<int> &units)
{
    units.reset(); // SMPP has no balance enquiry
    return smscode::Ok;
}

SmsCheckOutcome SmppBackend::checkContent(const QString &)
{
    return {}; // the centre judges the content when it gets it
}

SmsSendOutcome SmppBackend::send(const QStringList &numbers, const QString &text)
{
    return onSession([&] { return m_session->send(numbers, text); });
}

int SmppBackend::changePassword(const QString &)
{
    return smscode::NotSupported;
}

void SmppBackend::watchSession(SessionWatch watch)
{
    onSession([&] {
        m_session->watch(std::move(watch));
        return 0;
    });
}

int SmppBackend::maxUserLength() const { return MaxSystemId; }
int SmppBackend::maxPasswordLength() const { return MaxPassword; }

void SmppBackend::unbind()
{
    onSession([this] { m_session->unbind(); return 0; });
}

bool SmppBackend::bound() const
{
    return onSession([this] { return m_session->bound(); });
}

} // namespace kv::devices
