#include "admin/BackupService.h"
#include "data/ConnectionString.h"
#include "data/DbError.h"
#include "data/SchemaUpgrade.h"
#include "data/TMyADOQuery.h"
#include "server/PgTools.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTemporaryFile>

namespace kv::admin {

namespace {
// The sentence is what the operator reads; a tool's own words (English) go behind it, as
// the detail.
[[noreturn]] void fail(const QString &sentence, const QString &toolText = {})
{
    throw data::DbError(toolText.isEmpty() ? sentence : sentence + QStringLiteral("：") + toolText).withUserText(sentence);
}

// The connection's address for the tools; the password goes through a password file.
struct ToolLogin {
    explicit ToolLogin(const QSqlDatabase &db)
        : host(db.hostName().isEmpty() ? QStringLiteral("localhost") : db.hostName()),
          port(db.port() > 0 ? db.port() : 5432),
          user(db.userName()),
          database(db.databaseName()),
          pass(host, port, user, db.password())
    {
        // A remote server's connection goes inside TLS with its certificate checked; the
        // tools follow the same settings.
        for (const QString &option : db.connectOptions().split(u';', Qt::SkipEmptyParts)) {
            const QString key = option.section(u'=', 0, 0).trimmed();
            QString value = option.section(u'=', 1).trimmed();
            if (value.size() >= 2 && value.startsWith(u'\'') && value.endsWith(u'\''))
                value = value.mid(1, value.size() - 2).replace(QStringLiteral("\\'"), QStringLiteral("'"))
                            .replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
            if (key == QLatin1String("sslmode"))
                tls.insert(QStringLiteral("PGSSLMODE"), value);
            else if (key == QLatin1String("sslrootcert"))
                tls.insert(QStringLiteral("PGSSLROOTCERT"), value);
        }
    }
    QStringList args() const
    {
        return {QStringLiteral("-h"), host, QStringLiteral("-p"), QString::number(port), QStringLiteral("-U"), user,
                QStringLiteral("-w")};
    }
    QString host;
    int port;
    QString user;
    QString database;
    pg::PassFile pass;
    QHash<QString, QString> tls;
};

// Runs a tool with an argument list; its exit code 0, or throws with its complaint. With
// out, its standard output is kept there.
void runTool(const ToolLogin &login, const QString &name, const QStringList &args, const QString &failText,
             QByteArray *out = nullptr)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSFILE"), login.pass.path());
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("5"));
    env.insert(QStringLiteral("PGCLIENTENCODING"), QStringLiteral("UTF8"));
    for (auto it = login.tls.cbegin(); it != login.tls.cend(); ++it)
        env.insert(it.key(), it.value());
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    if (!out)
        p.setStandardOutputFile(QProcess::nullDevice());
    p.start(pg::tool(name), args);
    if (!p.waitForStarted(10000))
        fail(failText + QStringLiteral("：") + pg::tool(name));
    if (out) {
        // Read as it comes: a long listing must not stall the tool on a full pipe.
        while (p.state() != QProcess::NotRunning) {
            p.waitForReadyRead(1000);
            out->append(p.readAllStandardOutput());
        }
        out->append(p.readAllStandardOutput());
    }
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        fail(failText, QString::fromUtf8(p.readAllStandardError()).trimmed());
    }
}

// The tables an archive of the shop holds whatever else it holds: an archive without
// them is another database's, and restoring it would leave the shop empty.
const QStringList &shopTables()
{
    static const QStringList tables = {QStringLiteral("users"), QStringLiteral("member"),
                                       QStringLiteral("member_account"), QStringLiteral("data_ver")};
    return tables;
}

// The tables of the public schema named in a table of contents (pg_restore --list):
// "id; catalog oid TABLE schema name owner".
QStringList listedTables(const QByteArray &listing)
{
    QStringList out;
    for (const QByteArray &raw : listing.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        const QStringList t = line.split(u' ', Qt::SkipEmptyParts);
        if (t.size() >= 6 && t[3] == QLatin1String("TABLE") && t[4] == QLatin1String("public"))
            out << t[5].toLower();
    }
    return out;
}

// Raised inside the restore's transaction when the restored data has no upgrade step
// recorded: the transaction rolls back and the shop keeps its data.
const QString NoStepsMark = QStringLiteral("kv-restore-without-steps");
} // namespace

QString BackupFileName(const QDateTime &at)
{
    const QDate d = at.date();
    const QTime t = at.time();
    return QStringLiteral("%1_%2_%3_%4_%5.Dat").arg(d.year()).arg(d.month()).arg(d.day()).arg(t.hour()).arg(t.minute());
}

void BackupDatabase(const QSqlDatabase &db, const QString &file)
{
    const QFileInfo target(file);
    if (!target.absoluteDir().exists())
        fail(QStringLiteral("备份路径不存在：") + target.absolutePath());
    QTemporaryFile part(target.absoluteFilePath() + QStringLiteral(".XXXXXX.part"));
    if (!part.open())
        fail(QStringLiteral("无法写入备份文件：") + target.absoluteFilePath());
    part.close();
    const ToolLogin login(db);
    runTool(login, QStringLiteral("pg_dump"),
            login.args() << QStringLiteral("-Fc") << QStringLiteral("-f") << part.fileName() << QStringLiteral("-d")
                         << login.database,
            QStringLiteral("备份数据库失败"));
    QFile::remove(target.absoluteFilePath());
    if (!part.rename(target.absoluteFilePath()))
        fail(QStringLiteral("无法写入备份文件：") + target.absoluteFilePath());
    part.setAutoRemove(false);
}

void RestoreDatabase(const QSqlDatabase &db, const QString &file)
{
    if (data::remoteDesk(db))
        fail(RestoreOnServerOnly);
    if (!QFileInfo(file).isFile())
        fail(QStringLiteral("备份文件不存在：") + file);
    const ToolLogin login(db);
    // A file the tool cannot list (a foreign backup, a broken file) changes nothing, nor
    // does an archive of another database.
    QByteArray listing;
    runTool(login, QStringLiteral("pg_restore"), {QStringLiteral("--list"), file}, QStringLiteral("不是有效的备份文件"),
            &listing);
    const QStringList tables = listedTables(listing);
    QStringList missing;
    for (const QString &t : shopTables())
        if (!tables.contains(t))
            missing << t;
    if (!missing.isEmpty())
        fail(NotOurBackup, QStringLiteral("missing tables: ") + missing.join(QStringLiteral(", ")));

    // The whole script first, checked, in a private folder: never a script cut short.
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/kvrestore-XXXXXX"));
    if (!work.isValid())
        fail(QStringLiteral("无法建立临时文件"));
    const QString script = work.filePath(QStringLiteral("restore.sql"));
    runTool(login, QStringLiteral("pg_restore"),
            {QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"), QStringLiteral("-f"), script, file},
            QStringLiteral("不是有效的备份文件"));

    // Other desks first (as a rollback immediate would), this connection stays.
    QSqlQuery self(db);
    if (!self.exec(QStringLiteral("select pg_backend_pid()")) || !self.next())
        throw data::DbError::from(self.lastError(), self.lastQuery());
    const qint64 keep = self.value(0).toLongLong();
    const QString endOthers = QStringLiteral("select count(pg_terminate_backend(pid)) from pg_stat_activity "
                                             "where datname = current_database() and pid <> pg_backend_pid() and pid <> %1")
                                  .arg(keep);
    QSqlQuery end(db);
    if (!end.exec(endOthers))
        throw data::DbError::from(end.lastError(), endOthers);

    // The script sets its own search path, so the check names the schema.
    const QString stepsCheck = QStringLiteral("do $$ begin if not exists (select 1 from public.data_ver) then "
                                              "raise exception '%1'; end if; end $$")
                                   .arg(NoStepsMark);
    try {
        runTool(login, QStringLiteral("psql"),
                login.args() << QStringLiteral("-X") << QStringLiteral("-q") << QStringLiteral("--single-transaction")
                             << QStringLiteral("-v") << QStringLiteral("ON_ERROR_STOP=1") << QStringLiteral("-d")
                             << login.database << QStringLiteral("-c") << endOthers << QStringLiteral("-c")
                             << QStringLiteral("drop schema public cascade; create schema public")
                             << QStringLiteral("-f") << script << QStringLiteral("-c") << stepsCheck,
                QStringLiteral("恢复数据库失败"));
    } catch (const data::DbError &e) {
        if (e.message().contains(NoStepsMark))
            fail(NotOurBackup, QStringLiteral("the archive's Data_ver holds no step"));
        throw;
    }
    data::grantDeskRights(db);
    // Every table was made again: what this connection prepared refers to the old ones.
    data::forgetPreparedStatements(db);
}

} // namespace kv::admin
