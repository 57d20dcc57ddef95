#pragma once
#include <QString>
#include <QStringList>
#include <memory>

namespace kv::devices {

// The caller-ID box as the main window opens and polls it.
class CallerIdBox {
public:
    virtual ~CallerIdBox() = default;
    // Opens the box; the result is not used.
    virtual int SW_Init() = 0;
    virtual int SW_SetType(int type) = 0;
    // The number of lines; below 1 polls nothing.
    virtual int SW_GetCount() = 0;
    // −1 ends this poll, 0 no new call on the line, anything else a call whose number
    // (empty when withheld) is in the buffer, NUL-terminated.
    virtual int SW_ReceiveCID(int line, char buffer[17]) = 0;
};

// No box: no lines.
class NullCallerIdBox : public CallerIdBox {
public:
    int SW_Init() override { return 0; }
    int SW_SetType(int) override { return 0; }
    int SW_GetCount() override { return 0; }
    int SW_ReceiveCID(int, char buffer[17]) override
    {
        buffer[0] = '\0';
        return -1;
    }
};

// The box of the process (no box until one is installed).
CallerIdBox &callerIdBox();
void setCallerIdBox(std::unique_ptr<CallerIdBox> box);

// Calls handed out one per poll, for tests: "line:number" entries.
class SimulatedCallerId : public CallerIdBox {
public:
    explicit SimulatedCallerId(int lines = 1) : m_lines(lines) {}
    void ring(int line, const QString &number) { m_calls << QStringLiteral("%1:%2").arg(line).arg(number); }
    int SW_Init() override;
    int SW_SetType(int type) override;
    int SW_GetCount() override { return m_lines; }
    int SW_ReceiveCID(int line, char buffer[17]) override;
    QStringList calls() const { return m_log; }

private:
    int m_lines;
    QStringList m_calls;
    QStringList m_log;
};

// Copies a number into the box's buffer: at most 16 bytes, NUL-terminated.
void putNumber(const QString &number, char buffer[17]);

// The number of one modem report line: the text after "NMBR =", empty for a withheld
// ("P") or unavailable ("O") number, at most 16 characters, of which only digits and
// "+-*#" are kept (anything else is logged); false for any other line.
bool parseNmbr(const QString &line, QString &number);

// Builds the box Sys_Setup.ini [CallerID] asks for: Backend "simulator" (its calls from
// [CallerID_Simulator] Calls, "line:number;…"), else one modem line per device in Port.
void installCallerId();

} // namespace kv::devices
