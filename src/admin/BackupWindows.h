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
    // The stored text itself when it may also be an older plain password (null when not).
    QString plainReading;
};
MailAccount readMailAccount();
// The password is enciphered anew only when it is not the one read: a stored value that
// reads two ways keeps both until the server has said which one it is.
void writeMailAccount(const MailAccount &a);

// Backs up the shop database into the folder under the timestamp name; gives the file.
// Throws data::DbError.
QString BackupToFolder(const QString &folder);
// The mail of a backup file with the stored account, not started yet: connect to
// reported, then start it. When the server takes the stored password only as plain
// text, that password is stored enciphered.
TEmail *NewBackupMail(const QString &file, const QString &toAddress);

} // namespace kv::admin
