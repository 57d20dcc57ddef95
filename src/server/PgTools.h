#pragma once
#include <QString>
#include <QStringList>
#include <sys/types.h>

// The PostgreSQL programs, run with argument lists (never through a shell). When the
// caller is root, the server and initdb run as the unprivileged owner of the cluster.
namespace kv::pg {

// The folder of postgres, initdb and pg_ctl (PostgreSQL 15 first).
QString binDir();
QString tool(const QString &name);

// Exit codes of "VeskSQLServer --install". NotWritable ends its output with the line
// "VeskSQLServer: cannot write PATH".
namespace install_exit {
inline constexpr int Ok = 0;
inline constexpr int Failed = 1;
inline constexpr int NoServerPrograms = 3;
inline constexpr int NoSpace = 4;
inline constexpr int NotWritable = 5;
} // namespace install_exit
// The one bound of every wait for a server to come up (its start, a reconnect, an
// install); a server whose process ended is given up at once.
inline constexpr int ServerWaitLimitMs = 5 * 60 * 1000;
// What a new cluster needs free on its disk, at least.
inline constexpr qint64 InstallSpaceBytes = 64LL * 1024 * 1024;

struct Account {
    uid_t uid = 0;
    gid_t gid = 0;
    QString name;
};
// The unprivileged account that owns clusters when we run as root ("postgres"), or
// ourselves.
Account clusterAccount();
Account ownerOf(const QString &path);
// True when the account can reach and write the folder.
bool accessibleBy(const Account &a, const QString &dir);
// Gives the folder (not recursively) to the account.
bool chownTo(const QString &path, const Account &a);

// Runs a program as the account; returns its exit code, or -1 when it could not start.
// Its output is appended to logFile when given, else discarded.
int run(const QString &program, const QStringList &args, const Account &as, const QString &logFile = {});
// Starts a program as the account in the background; returns its pid, or -1.
pid_t spawn(const QString &program, const QStringList &args, const Account &as, const QString &logFile = {});

// A loopback TCP port that nothing listens on now.
int freePort();

struct InitOptions {
    QString dataDir;
    QString superUser = QStringLiteral("sa");
    QString password;         // empty: trust authentication (test clusters only)
    // The superuser logs in only through the socket and only from its own system account
    // (peer), without any password; every other role by password (scram). `password` is
    // then unused.
    bool peerSuperuser = false;
};
// initdb with UTF-8, the C.UTF-8 locale and scram passwords over TCP.
bool initCluster(const InitOptions &o, const Account &as, QString *error);

// The login of the shop's other desks on a shared server. It may run the program's
// statements in the shop's database and nothing more: no CREATEDB, no CREATEROLE, no
// signalling of other sessions, no other database. The shop's own login "sa" stays on the
// socket of the holding desk.
inline constexpr char DeskRole[] = "desk";
// What the desk login may hold of the server's connections at once.
inline constexpr int DeskConnectionLimit = 50;
QString deskConnectionLimitStatement();
// The scram verifier of a password (what the server and the connection front keep of it).
QString scramVerifier(const QString &role, const QString &password);
// The grants of the desk login in the shop's database, run there by the owner of its
// tables (sa) or the superuser; new tables of sa are granted as they are made.
QStringList deskGrantStatements();

// Writes the cluster's pg_hba.conf and pg_ident.conf (mode 0600): the superuser by peer on
// the socket, the rest by scram password. Shared, the connection front (a process of the
// server's account) also logs in on the socket as the desk login, to the shop's database
// alone; other desks reach the front, never the server (see Front.h).
bool writeHba(const QString &dataDir, const QString &superUser, bool shared, QString *error);

// One address of one of the machine's interfaces (4 or 16 bytes each).
struct InterfaceAddress {
    QString name;
    unsigned flags = 0; // IFF_UP, IFF_RUNNING, IFF_LOOPBACK, IFF_POINTOPOINT
    QByteArray address;
    QByteArray netmask;
};
QList<InterfaceAddress> machineAddresses();
// The subnets ("a.b.c.d/len", IPv6 too) other desks may share from: those of the up
// interfaces' addresses, without loopback, link-local addresses and point-to-point links,
// on network cards only, told by their kind in sysNet (the system's /sys/class/net): a
// veth, tun/tap, wireguard or dummy link is left out whatever its name, and a bridge is
// kept when a card is among its ports (the bridges of containers and virtual machines
// have none).
QStringList sharedSubnetsOf(const QList<InterfaceAddress> &addresses,
                            const QString &sysNet = QStringLiteral("/sys/class/net"));
QStringList machineSubnets();
// A subnet typed as "a.b.c.d/len" or "x:y::/len", as its network ("192.168.1.0/24"); ""
// when it is none, or wider than a /8 (IPv4) or a /16 (IPv6).
QString normalSubnet(const QString &text);

// The socket folder of a cluster: "Socket" beside its data folder. Only the server's
// account may enter it (mode 0700), so what answers there is our server.
QString socketFolder(const QString &dataDir);
// Creates the folder when missing and gives it to the account, mode 0700; false when it
// is no plain folder (a link, say) or cannot be made so.
bool prepareSocketFolder(const QString &dir, const Account &as);
// A socket path must fit the system's limit (about 107 bytes).
bool socketFolderFits(const QString &dir);

// Runs statements as the superuser of a peerSuperuser cluster, through its socket folder,
// in a process of the account (only that account passes the peer login).
bool runAsSuperuser(const QString &socketDir, int port, const QString &superUser, const Account &as,
                    const QStringList &statements, QString *error);
// The shop's own login: owns the databases it creates, may create databases and end other
// connections, and is no superuser. The password reaches the server only as a scram verifier.
bool createShopRole(const QString &socketDir, int port, const QString &superUser, const Account &as,
                    const QString &role, const QString &password, QString *error);

// Makes the desk login (or gives it a new password, as a scram verifier only), closes
// every database but the shop's to it, and grants its rights in the shop's database when
// that is there (else the holding desk's first login does).
bool shareWithDesks(const QString &socketDir, int port, const QString &superUser, const Account &as,
                    const QString &password, QString *error);

// Why a password for the desk login is refused ("" when it is taken): shorter than 10
// characters, one character repeated, a run ("12345678", "abcdefgh") or one of the
// program's own defaults.
QString weakPasswordReason(const QString &password);
// A random password that passes, for the operator to take.
QString randomPassword(int length = 16);

// The port the cluster's own configuration gives (postgresql.auto.conf over
// postgresql.conf), else the one a running server wrote to postmaster.pid, else the
// one its socket folder serves; 0 when none can be read.
int clusterPort(const QString &dataDir);
// Records the port in the cluster's postgresql.auto.conf (which the server reads after
// postgresql.conf), so a lost port file can be written again from the cluster itself.
bool writeClusterPort(const QString &dataDir, int port);

// Writes a file of the account alone (mode 0600), never through a link.
bool writeOwnedFile(const QString &path, const QByteArray &text, const Account &owner);

// The postmaster's pid from postmaster.pid when that process is alive, else 0.
pid_t runningPid(const QString &dataDir);
// Sends the signal and waits for the process to end, then lastSignal; true when it ended.
bool endProcess(pid_t pid, int signal, int waitMs, int lastSignal);
// Fast shutdown, then immediate after a while; true when it ended.
bool stopCluster(const QString &dataDir, int waitMs = 15000);
// True once the server accepts connections on that host (or socket folder) and port.
bool waitReady(const QString &host, int port, int waitMs);

// A password file (mode 0600) for the PostgreSQL tools; removed by the destructor.
class PassFile {
public:
    PassFile(const QString &host, int port, const QString &user, const QString &password);
    ~PassFile();
    const QString &path() const { return m_path; }
    PassFile(const PassFile &) = delete;
    PassFile &operator=(const PassFile &) = delete;

private:
    QString m_dir;
    QString m_path;
};

} // namespace kv::pg
