#include "data/TDM.h"
#include "data/Connection.h"
#include "data/PrivateServer.h"
#include "server/PgTools.h"
#include "util/AppPaths.h"
#include "util/IniFile.h"
#include "util/Settings.h"
#include "util/StringCipher.h"
#include "data/TF_Proc.h"
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>

namespace kv::data {

namespace {
TDM *g_dm = nullptr;

ConnectionSettings withDatabase(const QString &server, const QString &password, const QString &db)
{
    ConnectionSettings s;
    s.server = server;
    s.user = loginFor(server);
    s.password = password;
    s.database = db;
    return s;
}
} // namespace

TDM *dm() { return g_dm; }
void setDm(TDM *module) { g_dm = module; }

TDM::TDM(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DM"));
    if (!g_dm)
        g_dm = this;
}

TDM::~TDM()
{
    ConnectionKeeper::uninstall(QString::fromLatin1(SharedConnection));
    if (TRmoHelper::global() == m_helper.get())
        TRmoHelper::setGlobal(nullptr);
    m_helper.reset();
    if (g_dm == this)
        g_dm = nullptr;
}

QString TDM::templatePath() { return paths::programFile(QString::fromLatin1(DatabaseName)); }
QString TDM::portFilePath() { return paths::programFile(QStringLiteral("MSDE/VeskSQLServer.ini")); }
QString TDM::serverProgramPath() { return paths::programFile(QStringLiteral("MSDE/") + QString::fromLatin1(ServerProgram)); }

QSqlDatabase TDM::ADOConnection1() const
{
    return sharedConnection();
}

bool TDM::GetPort(QString &server, QString &password, QString &port)
{
    password = DecipherOrPlain(settings::read(settings::Server_S_Pass), settings::cipherKey());
    // A folder set to another desk's shared server goes there first (and only there).
    const QString remote = configuredRemoteServer();
    if (!remote.isEmpty()) {
        server = remote;
        port = remote.section(u',', 1).trimmed();
        return false;
    }
    const QString file = portFilePath();
    IniFile ini(file);
    const QString section = QStringLiteral("MSSQLServer\\SuperSocketNetLib\\Tcp");
    if (QFile::exists(file) && ini.valueExists(section, QStringLiteral("TcpPort"))) {
        port = ini.readString(section, QStringLiteral("TcpPort")).trimmed();
        server = QStringLiteral("127.0.0.1,") + port;
        return false;
    }
    if (folderHoldsCluster()) {
        // The port file was lost, but the cluster is here: its password goes to it alone,
        // never to whatever listens on the default port. The cluster records its port; an
        // older one that does not gets a new port, as the server's install gives it.
        int p = privateServerPort();
        bool unrecorded = false; // a new port the cluster could not record
        if (p <= 0) {
            p = pg::freePort();
            const QString data = QFileInfo(paths::programFile(QStringLiteral("MSDE/Data"))).canonicalFilePath();
            unrecorded = !pg::writeClusterPort(data, p);
        }
        try {
            ini.writeInteger(section, QStringLiteral("TcpPort"), p);
        } catch (const IniWriteError &e) {
            if (unrecorded) // the port would be lost again at once
                throw DbError(QStringLiteral("数据服务的端口文件“%1”丢失，且不能重新写入：%2").arg(file, e.reason()));
        }
        port = QString::number(p);
        server = QStringLiteral("127.0.0.1,") + port;
        return false;
    }
    server = QStringLiteral("(LOCAL)");
    return true;
}

void TDM::openShared(const ConnectionSettings &s)
{
    QSqlDatabase db = makeConnection(QString::fromLatin1(SharedConnection), s);
    if (!openConnection(db))
        throw DbError::from(db.lastError(), QString());
    m_current = s;
}

QString TDM::PlainPasswordReading(const QString &password)
{
    const QString stored = settings::read(settings::Server_S_Pass);
    const QString plain = PlainReading(stored, settings::cipherKey());
    if (plain.isNull() || plain == password || DecipherText(stored, settings::cipherKey()) != password)
        return {};
    return plain;
}

QString TDM::maintenanceDatabaseFor(const QString &server)
{
    // A shared server lets other desks into the shop's database alone.
    return QString::fromLatin1(isRemoteServer(server) ? DatabaseName : MaintenanceDatabase);
}

bool TDM::openEitherReading(const QString &server, const QString &password, const QString &database,
                            QString *error)
{
    try {
        openShared(withDatabase(server, password, database));
        return true;
    } catch (const DbError &e) {
        const QString plain = PlainPasswordReading(password);
        if (!plain.isNull()) {
            try {
                openShared(withDatabase(server, plain, database));
                settings::write(settings::Server_S_Pass, EncipherText(plain, settings::cipherKey()));
                return true;
            } catch (const DbError &) {
            }
        }
        if (error)
            *error = e.message();
        return false;
    }
}

bool TDM::OpenMaster(const QString &server, const QString &password, QString *error)
{
    return openEitherReading(server, password, maintenanceDatabaseFor(server), error);
}

bool TDM::OpenShopDirect(const QString &server, const QString &password)
{
    if (!openEitherReading(server, password, QString::fromLatin1(DatabaseName)))
        return false;
    attachShared();
    return true;
}

void TDM::createDatabase(const ConnectionSettings &master)
{
    // Read the template first, so a missing one leaves no empty database behind.
    QFile file(templatePath());
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("无法打开备份文件 \"%1\"：%2").arg(file.fileName(), file.errorString()));
    const QString script = QString::fromUtf8(file.readAll());

    TMyADOQuery q(sharedConnection());
    q.execDirect(QStringLiteral("CREATE DATABASE \"Drassel_Car_Beauty\" TEMPLATE template0 ENCODING 'UTF8' "
                                "LC_COLLATE 'C.UTF-8' LC_CTYPE 'C.UTF-8'"),
                 false);
    const QString restoreName = QStringLiteral("kv_restore");
    try {
        {
            QSqlDatabase db = makeConnection(restoreName, withDatabase(master.server, master.password,
                                                                       QString::fromLatin1(DatabaseName)));
            if (!openConnection(db))
                throw DbError::from(db.lastError(), QString());
            execScript(db, script); // one implicit transaction: all of it or nothing
            // An empty or foreign file restores "successfully" into a database with no
            // shop in it, which every later start would open as the shop's.
            TMyADOQuery check(db);
            check.setSql(QStringLiteral("select to_regclass('users') is not null"));
            check.Open();
            const bool hasUsers = check.Fields(0).AsBoolean();
            check.Close();
            if (!hasUsers)
                throw DbError(QStringLiteral("备份文件“%1”中没有数据表 Users，数据库没有恢复。").arg(file.fileName()));
            db.close();
        }
        QSqlDatabase::removeDatabase(restoreName);
    } catch (const DbError &) {
        QSqlDatabase::database(restoreName, false).close();
        QSqlDatabase::removeDatabase(restoreName);
        try {
            q.execDirect(QStringLiteral("DROP DATABASE IF EXISTS \"Drassel_Car_Beauty\""), false);
        } catch (const DbError &) {
        }
        throw;
    }
}

void TDM::OpenShopDatabase(const QString &server, const QString &password)
{
    ConnectionSettings master = withDatabase(server, password, maintenanceDatabaseFor(server));
    if (!sharedConnection().isOpen() || m_current.database != master.database || m_current.server != server)
        openShared(master);
    else
        master.password = m_current.password; // the reading that got in

    bool missing = false;
    {
        TMyADOQuery basic(sharedConnection());
        basic.setSql(QStringLiteral("select count(*) from pg_database where datname=:v0"));
        basic.setParams({QString::fromLatin1(DatabaseName)});
        basic.Open();
        missing = basic.Fields(0).AsInteger() == 0;
    }
    if (missing)
        createDatabase(master);
    openShared(withDatabase(server, master.password, QString::fromLatin1(DatabaseName)));
    attachShared();
}

TF_Proc &TDM::newLoginProc()
{
    delete m_loginProc.data();
    m_loginProc = new TF_Proc(ADOConnection1(), this);
    return *m_loginProc;
}

void TDM::WatchConnection()
{
    QSqlDatabase db = sharedConnection();
    if (!db.isValid() || connectionAlive(db))
        return;
    // Another desk's server, whose link died: asking it each tick would hold the window for
    // the connect timeout every time while it stays unreachable. The operator hears once that
    // it is gone; the next statement opens it again.
    if (m_current.remote()) {
        ConnectionKeeper::reportLost(db);
        return;
    }
    if (pg::waitReady(db.hostName(), db.port(), 0))
        ConnectionKeeper::reopenQuietly(db);
}

bool TDM::Reconnect(QString *error)
{
    QSqlDatabase db = sharedConnection();
    bool ok = openConnection(db);
    QString why; // the server's own complaint when it would not start
    if (!ok) {
        // The private server may have stopped: start it as the start-up does, and wait
        // for it while it lives and has reported no failed start, up to the one bound.
        QString server, password, port;
        bool isDefault = true;
        try {
            isDefault = GetPort(server, password, port);
        } catch (const DbError &e) {
            why = e.message();
        }
        // A remote server is the holding desk's to start, never ours.
        if (!isDefault && PrivateServer::installed() && !isRemoteServer(server)) {
            const StartWatch watch;
            QElapsedTimer waited;
            waited.start();
            bool ready = false, started = false;
            QString failed;
            while (waited.elapsed() < PrivateServer::WaitLimitMs) {
                if (!PrivateServer::alive()) {
                    if (started)
                        break; // the server we started has ended
                    started = PrivateServer::start();
                    if (!started)
                        break;
                }
                ready = pg::waitReady(db.hostName(), db.port(), 200);
                if (ready)
                    break;
                failed = watch.failure();
                if (!failed.isEmpty())
                    break; // it said why it will not start
            }
            if (ready)
                ok = openConnection(db);
            else if (!failed.isEmpty())
                why = QStringLiteral("数据服务没有启动：") + failed;
            else if (!PrivateServer::lastLogLine().isEmpty())
                why = QStringLiteral("数据服务没有启动：") + PrivateServer::lastLogLine();
        }
    }
    if (!ok) {
        if (error)
            *error = why.isEmpty() ? DbError::from(db.lastError(), QString()).message() : why;
        return false;
    }
    if (m_helper)
        m_helper->setConnection(db);
    else if (m_externalHelper)
        m_externalHelper->setConnection(db);
    ConnectionKeeper::markOpen(db.connectionName());
    emit reconnected();
    return true;
}

} // namespace kv::data
