/*
 * Keeps the mail account in the settings, with the password enciphered, makes a backup in a chosen
 * folder under a name from the current time, and builds the mail that sends such a file; a
 * password that worked as plain text is stored enciphered afterwards.
 */
#include "admin/BackupWindows.h"
#include "admin/BackupService.h"
#include "admin/TEmail.h"
#include "data/DbError.h"
#include "data/TDM.h"
#include "util/Settings.h"
#include "util/StringCipher.h"
#include <QCoreApplication>
#include <QDir>

namespace kv::admin {

MailAccount readMailAccount()
{
    MailAccount a;
    a.host = settings::read(settings::Mail_Host);
    a.port = settings::read(settings::Mail_Port);
    a.user = settings::read(settings::Mail_User);
    const QString stored = settings::read(settings::Mail_Pass);
    a.password = DecipherOrPlain(stored, settings::cipherKey());
    a.plainReading = PlainReading(stored, settings::cipherKey());
    a.caFile = settings::read(settings::Mail_CaFile);
    return a;
}

void writeMailAccount(const MailAccount &a)
{
    settings::write(settings::Mail_Host, a.host.trimmed());
    settings::write(settings::Mail_Port, a.port);
    settings::write(settings::Mail_User, a.user.trimmed());
    // The stored account read back after the other fields are written: an unchanged password and
    // plain reading leave the stored password as it is.
    const MailAccount stored = readMailAccount();
    if (a.password == stored.password && a.plainReading == stored.plainReading)
        return;
    // An empty password is stored as an empty string, not enciphered.
    settings::write(settings::Mail_Pass, a.password.isEmpty() ? QString() : EncipherText(a.password, settings::cipherKey()));
}

QString BackupToFolder(const QString &folder)
{
    // A blank folder is refused before any dump runs.
    if (folder.trimmed().isEmpty())
        throw data::DbError(QStringLiteral("请选择备份的路径！")).withUserText(QStringLiteral("请选择备份的路径！"));
    const QString file = QDir(folder.trimmed()).filePath(BackupFileName());
    BackupDatabase(data::dm()->ADOConnection1(), file);
    return file;
}

TEmail *NewBackupMail(const QString &file, const QString &toAddress)
{
    const MailAccount a = readMailAccount();
    auto *mail = new TEmail(a.host, a.port, a.user, a.password, toAddress, file);
    mail->setCaFile(a.caFile);
    mail->setPlainReading(a.plainReading);
    // qApp as the context keeps the write tied to the application.
    QObject::connect(mail, &TEmail::plainPasswordWorked, qApp, [](const QString &password) {
        settings::write(settings::Mail_Pass, EncipherText(password, settings::cipherKey()));
    });
    return mail;
}

} // namespace kv::admin
