/*
 * Polls caller-ID modems on serial ports and turns their text reports into phone numbers queued
 * per line. The constructor keeps one Line for each non-blank path. SW_Init opens every line and
 * sends the init commands. Each SW_ReceiveCID call reads what its port holds, cuts it into lines
 * with takeLines and hands out one queued number. A port that failed to open or hit an error is
 * closed and tried again at a later poll once m_reopenMs has passed since the last try. Each
 * Line's pending bytes, skipping flag and call queue carry state from one poll to the next.
 */
#include "devices/CallerModem.h"
#include <QLoggingCategory>
#include <QSerialPort>

namespace kv::devices {

Q_LOGGING_CATEGORY(kvCallerIdModem, "kv.callerid.modem")

CallerModem::CallerModem(const QStringList &ports, const QStringList &init, int reopenMs)
    : m_init(init), m_reopenMs(reopenMs)
{
    for (const QString &p : ports)
        if (!p.trimmed().isEmpty()) {
            Line l;
            l.path = p.trimmed();
            m_lines.push_back(std::move(l));
        }
}

CallerModem::~CallerModem()
{
    for (Line &l : m_lines)
        close(l);
}

void CallerModem::close(Line &l)
{
    // Calling close on a line with no port only clears its buffer and flag.
    if (l.port) {
        l.port->close();
        delete l.port;
        l.port = nullptr;
    }
    // Dropping the fragment and the skip flag makes a reopened port start on a fresh line instead
    // of joining bytes from the lost session.
    l.pending.clear();
    l.skipping = false;
}

void CallerModem::open(Line &l)
{
    // Releases any port left from an earlier open before a new one takes its place.
    close(l);
    // The timer starts before the attempt, so a failed open also waits m_reopenMs before the next
    // try.
    l.lastOpen.start();
    auto *port = new QSerialPort;
    port->setPortName(l.path);
    port->setBaudRate(QSerialPort::Baud9600);
    if (!port->open(QIODevice::ReadWrite)) {
        qCWarning(kvCallerIdModem, "caller-ID line %s not opened: %s", qPrintable(l.path), qPrintable(port->errorString()));
        delete port;
        return;
    }
    l.port = port;
    // Each command is trimmed, sent with a carriage return and given up to 1000 ms to leave;
    // whatever the modem answers is read at a later poll and goes through takeLines like any other
    // line.
    for (const QString &command : m_init) {
        port->write(command.trimmed().toLatin1() + "\r");
        port->waitForBytesWritten(1000);
    }
}

int CallerModem::SW_Init()
{
    for (Line &l : m_lines)
        open(l);
    // Returns 0 even when no port opened; unopened lines are tried again by read.
    return 0;
}

void CallerModem::read(Line &l)
{
    if (!l.port) {
        // An invalid timer means the line was never tried. With m_reopenMs 10000, a port that
        // failed 4 s ago waits 6 s more.
        if (!l.lastOpen.isValid() || l.lastOpen.elapsed() >= m_reopenMs)
            open(l);
        if (!l.port)
            return;
    }
    // A zero timeout only takes in what has already arrived, without blocking the poll.
    l.port->waitForReadyRead(0);
    // Read in pieces no larger than what a line may still take, so nothing a modem (or
    // whatever sits on the port) sends makes the buffer grow past the cap.
    for (;;) {
        // With 4000 bytes pending, at most 96 more are read. takeLines then clears anything at
        // 4096 or more, so the next request is never for 0 bytes while data waits.
        const QByteArray piece = l.port->read(MaxLine - l.pending.size());
        if (piece.isEmpty())
            break;
        l.pending += piece;
        takeLines(l);
    }
    // TimeoutError is excluded because the zero-timeout wait sets it when nothing arrived. Any
    // other error closes the port so a later poll reopens it.
    if (l.port->error() != QSerialPort::NoError && l.port->error() != QSerialPort::TimeoutError) {
        qCWarning(kvCallerIdModem, "caller-ID line %s lost: %s", qPrintable(l.path), qPrintable(l.port->errorString()));
        close(l);
    }
}

void CallerModem::takeLines(Line &l)
{
    for (;;) {
        // Either CR or LF ends a line, so a CRLF pair also yields an empty line, which parseNmbr
        // sees like any other.
        qsizetype end = -1;
        for (qsizetype i = 0; i < l.pending.size(); ++i) {
            if (l.pending[i] == '\r' || l.pending[i] == '\n') {
                end = i;
                break;
            }
        }
        if (end < 0)
            break;
        const QByteArray line = l.pending.left(end);
        l.pending.remove(0, end + 1);
        // skipping was set when a fragment reached MaxLine with no end, so the text up to this
        // terminator is that line's tail.
        if (l.skipping) { // the end of a line that was too long: none of it counts
            l.skipping = false;
            continue;
        }
        QString number;
        if (!parseNmbr(QString::fromLatin1(line), number))
            continue;
        // Once 32 numbers wait, further calls are dropped with a single warning. The flag resets
        // when a call fits again, so a later flood is reported anew.
        if (l.calls.size() >= MaxQueuedCalls) {
            if (!l.overflowing)
                qCWarning(kvCallerIdModem, "caller-ID line %s: more than %d calls waiting; further calls are left out",
                          qPrintable(l.path), MaxQueuedCalls);
            l.overflowing = true;
            continue;
        }
        l.overflowing = false;
        l.calls.enqueue(number);
    }
    // Reached only when no terminator is left. A fragment of 4096 bytes or more is discarded and
    // its rest skipped up to the next line end.
    if (l.pending.size() >= MaxLine) {
        qCWarning(kvCallerIdModem, "caller-ID line %s: a line longer than %d bytes is left out", qPrintable(l.path),
                  MaxLine);
        l.pending.clear();
        l.skipping = true;
    }
}

qsizetype CallerModem::pendingBytes(int line) const
{
    return line >= 0 && line < int(m_lines.size()) ? m_lines[size_t(line)].pending.size() : 0;
}

int CallerModem::SW_ReceiveCID(int line, char buffer[17])
{
    // Emptied first, so the buffer holds an empty string on every return other than 1.
    buffer[0] = '\0';
    if (line < 0 || line >= int(m_lines.size()))
        return -1;
    Line &l = m_lines[size_t(line)];
    // The port is read before dequeuing, so numbers come out in arrival order, one per call: 1
    // with a number, 0 with none, -1 for a bad index.
    read(l);
    if (l.calls.isEmpty())
        return 0;
    putNumber(l.calls.dequeue(), buffer);
    return 1;
}

} // namespace kv::devices
