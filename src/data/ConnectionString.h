#pragma once
#include <QSqlDatabase>
#include <QList>
#include <QPair>
#include <QString>

namespace kv::data {

inline constexpr char DatabaseName[] = "Drassel_Car_Beauty";
inline constexpr char MaintenanceDatabase[] = "postgres"; // stands in for master

// The connection as the Windows program wrote it (Fernhop receives this text):
// Provider=SQLOLEDB.1;Password=…;Persist Security Info=True;User ID=sa;
// Initial Catalog=…;Data Source=127.0.0.1,PORT   or   Data Source=(LOCAL)
struct ConnectionSettings {
    QString server;   // "(LOCAL)", "127.0.0.1,5433", or a host / unix socket folder
    QString user = QStringLiteral("sa");
    QString password;
    QString database;
    // Seconds the client library waits for the server to answer a connect. Short by
    // default: an address that accepts and never answers must not hold a window long.
    int connectTimeout = 2;

    // The host to connect to: the private server's socket folder for its own address.
    QString host() const;
    int port() const;
    // Another desk's shared server ("IP,PORT" that this folder's own cluster does not
    // serve): reached only inside TLS, its certificate checked against share.crt.
    bool remote() const;
    // The libpq settings that go with the address: for a remote server sslmode
    // verify-ca and the certificate file; empty otherwise.
    QList<QPair<QByteArray, QByteArray>> tlsParameters() const;
    QString toString() const;
    static ConnectionSettings parse(const QString &text);
    // Applies the settings to a QPSQL connection (not opened).
    void applyTo(QSqlDatabase &db) const;
};

// The port of the machine's own server "(LOCAL)": the client library's default
// (PGPORT, else 5432).
int defaultServerPort();

// True when the program folder holds a cluster of its own (MSDE/Data): its database
// password then goes to no other server.
bool folderHoldsCluster();
// The port of this program folder's private server: MSDE/VeskSQLServer.ini, else (the
// file lost) the one its cluster records; 0 when neither says.
int privateServerPort();

// The socket folder of this program folder's private server when it serves that port
// (privateServerPort), else "". A server address "127.0.0.1,PORT" of the private
// server connects there, never to the TCP port, so the password only ever reaches our
// own server; the connection string keeps its text.
QString privateServerSocket(int port);

// The holding desk's certificate, copied into this folder's MSDE folder: the one root a
// remote server's certificate is checked against.
QString sharedCertificatePath();

// True when the address names a server with a port that this folder's own cluster does
// not serve (another desk's shared server, or another folder's on this machine).
bool isRemoteServer(const QString &server);

// The server this folder is set to in SysSetup.ini [Server] S_Name when that is a remote
// one and the folder holds no cluster of its own; "" otherwise.
QString configuredRemoteServer();

// True when the connection is another desk's, to a shared server (the desk login, inside
// TLS): such a desk changes no schema and restores nothing; the desk holding the server does.
bool remoteDesk(const QSqlDatabase &db);

// The login for a server: the desk login on another desk's shared server, else "sa".
QString loginFor(const QString &server);

// True when the folder was given a holding desk's certificate (MSDE/share.crt) and holds
// no cluster of its own nor a server chosen yet: it waits to be set to that shared server
// in "选择服务器", and never installs one of its own.
bool awaitsSharedServer();

// Adds (or replaces) a named QPSQL connection with these settings.
QSqlDatabase makeConnection(const QString &name, const ConnectionSettings &s);

} // namespace kv::data
