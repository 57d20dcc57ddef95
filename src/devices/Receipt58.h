#pragma once
#include "util/Settings.h"
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>

class QWidget;

// The raw 58 mm receipt: 32 columns of GBK bytes to an ESC/POS printer, with the layout of
// Sys_Setup.ini [Print58_n] around the body that each receipt writes.
namespace kv::devices {

inline constexpr int ReceiptColumns = 32;

// The text of one receipt as the printer gets it. Columns count bytes, so a Chinese
// character takes two.
class ReceiptText {
public:
    // The text in GBK and a line feed.
    void line(const QString &text);
    // 32 '-' and a line feed.
    void separator();
    void bytes(const QByteArray &raw) { m_data += raw; }
    const QByteArray &data() const { return m_data; }

    static int width(const QString &text);
    // The text with spaces added up to the byte column (none when it is there already).
    static QString padTo(const QString &text, int column);

private:
    QByteArray m_data;
};

using ReceiptBody = std::function<void(ReceiptText &)>;

// The job of one receipt: the drawer pulse once when it is on, then each copy with its
// logo, titles, separator, body, footers, QR code and feed. A picture that cannot be read
// ends the job there; its error comes back in pictureError.
QByteArray composeReceipt58(const settings::Receipt58 &layout, const ReceiptBody &body,
                            QString *pictureError = nullptr);

// Prints the receipt of kind n (1..6) on the receipt printer as one job "Member print";
// the operator is told what went wrong. True when the whole receipt was handed over.
bool printReceipt58(int kind, const ReceiptBody &body, QWidget *parent = nullptr);

// "yyyy-MM-dd HH:mm:ss" of the time a receipt is printed.
QString receiptTime();
// Test seam: a fixed clock for the print time; an invalid time is the real clock again.
void setReceiptClock(const QDateTime &fixed);

} // namespace kv::devices
