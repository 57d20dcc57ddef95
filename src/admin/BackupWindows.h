#pragma once
#include <QString>

namespace kv::admin {

class TEmail;

// The mail account of the backup mail ([Mail] of SysSetup.ini, the password enciphered).
struct MailAccount {
    QString host;
    int port = 25;
    QString user;
    QString password; // plain in memory only
    QString caFile;
};
MailAccount readMailAccount();
void writeMailAccount(const MailAccount &a);

// Backs up the shop database into the folder under the timestamp name; gives the file.
// Throws data::DbError.
QString BackupToFolder(const QString &folder);
// The mail of a backup file with the stored account, not started yet: connect to
// reported, then start it.
TEmail *NewBackupMail(const QString &file, const QString &toAddress);

} // namespace kv::admin
