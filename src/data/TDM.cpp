#include "data/TDM.h"
#include "util/AppPaths.h"
#include "util/Dialogs.h"
#include "util/IniFile.h"
#include "util/Process.h"
#include "util/Settings.h"
#include "util/StringCipher.h"
#include "data/TF_DataServer.h"
#include "data/TF_SelectSQL.h"
#include <QFile>
#include <QSqlError>

namespace kv::data {

namespace {
TDM *g_dm = nullptr;

ConnectionSettings withDatabase(const QString &server, const QString &password, const QString &db)
{
    ConnectionSettings s;
    s.server = server;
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
    m_datasets.clear();
    m_query.reset();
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
    const QString file = portFilePath();
    const IniFile ini(file);
    const QString section = QStringLiteral("MSSQLServer\\SuperSocketNetLib\\Tcp");
    if (QFile::exists(file) && ini.valueExists(section, QStringLiteral("TcpPort"))) {
        port = ini.readString(section, QStringLiteral("TcpPort")).trimmed();
        server = QStringLiteral("127.0.0.1,") + port;
        return false;
    }
    server = QStringLiteral("(LOCAL)");
    return true;
}

void TDM::openShared(const ConnectionSettings &s)
{
    QSqlDatabase db = makeConnection(QString::fromLatin1(SharedConnection), s);
    if (!db.open())
        throw DbError::from(db.lastError(), QString());
    m_current = s;
}

bool TDM::Run_MSDE(bool isDefault, const QString &password, const QString &server)
{
    if (isDefault)
        return false;
    // Our own server program, by its full path: another program folder on this machine
    // may run a server of its own.
    QString program;
    if (!FindProcess(serverProgramPath())) {
        program = serverProgramPath();
        if (!QFile::exists(program))
            return false;
    }
    TF_DataServer wait(server, password, program);
    if (ui::execModal(&wait) != QDialog::Accepted)
        endProcess(0);
    try {
        openShared(withDatabase(server, password, QString::fromLatin1(MaintenanceDatabase)));
        return true;
    } catch (const DbError &) {
        return false;
    }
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
            if (!db.open())
                throw DbError::from(db.lastError(), QString());
            execScript(db, script); // one implicit transaction: all of it or nothing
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

void TDM::DataModuleCreate()
{
    try {
        QString server, password, port;
        const bool isDefault = GetPort(server, password, port);
        const QString master = QString::fromLatin1(MaintenanceDatabase);
        bool open = true;
        try {
            openShared(withDatabase(server, password, master));
        } catch (const DbError &) {
            open = false;
        }
        if (!open && !Run_MSDE(isDefault, password, server)) {
            TF_SelectSQL dialog(isDefault, port, this);
            if (ui::execModal(&dialog) != QDialog::Accepted)
                endProcess(0);
            server = dialog.server();
            password = dialog.password();
        }
        const ConnectionSettings masterSettings = withDatabase(server, password, master);

        bool missing = false;
        {
            TMyADOQuery basic(sharedConnection());
            basic.setSql(QStringLiteral("select count(*) from pg_database where datname=:v0"));
            basic.setParams({QString::fromLatin1(DatabaseName)});
            basic.Open();
            missing = basic.Fields(0).AsInteger() == 0;
        }
        if (missing)
            createDatabase(masterSettings);

        openShared(withDatabase(server, password, QString::fromLatin1(DatabaseName)));
    } catch (const std::exception &e) {
        ui::message(QStringLiteral("连接数据库或创建数据库错误：") + QString::fromUtf8(e.what()), QStringLiteral("系统信息"));
        endProcess(0);
    }
    attachShared();
}

bool TDM::Reconnect(QString *error)
{
    QSqlDatabase db = sharedConnection();
    db.close();
    if (!db.open()) {
        if (error)
            *error = DbError::from(db.lastError(), QString()).message();
        return false;
    }
    if (m_helper)
        m_helper->setConnection(db);
    else if (m_externalHelper)
        m_externalHelper->setConnection(db);
    emit reconnected();
    return true;
}

} // namespace kv::data
