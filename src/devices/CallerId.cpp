/*
 * Holds the process's one caller-ID box, which defaults to a box with no lines, and builds the box
 * from settings. installCallerId picks one of three: a simulator seeded with "line:number"
 * entries, no box when no port is configured, or a modem over the listed ports with its init
 * strings. parseNmbr turns a modem report line into a number, and putNumber copies it into the
 * 17-byte buffer that polling uses.
 */
#include "devices/CallerId.h"
#include "devices/CallerModem.h"
#include "util/Settings.h"
#include <QLoggingCategory>
#include <cstring>

namespace kv::devices {

Q_LOGGING_CATEGORY(kvCallerIdInput, "kv.callerid")

namespace {
std::unique_ptr<CallerIdBox> &box()
{
    // Built on first use, so callers never see an empty pointer, even before installation.
    static std::unique_ptr<CallerIdBox> b = std::make_unique<NullCallerIdBox>();
    return b;
}
} // namespace

CallerIdBox &callerIdBox() { return *box(); }

// A null box becomes the no-lines box, so callerIdBox() can always be dereferenced.
void setCallerIdBox(std::unique_ptr<CallerIdBox> b) { box() = b ? std::move(b) : std::make_unique<NullCallerIdBox>(); }

void putNumber(const QString &number, char buffer[17])
{
    // left(16) leaves index 16 for the terminator.
    const QByteArray b = number.toLatin1().left(16);
    std::memcpy(buffer, b.constData(), size_t(b.size()));
    buffer[b.size()] = '\0';
}

bool parseNmbr(const QString &line, QString &number)
{
    const QString t = line.trimmed();
    const qsizetype eq = t.indexOf(u'=');
    // "nmbr = 5551234" matches in any case and spacing; "NAME = …" returns false and leaves number
    // untouched.
    if (eq < 0 || t.left(eq).trimmed().compare(QLatin1String("NMBR"), Qt::CaseInsensitive) != 0)
        return false;
    const QString raw = t.mid(eq + 1).trimmed();
    number.clear();
    if (raw == QLatin1String("P") || raw == QLatin1String("O"))
        return true;
    // Only what a phone number holds goes on to the lookup, the record and the notice.
    for (QChar c : raw) {
        if ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'*' || c == u'#')
            number.append(c);
    }
    // For example, "(555) 123-4567" keeps "555123-4567", which is shorter than the raw text, so it
    // is logged.
    if (number.size() != raw.size())
        qCWarning(kvCallerIdInput, "caller-ID report with characters a number does not hold; kept %s",
                  qPrintable(number.left(16)));
    number = number.left(16);
    return true;
}

int SimulatedCallerId::SW_Init()
{
    m_log << QStringLiteral("SW_Init");
    return 0;
}

int SimulatedCallerId::SW_SetType(int type)
{
    m_log << QStringLiteral("SW_SetType %1").arg(type);
    return 0;
}

int SimulatedCallerId::SW_ReceiveCID(int line, char buffer[17])
{
    buffer[0] = '\0';
    // An out-of-range line reports -1, the same end-of-poll value the null box gives.
    if (line < 0 || line >= m_lines)
        return -1;
    const QString prefix = QString::number(line) + u':';
    // The first queued call for the line is taken and removed, so two rings come out over two
    // polls, in ring order.
    for (qsizetype i = 0; i < m_calls.size(); ++i)
        if (m_calls[i].startsWith(prefix)) {
            putNumber(m_calls.takeAt(i).mid(prefix.size()), buffer);
            return 1;
        }
    return 0;
}

void installCallerId()
{
    if (settings::read(settings::CallerID_Backend) == QLatin1String("simulator")) {
        auto sim = std::make_unique<SimulatedCallerId>(1);
        for (const QString &c : settings::read(settings::CallerID_SimulatorCalls).split(u';', Qt::SkipEmptyParts)) {
            const qsizetype colon = c.indexOf(u':');
            // colon > 0 skips entries with no line before the colon; a non-numeric line becomes 0
            // through toInt.
            if (colon > 0)
                sim->ring(c.left(colon).toInt(), c.mid(colon + 1));
        }
        setCallerIdBox(std::move(sim));
        return;
    }
    const QStringList ports = settings::read(settings::CallerID_Port).split(u';', Qt::SkipEmptyParts);
    if (ports.isEmpty()) {
        setCallerIdBox(nullptr);
        return;
    }
    setCallerIdBox(std::make_unique<CallerModem>(ports, settings::read(settings::CallerID_Init).split(u';', Qt::SkipEmptyParts)));
}

} // namespace kv::devices
