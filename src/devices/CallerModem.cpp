#include "devices/CallerModem.h"
#include <QSerialPort>

namespace kv::devices {

CallerModem::CallerModem(const QStringList &ports, const QStringList &init, int reopenMs)
    : m_init(init), m_reopenMs(reopenMs)
{
    for (const QString &p : ports)
        if (!p.trimmed().isEmpty())
            m_lines.push_back(Line{p.trimmed()});
}

CallerModem::~CallerModem()
{
    for (Line &l : m_lines)
        close(l);
}

void CallerModem::close(Line &l)
{
    if (l.port) {
        l.port->close();
        delete l.port;
        l.port = nullptr;
    }
    l.pending.clear();
}

void CallerModem::open(Line &l)
{
    close(l);
    l.lastOpen.start();
    auto *port = new QSerialPort;
    port->setPortName(l.path);
    port->setBaudRate(QSerialPort::Baud9600);
    if (!port->open(QIODevice::ReadWrite)) {
        delete port;
        return;
    }
    l.port = port;
    for (const QString &command : m_init) {
        port->write(command.trimmed().toLatin1() + "\r");
        port->waitForBytesWritten(1000);
    }
}

int CallerModem::SW_Init()
{
    for (Line &l : m_lines)
        open(l);
    return 0;
}

void CallerModem::read(Line &l)
{
    if (!l.port) {
        if (!l.lastOpen.isValid() || l.lastOpen.elapsed() >= m_reopenMs)
            open(l);
        if (!l.port)
            return;
    }
    l.port->waitForReadyRead(0);
    l.pending += l.port->readAll();
    if (l.port->error() != QSerialPort::NoError && l.port->error() != QSerialPort::TimeoutError) {
        close(l);
        return;
    }
    for (;;) {
        const qsizetype end = l.pending.indexOf('\n') >= 0 ? l.pending.indexOf('\n') : l.pending.indexOf('\r');
        if (end < 0)
            break;
        const QString text = QString::fromLatin1(l.pending.left(end));
        l.pending.remove(0, end + 1);
        QString number;
        if (parseNmbr(text, number))
            l.calls.enqueue(number);
    }
    // A line never ends: keep the tail short.
    if (l.pending.size() > 4096)
        l.pending.clear();
}

int CallerModem::SW_ReceiveCID(int line, char buffer[17])
{
    buffer[0] = '\0';
    if (line < 0 || line >= int(m_lines.size()))
        return -1;
    Line &l = m_lines[size_t(line)];
    read(l);
    if (l.calls.isEmpty())
        return 0;
    putNumber(l.calls.dequeue(), buffer);
    return 1;
}

} // namespace kv::devices
