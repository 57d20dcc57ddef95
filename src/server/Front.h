#pragma once
#include "server/PgTools.h"
#include <QString>
#include <QStringList>
#include <sys/types.h>

// The connection front of a shared server: Debian's PgBouncer takes the other desks' TCP
// connections (TLS 1.3 only, scram, the shop's database alone, from the shared subnets) and
// hands them to the server over its socket, so nobody on the network can use up the
// server's own connections. The server itself then listens on its socket only; the holding
// desk uses that socket.
namespace kv::pg::front {

// The server's connections (max_connections).
inline constexpr int ServerConnections = 100;
// What the other desks may hold of them, all together: the front's pool for the desk login
// and that role's CONNECTION LIMIT. The rest (less the superuser's reserve) stays the
// holding desk's.
inline constexpr int DeskServerConnections = DeskConnectionLimit;
// The front's own client limit: connections of other desks and of strangers, logged in or
// not. A logged-in connection that sits idle holds no server connection.
inline constexpr int ClientLimit = 1000;
// A client that has not logged in within this is dropped (a silent startup, a slow guess).
inline constexpr int LoginTimeoutSeconds = 5;

// The front's program; "" when it is not installed.
QString program();
// Its folder beside the cluster ("Front", the server's account alone).
QString folder(const QString &dataDir);
QString configFile(const QString &dataDir);
bool configured(const QString &dataDir);

struct Settings {
    QString dataDir;
    int port = 0;               // the TCP port of the shared server (the cluster's number)
    QStringList subnets;        // where other desks may come from
    QString deskVerifier;       // the desk login's scram verifier, never the password
};
// Writes the front's settings, its hba and its user file (mode 0600, the server's account).
bool write(const Settings &s, QString *error);
// Removes the front's folder (back to the socket alone).
void remove(const QString &dataDir);

// The front's process from its pid file when it is alive, else 0.
pid_t runningPid(const QString &dataDir);
// Starts the front as the account, its output to logFile; its pid or -1.
pid_t start(const QString &dataDir, const Account &as, const QString &logFile);
// Ends a running front and waits for it; true when none runs.
bool stop(const QString &dataDir, int waitMs = 10000);

} // namespace kv::pg::front
