#include "devices/PoleDisplay.h"
#include "util/Settings.h"
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSerialPort>
#include <memory>
#include <optional>

namespace kv::devices {

Q_LOGGING_CATEGORY(kvPole, "kv.poledisplay")

namespace {
std::unique_ptr<QSerialPort> &port()
{
    static std::unique_ptr<QSerialPort> p;
    return p;
}

// The port the display was last opened on, for a reopen after a failed write.
struct Opened {
    int port = 0;
    int baud = 0;
};
std::optional<Opened> &opened()
{
    static std::optional<Opened> o;
    return o;
}

bool send(const QByteArray &bytes)
{
    QSerialPort *p = port().get();
    if (!p || !p->isOpen())
        return false;
    if (p->write(bytes) != bytes.size())
        return false;
    // The display is slow and the bytes are few: hand them to the device before going on.
    while (p->bytesToWrite() > 0)
        if (!p->waitForBytesWritten(500))
            return false;
    return true;
}

bool openPort(int portNumber, int baud);

// A display unplugged and plugged in again has a new device behind the same name: a
// failed write opens the port once more and tries again before it gives up.
bool sendOrReopen(const QByteArray &bytes)
{
    if (send(bytes))
        return true;
    // Only a port that opened once: one that never did stays closed until opened again.
    const std::optional<Opened> o = opened();
    if (!o)
        return false;
    qCInfo(kvPole) << "pole display on COM" << o->port << "did not take a write; opening it again";
    if (!openPort(o->port, o->baud)) {
        opened() = o; // the next show tries again
        return false;
    }
    return send(bytes);
}
} // namespace

bool PoleDisplayOpen(int portNumber, int baud)
{
    return openPort(portNumber, baud);
}

namespace {
bool openPort(int portNumber, int baud)
{
    PoleDisplayClose();
    static const bool closesAtExit = [] {
        qAddPostRoutine(PoleDisplayClose);
        return true;
    }();
    Q_UNUSED(closesAtExit);
    auto p = std::make_unique<QSerialPort>();
    const QString path = settings::serialPortPath(portNumber);
    p->setPortName(path);
    // Write only: a display may send bytes back (an echo, its status), and a port open for
    // reading keeps every byte it is sent until someone reads it, which nobody here does.
    if (!p->open(QIODevice::WriteOnly)) {
        QString shown = path.left(200);
        for (QChar &c : shown)
            if (c.category() == QChar::Other_Control)
                c = u'?';
        qCWarning(kvPole).noquote() << "pole display on COM" << portNumber << shown << "not opened:" << p->errorString();
        return false;
    }
    p->setBaudRate(baud);
    p->setDataBits(QSerialPort::Data8);
    p->setParity(QSerialPort::NoParity);
    p->setStopBits(QSerialPort::OneStop);
    p->setFlowControl(QSerialPort::NoFlowControl);
    port() = std::move(p);
    opened() = Opened{portNumber, baud};
    return send(QByteArray(1, '\x0C'));
}
} // namespace

bool PoleDisplayShow(int kind, Money value)
{
    return sendOrReopen(QByteArray("\x1B\x73") + QByteArray::number(kind) + QByteArray("\x1B\x51\x41")
                        + value.toString().toLatin1() + '\r');
}

bool PoleDisplayClear() { return sendOrReopen(QByteArray(1, '\x0C')); }

void PoleDisplayClose()
{
    opened().reset();
    if (port())
        port()->close();
    port().reset();
}

} // namespace kv::devices
