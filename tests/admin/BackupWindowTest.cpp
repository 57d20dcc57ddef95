/*
 * Drives the backup, exit-backup and restore windows through their buttons. Message boxes and file
 * dialogs are answered by the ui::seam hooks, and mail goes to a local SMTP stub. expectMessage
 * registers the text a box is expected to show, and messages() and shown() record what was shown,
 * so each test checks the exact sentence. RestoreWindowTest takes a backup in SetUp and then
 * changes the probe row, so a successful restore shows up as the probe reading its backed-up value
 * again.
 */
#include "AdminFixture.h"
#include "Patience.h"
#include "admin/BackupService.h"
#include "admin/TF_AutoBf.h"
#include "admin/TF_Bf.h"
#include "admin/TF_Restore.h"
#include "admin/Zipx.h"
#include "SmtpStub.h"
#include "util/Dialogs.h"
#include "util/Settings.h"
#include "util/StringCipher.h"
#include "admin/BackupWindows.h"
#include "admin/TEmail.h"
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace kv;

namespace {

class BackupWindowTest : public AdminTest {
protected:
    // Only .Dat files are counted, so packed copies are left out.
    QStringList backups() const { return QDir(dir.path()).entryList({"*.Dat"}, QDir::Files); }
    // The window set to back up into the folder and mail the copy through the stub.
    void fillTestMail(admin::TF_Bf &w, const test::SmtpStub &stub)
    {
        // CheckBox3 is the box that turns mailing on; the settings test shows the mail address is
        // saved only while it is ticked.
        child<QCheckBox>(&w, "CheckBox3")->setChecked(true);
        child<QLineEdit>(&w, "AdvEdit2")->setText(dir.path());
        child<QLineEdit>(&w, "AdvEdit8")->setText("boss@example.com");
        // The server fields point at the stub's port on this machine.
        child<QLineEdit>(&w, "AdvEdit4")->setText("127.0.0.1");
        child<QLineEdit>(&w, "AdvEdit5")->setText(QString::number(stub.serverPort()));
        child<QLineEdit>(&w, "AdvEdit6")->setText("shop@example.com");
        child<QLineEdit>(&w, "AdvEdit7")->setText("pw");
    }
    QTemporaryDir dir;
};

TEST_F(BackupWindowTest, BackupNowNeedsAFolderAndWritesTheTimestampName)
{
    admin::TF_Bf w;
    // With no folder chosen, a click shows the prompt and leaves the window open, so result()
    // stays 0.
    ui::seam::expectMessage("请选择备份的路径！");
    QTest::mouseClick(child<QPushButton>(&w, "Button1"), Qt::LeftButton);
    EXPECT_EQ(ui::seam::messages(), QStringList({"请选择备份的路径！"}));
    EXPECT_EQ(w.result(), 0);

    ui::seam::clear();
    // The spaces around the folder are deliberate: the backup still lands in the folder, which
    // shows the field is trimmed.
    child<QLineEdit>(&w, "AdvEdit1")->setText(" " + dir.path() + " ");
    // The name is taken before the click and again after it, so a minute that turns over during
    // the backup still matches one of the two.
    const QString before = admin::BackupFileName();
    ui::seam::expectMessage("备份完成！");
    QTest::mouseClick(child<QPushButton>(&w, "Button1"), Qt::LeftButton);
    EXPECT_EQ(ui::seam::messages(), QStringList({"备份完成！"}));
    ASSERT_EQ(backups().size(), 1);
    EXPECT_TRUE(backups()[0] == before || backups()[0] == admin::BackupFileName()) << backups()[0].toStdString();
    // A finished backup closes the window as accepted.
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

TEST_F(BackupWindowTest, SettingsAreSavedAndTheMailPasswordIsNotKeptInClear)
{
    {
        admin::TF_Bf w;
        child<QCheckBox>(&w, "CheckBox1")->setChecked(true);
        child<QLineEdit>(&w, "AdvEdit2")->setText(dir.path());
        child<QLineEdit>(&w, "AdvEdit3")->setText("4");
        child<QLineEdit>(&w, "AdvEdit8")->setText("boss@example.com");
        child<QLineEdit>(&w, "AdvEdit4")->setText("mail.example.com");
        child<QLineEdit>(&w, "AdvEdit5")->setText("587");
        child<QLineEdit>(&w, "AdvEdit6")->setText("shop@example.com");
        child<QLineEdit>(&w, "AdvEdit7")->setText("mail-secret");
        ui::seam::expectMessage("保存成功！");
        QTest::mouseClick(child<QPushButton>(&w, "Button2"), Qt::LeftButton);
        EXPECT_EQ(ui::seam::messages(), QStringList({"保存成功！"}));
        // The mail address is saved only while mailing is on.
        EXPECT_EQ(settings::read(settings::F_Bf_MailTo), "");
        // With mailing ticked, saving again now stores the address.
        child<QCheckBox>(&w, "CheckBox3")->setChecked(true);
        ui::seam::expectMessage("保存成功！");
        QTest::mouseClick(child<QPushButton>(&w, "Button2"), Qt::LeftButton);
        // CheckBox2's setting is written as soon as the box is clicked, without pressing save.
        QTest::mouseClick(child<QCheckBox>(&w, "CheckBox2"), Qt::LeftButton);
        EXPECT_TRUE(settings::read(settings::F_Bf_OnExit));
    }
    // Each field written by the saves reads back from the settings after the window is gone.
    EXPECT_TRUE(settings::read(settings::F_Bf_Auto));
    EXPECT_EQ(settings::read(settings::F_Bf_Hours), 4);
    EXPECT_EQ(settings::read(settings::F_Bf_MailTo), "boss@example.com");
    EXPECT_EQ(settings::read(settings::Mail_Port), 587);
    const QString stored = settings::read(settings::Mail_Pass);
    EXPECT_FALSE(stored.isEmpty());
    // The stored password is not empty and does not contain the typed text. A new window still
    // shows the typed text, so the value is deciphered when read back.
    EXPECT_FALSE(stored.contains("mail-secret"));
    admin::TF_Bf again;
    EXPECT_EQ(child<QLineEdit>(&again, "AdvEdit7")->text(), "mail-secret");
    EXPECT_EQ(child<QLineEdit>(&again, "AdvEdit4")->text(), "mail.example.com");
}

TEST_F(BackupWindowTest, SaveAndTestSaysSentOnlyOnceTheServerHasTheMail)
{
    test::SmtpStub stub(true);
    // The CA file makes the stub's certificate trusted; the next test leaves it unset to get the
    // untrusted failure.
    settings::write(settings::Mail_CaFile, test::certPath("smtp-stub.crt"));
    admin::TF_Bf w;
    fillTestMail(w, stub);
    ui::seam::expectMessage("邮件已经发送，请稍后查看邮箱！");
    QTest::mouseClick(child<QPushButton>(&w, "Button3"), Qt::LeftButton);
    // The box can appear either at once or only after the mail finishes, so both an empty list and
    // the one sentence are accepted here. qWaitFor then waits up to PatienceMs for it.
    EXPECT_TRUE(ui::seam::messages().isEmpty() || ui::seam::messages() == QStringList({"邮件已经发送，请稍后查看邮箱！"}));
    EXPECT_TRUE(QTest::qWaitFor([] { return !ui::seam::messages().isEmpty(); }, kv::test::PatienceMs));
    EXPECT_EQ(ui::seam::messages(), QStringList({"邮件已经发送，请稍后查看邮箱！"}));
    // The stub received the packed .zipx copy of the backup.
    EXPECT_TRUE(stub.message.contains(".Dat.zipx"));
    // The backup stays, its packed copy is gone.
    EXPECT_EQ(backups().size(), 1);
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.zipx"}, QDir::Files).isEmpty());

    // A failed test backup says so.
    ui::seam::clear();
    // A folder that does not exist makes the test backup fail before any mail is sent.
    child<QLineEdit>(&w, "AdvEdit2")->setText(dir.filePath("missing"));
    ui::seam::expectMessage("备份数据库失败！");
    QTest::mouseClick(child<QPushButton>(&w, "Button3"), Qt::LeftButton);
    EXPECT_EQ(ui::seam::messages(), QStringList({"备份数据库失败！"}));
}

TEST_F(BackupWindowTest, AFailedTestMailSaysWhyInChineseWithTheLibrarysTextBehindDetails)
{
    test::SmtpStub stub(true); // its certificate is not trusted: no CaFile set
    admin::TF_Bf w;
    fillTestMail(w, stub);
    // The box text is our sentence followed by the mail class's text for an untrusted certificate.
    ui::seam::expectMessage(QStringLiteral("邮件发送失败：") + admin::TEmail::untrustedText());
    QTest::mouseClick(child<QPushButton>(&w, "Button3"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([] { return !ui::seam::shown().isEmpty(); }, kv::test::PatienceMs));
    const ui::Shown shown = ui::seam::shown().last();
    EXPECT_EQ(shown.text, QStringLiteral("邮件发送失败：") + admin::TEmail::untrustedText());
    EXPECT_EQ(shown.caption, QStringLiteral("系统信息"));
    // The library's own error text goes into the box's details.
    EXPECT_FALSE(shown.detail.isEmpty());
    // The stub received no message.
    EXPECT_TRUE(stub.message.isEmpty());
}

TEST_F(BackupWindowTest, AnOlderPlainMailPasswordIsTriedAfterARefusalAndThenStoredEnciphered)
{
    test::SmtpStub stub(true);
    stub.acceptPassword = "888888";
    settings::write(settings::Mail_CaFile, test::certPath("smtp-stub.crt"));
    settings::write(settings::Mail_Host, QStringLiteral("127.0.0.1"));
    settings::write(settings::Mail_Port, int(stub.serverPort()));
    settings::write(settings::Mail_User, QStringLiteral("shop@example.com"));
    settings::write(settings::Mail_Pass, QStringLiteral("888888")); // as an older installation kept it
    admin::TF_Bf w;
    child<QCheckBox>(&w, "CheckBox3")->setChecked(true);
    child<QLineEdit>(&w, "AdvEdit2")->setText(dir.path());
    child<QLineEdit>(&w, "AdvEdit8")->setText("boss@example.com");
    // Saving the window unchanged keeps both readings of the stored password.
    ui::seam::expectMessage("邮件已经发送，请稍后查看邮箱！");
    QTest::mouseClick(child<QPushButton>(&w, "Button3"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([] { return !ui::seam::messages().isEmpty(); }, kv::test::PatienceMs));
    EXPECT_EQ(ui::seam::messages(), QStringList({"邮件已经发送，请稍后查看邮箱！"}));
    // Two logins take place: the stored value read as enciphered is refused, then the same value
    // read as plain text is accepted.
    EXPECT_EQ(stub.logins, 2);
    const QString stored = settings::read(settings::Mail_Pass);
    EXPECT_NE(stored, "888888");
    // After that success, the password is stored enciphered with the settings key.
    EXPECT_EQ(DecipherText(stored, settings::cipherKey()), "888888");

    // From now on the first reading is the right one.
    ui::seam::clear();
    // A second stub on a new port, so its login count starts at zero.
    test::SmtpStub again(true);
    again.acceptPassword = "888888";
    settings::write(settings::Mail_Port, int(again.serverPort()));
    ASSERT_EQ(backups().size(), 1);
    // The QPointer becomes null when the mail object is deleted. Sending the DeferredDelete events
    // inside the wait lets its deleteLater run there, so isNull marks the end of the send.
    QPointer<admin::TEmail> mail = admin::NewBackupMail(dir.filePath(backups()[0]), QStringLiteral("boss@example.com"));
    mail->start();
    EXPECT_TRUE(QTest::qWaitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return mail.isNull();
    }, kv::test::PatienceMs));
    EXPECT_FALSE(again.message.isEmpty());
    // Only one login this time: the first reading of the stored password is now the right one.
    EXPECT_EQ(again.logins, 1);
}

TEST_F(BackupWindowTest, TheExitBackupAddsTheExtensionOnlyWhenMissing)
{
    // The extension is added only when missing; an extension in any letter case counts as present,
    // so c.dat is not doubled.
    const struct {
        const char *typed;
        const char *written;
    } cases[] = {{"a", "a.Dat"}, {"b.Dat", "b.Dat"}, {"c.dat", "c.dat"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        admin::TF_AutoBf w;
        ui::seam::clear();
        // seam::file answers the next file dialog with this path.
        ui::seam::file(dir.filePath(QString::fromLatin1(c.typed)));
        ui::seam::expectMessage("备份完成！");
        QTest::mouseClick(child<QPushButton>(&w, "Button1"), Qt::LeftButton);
        EXPECT_EQ(ui::seam::messages(), QStringList({"备份完成！"}));
        EXPECT_TRUE(QFile::exists(dir.filePath(QString::fromLatin1(c.written))));
    }
    // Three files, one per case, none of them with a doubled extension.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);

    // The offer box starts ticked from the setting, and clicking it turns the setting off at once.
    settings::write(settings::F_Bf_OnExit, true);
    admin::TF_AutoBf w;
    auto *offer = child<QCheckBox>(&w, "CheckBox1");
    EXPECT_TRUE(offer->isChecked());
    QTest::mouseClick(offer, Qt::LeftButton);
    EXPECT_FALSE(settings::read(settings::F_Bf_OnExit));
    // Cancel writes nothing.
    ui::seam::clear();
    // An empty answer to the file dialog is a cancel, so no backup runs and no box appears.
    ui::seam::file(QString());
    QTest::mouseClick(child<QPushButton>(&w, "Button1"), Qt::LeftButton);
    EXPECT_TRUE(ui::seam::messages().isEmpty());
}

class RestoreWindowTest : public BackupWindowTest {
protected:
    void SetUp() override
    {
        BackupWindowTest::SetUp();
        // The probe holds 'backed up' in the backup and 'later' afterwards, so probe() shows
        // whether a restore took place.
        exec("create table restore_probe(v text)");
        exec("insert into restore_probe values ('backed up')");
        backup = dir.filePath("2024_3_5_9_7.Dat");
        admin::BackupDatabase(QSqlDatabase::database(QString::fromLatin1(data::SharedConnection)), backup);
        exec("update restore_probe set v = 'later'");
    }
    // Picks the file through SpeedButton1's file dialog and checks it reached the path field, then
    // starts the restore.
    void restore(const QString &file)
    {
        admin::TF_Restore w;
        ui::seam::file(file);
        QTest::mouseClick(child<QPushButton>(&w, "SpeedButton1"), Qt::LeftButton);
        EXPECT_EQ(child<QLineEdit>(&w, "AdvEdit1")->text(), file);
        QTest::mouseClick(child<QPushButton>(&w, "Button1"), Qt::LeftButton);
        EXPECT_NE(w.result(), -1);
    }
    QString probe() { return scalar("select v from restore_probe").toString(); }
    QString backup;
};

TEST_F(RestoreWindowTest, ADatFileIsRestoredAndLogged)
{
    ui::seam::expectMessage("恢复完成，请重新启动软件，以免造成数据丢失！");
    restore(backup);
    EXPECT_EQ(ui::seam::messages(), QStringList({"恢复完成，请重新启动软件，以免造成数据丢失！"}));
    EXPECT_EQ(probe(), "backed up");
    // The newest Sys_Log line names the action followed by the file path.
    EXPECT_EQ(scalar("select NR from Sys_Log order by id desc limit 1").toString(), "恢复数据库。" + backup);
}

TEST_F(RestoreWindowTest, AZipxIsUnpackedBesideItAndRestored)
{
    const QString packed = admin::ZipxPack(backup);
    QFile::remove(backup);
    ui::seam::expectMessage("恢复完成，请重新启动软件，以免造成数据丢失！");
    restore(packed);
    EXPECT_EQ(ui::seam::messages(), QStringList({"恢复完成，请重新启动软件，以免造成数据丢失！"}));
    // The .zipx is unpacked beside itself, under its name without the extension, and that unpacked
    // file is restored.
    EXPECT_TRUE(QFile::exists(backup));
    EXPECT_EQ(probe(), "backed up");
}

TEST_F(RestoreWindowTest, AnUpperCaseZipxIsHandedOnUnchangedAndRefused)
{
    const QString packed = admin::ZipxPack(backup);
    // Only a lower-case .zipx is unpacked; this one is handed to the restore tool as it is, and
    // the tool fails on it.
    const QString upper = dir.filePath("x.Dat.ZIPX");
    QFile::rename(packed, upper);
    // The operator reads our sentence; the restore tool's own English goes behind it.
    ui::seam::expectMessage("恢复数据库失败：不是有效的备份文件");
    restore(upper);
    // The error box's details carry the restore tool's own text.
    ASSERT_EQ(ui::seam::shown().size(), 2); // the file dialog, the message
    EXPECT_TRUE(ui::seam::shown()[1].detail.contains("pg_restore")) << ui::seam::shown()[1].detail.toStdString();
    // No unpacked file appears, and the probe keeps its later value.
    EXPECT_FALSE(QFile::exists(dir.filePath("x.Dat")));
    EXPECT_EQ(probe(), "later");
}

// A valid archive of another database (the cluster's own) is no backup of the shop.
TEST_F(RestoreWindowTest, AnArchiveOfAnotherDatabaseIsRefusedAndTheShopStays)
{
    const QString foreign = dir.filePath("postgres.Dat");
    {
        // Backing up the cluster's own database gives a valid archive that is not the shop's.
        QSqlDatabase other = QSqlDatabase::cloneDatabase(QSqlDatabase::database(QString::fromLatin1(data::SharedConnection)),
                                                         "other_db");
        other.setDatabaseName("postgres");
        ASSERT_TRUE(other.open());
        admin::BackupDatabase(other, foreign);
        other.close();
    }
    QSqlDatabase::removeDatabase("other_db");
    const int users = count("Users");
    ui::seam::expectMessage("恢复数据库失败：不是本系统的备份文件");
    restore(foreign);
    EXPECT_EQ(probe(), "later");
    EXPECT_EQ(count("Users"), users);
}

// A backup cut short is refused in our words; the tool's own text is behind the details.
TEST_F(RestoreWindowTest, ACutArchiveIsRefusedInChineseWithTheToolsTextBehind)
{
    QFile whole(backup);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    whole.close();
    const QString cut = dir.filePath("cut.Dat");
    QFile part(cut);
    ASSERT_TRUE(part.open(QIODevice::WriteOnly));
    // Half of the backup is kept, enough for it to be refused as not valid.
    part.write(bytes.left(bytes.size() / 2));
    part.close();
    ui::seam::expectMessage("恢复数据库失败：不是有效的备份文件");
    restore(cut);
    ASSERT_FALSE(ui::seam::shown().isEmpty());
    EXPECT_TRUE(ui::seam::shown().last().detail.contains("pg_restore")) << ui::seam::shown().last().detail.toStdString();
    EXPECT_EQ(probe(), "later");
}

} // namespace
