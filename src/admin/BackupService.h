#pragma once
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

// Whole-database backups with the PostgreSQL tools of the private server (custom-format
// archives), and the restore that puts one back in place of the shop's data.
namespace kv::admin {

// year_month_day_hour_minute without leading zeros, + ".Dat": 2024_3_5_9_7.Dat.
QString BackupFileName(const QDateTime &at = QDateTime::currentDateTime());

// Dumps the database of the connection to file. It writes a temporary file beside it
// and renames it only on success, so a failed dump keeps an earlier file of that name.
// Failures throw data::DbError with the tool's text.
void BackupDatabase(const QSqlDatabase &db, const QString &file);

// What a desk that does not hold the server reads when it would restore: a restore
// replaces the whole shop's data, so only the desk holding the server may run one.
inline const QString RestoreOnServerOnly = QStringLiteral("只能在数据库服务器所在的电脑上恢复数据！");

// What the operator reads when an archive is another database's: it lacks the shop's
// tables, or its data records no upgrade step.
inline const QString NotOurBackup = QStringLiteral("不是本系统的备份文件");

// Replaces the database of the connection with the archive, in one transaction: the
// other connections are ended first, and a file that is no archive, an archive of another
// database (NotOurBackup, before anything is touched, or rolled back when its data holds
// no upgrade step), or any error, leaves the database as it was. The connection itself stays open. Throws data::DbError; on
// another desk of a shared server (data::remoteDesk) RestoreOnServerOnly, before the file
// is read. The desk login's grants are given again afterwards.
void RestoreDatabase(const QSqlDatabase &db, const QString &file);

} // namespace kv::admin
