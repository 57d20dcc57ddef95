#include "devices/PoleDisplay.h"
#include "util/Settings.h"
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSerialPort>
#include <memory>

namespace kv::devices {

Q_LOGGING_CATEGORY(kvPole, "kv.poledisplay")

namespace {
std::unique_ptr<QSerialPort> &port()
{
    static std::unique_ptr<QSerialPort> p;
    return p;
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
} // namespace

bool PoleDisplayOpen(int portNumber, int baud)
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
    if (!p->open(QIODevice::ReadWrite)) {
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
    return send(QByteArray(1, '\x0C'));
}

bool PoleDisplayShow(int kind, Money value)
{
    if (!send(QByteArray("\x1B\x73") + QByteArray::number(kind)))
        return false;
    return send(QByteArray("\x1B\x51\x41") + value.toString().toLatin1() + '\r');
}

bool PoleDisplayClear() { return send(QByteArray(1, '\x0C')); }

void PoleDisplayClose()
{
    if (port())
        port()->close();
    port().reset();
}

} // namespace kv::devices
