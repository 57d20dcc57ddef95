#pragma once
#include <QByteArray>
#include <QString>

// Raw bytes (ESC/POS) to the receipt printer, unchanged by any driver. The printer name
// is either a CUPS queue, which must be a raw queue, or a path (a device such as
// /dev/usb/lp0, or a plain file, which tests use as the sink); a path is appended to. A path
// that is a terminal (a serial port) is put in raw mode first, its speed left as it is.
namespace kv::raw {

// True when the whole job was handed over; false for an empty name, a queue or device
// that cannot be opened, or a failed write.
bool print(const QString &printer, const QByteArray &data, const QString &jobName);
// True when the name is taken as a path rather than a queue.
bool isPath(const QString &printer);

} // namespace kv::raw
