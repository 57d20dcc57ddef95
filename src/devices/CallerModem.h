#pragma once
#include "devices/CallerId.h"
#include <QByteArray>
#include <QElapsedTimer>
#include <QQueue>
#include <QStringList>
#include <vector>

class QSerialPort;

namespace kv::devices {

// Caller-ID modems on serial lines, one line per device path. Init sends the commands
// that switch on the caller-ID report (V.253 "AT+VCID=1"); each "NMBR = …" report is a
// call, whether or not a "RING" came first. A port that is lost answers 0 and is opened
// again at the next poll once the reopen interval has passed.
class CallerModem : public CallerIdBox {
public:
    CallerModem(const QStringList &ports, const QStringList &init, int reopenMs = 10000);
    ~CallerModem() override;

    int SW_Init() override;
    int SW_SetType(int) override { return 0; }
    int SW_GetCount() override { return int(m_lines.size()); }
    int SW_ReceiveCID(int line, char buffer[17]) override;

    // Longest line held while its end has not come; a longer one is dropped whole.
    static constexpr int MaxLine = 4096;
    // Calls kept for the poll on one line; a flood beyond them is left out.
    static constexpr int MaxQueuedCalls = 32;
    // Bytes of an unfinished line held for a line.
    qsizetype pendingBytes(int line) const;

private:
    struct Line {
        QString path;
        QSerialPort *port = nullptr;
        QByteArray pending;
        QQueue<QString> calls;
        QElapsedTimer lastOpen;
        bool skipping = false;    // inside a line that was too long
        bool overflowing = false; // calls are being left out
    };
    void open(Line &l);
    void close(Line &l);
    void read(Line &l);
    void takeLines(Line &l);
    std::vector<Line> m_lines;
    QStringList m_init;
    int m_reopenMs;
};

} // namespace kv::devices
