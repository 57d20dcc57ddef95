#pragma once
#include "data/ConnectionString.h"
#include <QObject>
#include <QString>
#include <memory>

namespace kv::data {

// The private server of the program folder (MSDE/VeskSQLServer): whether it runs, how it
// is started, and why it would not come up. No windows.
class PrivateServer {
public:
    static QString programPath();
    static QString logFilePath();
    static bool installed();
    static bool running();
    // Starts the launcher detached, its complaints appended to its log; true when started.
    static bool start();
    // The server's last complaint in its log (a port in use, a missing instance), or "".
    static QString lastLogLine();
};

// What one connection attempt found.
struct ProbeResult {
    bool ok = false;
    // A server answered on the address but refused this login (wrong password, say).
    bool refused = false;
    QString error; // the server's or the client library's text
};

// One connection attempt with a short timeout; it blocks, so windows use ConnectProbe.
ProbeResult probeConnection(const ConnectionSettings &s);

// A connection attempt on a thread of its own, so that a window never waits on one.
class ConnectProbe : public QObject {
    Q_OBJECT
public:
    explicit ConnectProbe(QObject *parent = nullptr);
    ~ConnectProbe() override;
    bool busy() const { return m_busy; }
    // Ignored while an attempt is under way.
    void start(const ConnectionSettings &s);

signals:
    void finished(const kv::data::ProbeResult &result);

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    bool m_busy = false;
};

} // namespace kv::data
