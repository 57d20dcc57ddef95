#pragma once
#include "data/ConnectionString.h"
#include "server/PgTools.h"
#include <QObject>
#include <QString>
#include <memory>

namespace kv::data {

// The private server of the program folder (MSDE/VeskSQLServer): whether it runs, how it
// is started, and why it would not come up. No windows.
class PrivateServer {
public:
    // The one bound of every wait for the server: its start at start-up, a reconnect's,
    // an install. Long, since a loaded machine may take minutes; a server that has ended
    // or reported a failed start is given up at once, whatever the bound.
    static constexpr int WaitLimitMs = pg::ServerWaitLimitMs;

    static QString programPath();
    static QString logFilePath();
    static bool installed();
    // The launcher runs (by its full path).
    static bool running();
    // The server lives: its launcher runs, or the cluster's postmaster does (a launcher
    // may end and leave its server running).
    static bool alive();
    // Starts the launcher detached, its complaints appended to its log; true when started.
    static bool start();
    // The server's last complaint in its log (a port in use, a missing instance), or "".
    static QString lastLogLine();
};

// One start of the server, watched through its log from the moment it was made.
class StartWatch {
public:
    StartWatch();
    // The failed start the log reports since: a FATAL or PANIC of the server process
    // itself (not a refused client), or the launcher's own complaint; "" while none.
    QString failure() const;

private:
    qint64 m_from = 0;
};

// The failed start that a stretch of the server's log reports (see StartWatch::failure).
QString startFailureIn(const QString &logText);

// What the operator reads when "VeskSQLServer --install" ended with that code: a
// sentence naming what is missing; the launcher's own output is the detail.
QString installFailureText(int exitCode, const QString &output);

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
