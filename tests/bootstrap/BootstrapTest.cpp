#include "admin/BackupService.h"
#include "Patience.h"
#include "admin/TF_Restore.h"
#include "members/MemberMoneyStore.h"
#include "pos/CheckoutStore.h"
#include "data/SavePattern.h"
#include "app/DatabaseStartup.h"
#include "app/TF_DataServer.h"
#include "app/TF_LinkData.h"
#include "app/TForm1.h"
#include "data/Connection.h"
#include "widgets/RunSave.h"
#include "data/Session.h"
#include "app/TF_SelectSQL.h"
#include "data/PrivateServer.h"
#include "data/SchemaUpgrade.h"
#include "data/TDM.h"
#include "server/Front.h"
#include "server/PgTools.h"
#include "util/AppPaths.h"
#include "util/Dialogs.h"
#include "util/IniFile.h"
#include "util/Process.h"
#include "util/Settings.h"
#include "util/SettingsWrite.h"
#include "util/StringCipher.h"
#include "app/MainTimers.h"
#include "EnvValue.h"
#include "NetNamespace.h"
#include "TestDb.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <functional>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTcpServer>
#include <QTemporaryDir>
#include <libpq-fe.h>
#include <QTest>
#include <QThread>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unistd.h>

using namespace kv;
using namespace kv::data;
using kv::app::TF_DataServer;
using kv::app::TF_SelectSQL;
using kv::test::EnvValue;

namespace {
int runServerTool(const QString &exe, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(exe, args);
    p.waitForFinished(kv::test::PatienceMs);
    return p.exitCode();
}

// A folder of the server's programs whose postgres is a stand-in script: the real
// programs beside it, and "postgres" running body (a shell script).
QString serverProgramsWith(const QString &dir, const QByteArray &body)
{
    QDir().mkpath(dir);
    ::chmod(QFile::encodeName(dir).constData(), 0755);
    const QString real = pg::binDir();
    for (const QString &name : QDir(real).entryList(QDir::Files))
        if (name != "postgres")
            QFile::link(real + '/' + name, dir + '/' + name);
    QFile f(dir + "/postgres");
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\n" + body);
    f.close();
    ::chmod(QFile::encodeName(f.fileName()).constData(), 0755);
    return dir;
}

// A server that takes longer than it used to be waited for (a loaded machine).
QString slowServerPrograms(const QString &dir, int delaySeconds)
{
    return serverProgramsWith(dir, "sleep " + QByteArray::number(delaySeconds) + "\nexec "
                                       + QFile::encodeName(pg::tool("postgres")) + " \"$@\"\n");
}

// A server that reports a failed start in its log and lives on a while.
QString failingServerPrograms(const QString &dir)
{
    return serverProgramsWith(dir, "echo \"2026-01-01 00:00:00.000 UTC [$$] LOG:  starting PostgreSQL 15 (stand-in)\" >&2\n"
                                   "echo \"2026-01-01 00:00:00.001 UTC [$$] FATAL:  could not map anonymous shared memory: "
                                   "Cannot allocate memory\" >&2\n"
                                   "sleep 8\n");
}

// A server that finds its TCP port taken on every address it is to listen on (a shared
// server's, since an unshared one has no TCP port), as postgres logs it.
QString portTakenServerPrograms(const QString &dir)
{
    return serverProgramsWith(dir, "echo \"2026-01-01 00:00:00.000 UTC [$$] LOG:  starting PostgreSQL 15 (stand-in)\" >&2\n"
                                   "echo \"2026-01-01 00:00:00.001 UTC [$$] LOG:  could not bind IPv4 address "
                                   "\\\"127.0.0.1\\\": Address already in use\" >&2\n"
                                   "echo \"2026-01-01 00:00:00.002 UTC [$$] FATAL:  could not create any TCP/IP sockets\" >&2\n"
                                   "sleep 8\n");
}

// The details of the first message shown: what the server or the driver said.
QString firstDetail()
{
    for (const ui::Shown &s : ui::seam::shown())
        if (s.kind == ui::Shown::Message)
            return s.detail;
    return {};
}

// The windows shown so far, by name, in order.
QStringList modalsShown()
{
    QStringList out;
    for (const ui::Shown &s : ui::seam::shown())
        if (s.kind == ui::Shown::Modal)
            out << s.text;
    return out;
}

const QByteArray MarkedTemplate = "create table Users (U_Name text);\n"
                                  "create table restored_marker (x integer);\ninsert into restored_marker values (42);\n";
} // namespace

// A program folder with its own private server installed (not running) and a small
// template that marks the databases restored from it.
class Bootstrap : public test::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ::chmod(QFile::encodeName(programDir()).constData(), 0755); // the server's account must reach it
        QDir().mkpath(programDir() + "/MSDE");
        m_server = programDir() + "/MSDE/VeskSQLServer";
        ASSERT_TRUE(QFile::copy(KV_SERVER_EXE, m_server));
        ASSERT_EQ(runServerTool(m_server, {"--install"}), 0);
        writeTemplate(MarkedTemplate);
    }
    void TearDown() override
    {
        delete m_dm;
        QSqlDatabase::database(QString::fromLatin1(SharedConnection), false).close();
        runServerTool(m_server, {"--stop"});
        UiTest::TearDown();
    }
    void writeTemplate(const QByteArray &sql)
    {
        QFile f(programDir() + "/Drassel_Car_Beauty");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(sql);
    }
    ConnectionSettings master()
    {
        QString server, password, port;
        TDM::GetPort(server, password, port);
        ConnectionSettings s;
        s.server = server;
        s.password = password;
        s.database = "postgres";
        return s;
    }
    int port()
    {
        QString server, password, port;
        TDM::GetPort(server, password, port);
        return port.toInt();
    }
    void startServer()
    {
        ASSERT_TRUE(QProcess::startDetached(m_server, {}));
        const bool started = test::waitUntil([&] {
            QSqlDatabase db = makeConnection("probe", master());
            const bool open = db.open();
            db.close();
            return open;
        });
        ASSERT_TRUE(started) << "server did not start";
    }
    // Lets the wait dialog run for real, quickly.
    static void runWaitDialog(int limitMs = TF_DataServer::WaitLimitMs)
    {
        ui::seam::modal([limitMs](QDialog *d) {
            auto *w = qobject_cast<TF_DataServer *>(d);
            if (!w) {
                ADD_FAILURE() << "the wait dialog was expected, not " << d->objectName().toStdString();
                return int(QDialog::Rejected);
            }
            w->setTickInterval(100);
            w->setWaitLimit(limitMs);
            return d->exec();
        });
    }
    bool create()
    {
        m_dm = new TDM;
        return app::DataModuleCreate(*m_dm, nullptr);
    }
    int databaseCount()
    {
        QSqlDatabase db = makeConnection("count", master());
        EXPECT_TRUE(db.open());
        TMyADOQuery q(db);
        q.setSql("select count(*) from pg_database where datname = :v0");
        q.setParams({QStringLiteral("Drassel_Car_Beauty")});
        q.Open();
        const int n = q.Fields(0).AsInteger();
        q.Close();
        db.close();
        return n;
    }

    QString m_server;
    TDM *m_dm = nullptr;
};

TEST_F(Bootstrap, InstallWritesPortFileAndEncipheredPassword)
{
    QString server, password, port;
    EXPECT_FALSE(TDM::GetPort(server, password, port)); // not the default instance
    EXPECT_GT(port.toInt(), 0);
    EXPECT_EQ(server, "127.0.0.1," + port);
    const QString stored = settings::read(settings::Server_S_Pass);
    EXPECT_TRUE(IsEnciphered(stored, settings::cipherKey()));
    EXPECT_GE(password.size(), 16);
    EXPECT_NE(stored, password);
}

TEST_F(Bootstrap, StoppedServerIsStartedByTheWaitDialogAndTheDatabaseRestored)
{
    ASSERT_FALSE(FindProcess(m_server));
    runWaitDialog();
    ASSERT_TRUE(create());
    EXPECT_TRUE(FindProcess(m_server));
    EXPECT_EQ(modalsShown(), QStringList{"F_DataServer"});
    EXPECT_TRUE(ui::seam::messages().isEmpty());
    QSqlDatabase db = sharedConnection();
    EXPECT_EQ(db.databaseName(), "Drassel_Car_Beauty");
    TMyADOQuery q(db);
    q.setSql("select x from restored_marker");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 42);
    q.Close();
    EXPECT_TRUE(m_dm->ConnectionString().contains("Initial Catalog=Drassel_Car_Beauty"));
    EXPECT_TRUE(m_dm->ConnectionString().contains("Data Source=127.0.0.1,"));

    // A second start finds the database and restores nothing.
    delete m_dm;
    m_dm = nullptr;
    writeTemplate("this would fail;");
    ASSERT_TRUE(create());
    EXPECT_EQ(modalsShown().size(), 1); // server running: no dialog
}

// With the server up and the shop database there, a start logs in once, straight into the
// shop database: the maintenance database is asked only when that login fails.
TEST_F(Bootstrap, AStartWithTheDatabaseInPlaceLogsInOnceIntoIt)
{
    startServer();
    ASSERT_TRUE(create()); // creates the shop database through the maintenance one
    delete m_dm;
    m_dm = nullptr;
    ConnectionSettings shop = master();
    shop.database = "Drassel_Car_Beauty";
    QSqlDatabase look = makeConnection("look", shop);
    ASSERT_TRUE(look.open());
    // Logins into the maintenance database so far; a backend's count is in once it ended.
    const auto logins = [&] {
        TMyADOQuery q(look);
        q.setSql("select coalesce(sessions, 0) from pg_stat_database where datname = 'postgres'");
        q.Open();
        return q.Fields(0).AsInteger();
    };
    const auto connected = [&] {
        TMyADOQuery q(look);
        q.setSql("select count(*) from pg_stat_activity where datname = 'postgres'");
        q.Open();
        return q.Fields(0).AsInteger();
    };
    // Once every login before it has ended, one known login of our own: when its count is
    // in, so are theirs.
    const auto countedAfterAKnownLogin = [&](int seen) {
        EXPECT_TRUE(kv::test::waitUntil([&] { return connected() == 0; }));
        {
            QSqlDatabase known = makeConnection("known login", master());
            EXPECT_TRUE(known.open());
            known.close();
        }
        QSqlDatabase::removeDatabase("known login");
        EXPECT_TRUE(kv::test::waitUntil([&] { return logins() > seen; }));
        return logins();
    };
    const int before = countedAfterAKnownLogin(logins());
    ASSERT_TRUE(create());
    EXPECT_EQ(sharedConnection().databaseName(), "Drassel_Car_Beauty");
    EXPECT_TRUE(ui::seam::messages().isEmpty());
    // The known login is the only one since.
    EXPECT_EQ(countedAfterAKnownLogin(before), before + 1);
    look.close();
}

TEST_F(Bootstrap, WaitDialogStartsTheServerAtOnce)
{
    TF_DataServer wait(master().server, master().password, data::PrivateServer::programPath());
    wait.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(wait.starts(), 1); // not a full tick at 0 % first
    QTRY_VERIFY_WITH_TIMEOUT(wait.result() == QDialog::Accepted, kv::test::PatienceMs);
}

TEST_F(Bootstrap, LeavingTheWaitDialogEndsTheStartWithoutAMessage)
{
    ui::seam::modal([](QDialog *d) {
        QTest::mouseClick(d->findChild<QPushButton *>("Button1"), Qt::LeftButton);
        return d->result();
    });
    EXPECT_FALSE(create());
    EXPECT_TRUE(ui::seam::messages().isEmpty());
    EXPECT_EQ(modalsShown(), QStringList{"F_DataServer"});
}

TEST_F(Bootstrap, MissingTemplateGivesTheErrorAndLeavesNoDatabase)
{
    startServer();
    QFile::remove(programDir() + "/Drassel_Car_Beauty");
    ui::seam::expectMessageContaining(QStringLiteral("连接数据库或创建数据库错误："));
    EXPECT_FALSE(create());
    ASSERT_EQ(ui::seam::messages().size(), 1);
    EXPECT_TRUE(ui::seam::messages()[0].startsWith(QStringLiteral("连接数据库或创建数据库错误："))) << ui::seam::messages()[0].toStdString();
    EXPECT_EQ(ui::seam::shown()[0].caption, QStringLiteral("系统信息"));
    EXPECT_EQ(databaseCount(), 0);
}

TEST_F(Bootstrap, TemplatesThatHoldNoShopAreRefusedAndLeaveNoDatabase)
{
    startServer();
    struct Case { const char *name; QByteArray sql; QString shown; };
    const Case cases[] = {
        {"failing", "create table a (x integer);\ninsert into a values ('not a number');\n", "not a number"},
        {"empty", "", "Users"},
        {"foreign", "create table a (x integer);\n", "Users"},
    };
    for (const Case &c : cases) {
        ui::seam::clear();
        writeTemplate(c.sql);
        ui::seam::expectMessageContaining(c.shown);
        EXPECT_FALSE(create()) << c.name;
        delete m_dm;
        m_dm = nullptr;
        ASSERT_EQ(ui::seam::messages().size(), 1) << c.name;
        EXPECT_TRUE(ui::seam::messages()[0].startsWith(QStringLiteral("连接数据库或创建数据库错误：")));
        EXPECT_TRUE(ui::seam::messages()[0].contains(c.shown)) << ui::seam::messages()[0].toStdString();
        EXPECT_EQ(databaseCount(), 0) << c.name;
    }
}

TEST_F(Bootstrap, PlainPasswordLeftByAnOlderInstallationIsAccepted)
{
    startServer();
    QString server, password, port;
    TDM::GetPort(server, password, port);
    settings::write(settings::Server_S_Pass, password); // as an older installation stored it
    EXPECT_TRUE(create());
    EXPECT_TRUE(sharedConnection().isOpen());
}

TEST_F(Bootstrap, APlainPasswordOfHexDigitsGetsInAndIsStoredEncipheredAtOnce)
{
    // "888888" has the cipher's form too (it deciphers to "qu"); an older installation
    // kept it as it stands.
    startServer();
    {
        QSqlDatabase db = makeConnection("alter", master());
        ASSERT_TRUE(db.open());
        TMyADOQuery q(db);
        q.execDirect("alter role sa password '888888'", false);
        db.close();
    }
    QSqlDatabase::removeDatabase("alter");
    ASSERT_FALSE(DecipherOrPlain("888888", settings::cipherKey()) == "888888");
    const struct {
        const char *name;
        bool running;
        QStringList modals;
    } cases[] = {
        {"server running", true, {}},
        {"server started by the wait dialog", false, {"F_DataServer"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ui::seam::clear();
        if (!c.running) {
            ASSERT_EQ(runServerTool(m_server, {"--stop"}), 0);
            runWaitDialog();
        }
        settings::write(settings::Server_S_Pass, QStringLiteral("888888"));
        EXPECT_TRUE(create());
        EXPECT_EQ(modalsShown(), c.modals);
        EXPECT_TRUE(ui::seam::messages().isEmpty()) << ui::seam::messages().join('|').toStdString();
        EXPECT_TRUE(sharedConnection().isOpen());
        EXPECT_TRUE(m_dm->ConnectionString().contains("Password=888888;")) << "Fernhop gets the password that works";
        const QString stored = settings::read(settings::Server_S_Pass);
        EXPECT_TRUE(IsEnciphered(stored, settings::cipherKey()));
        EXPECT_EQ(DecipherText(stored, settings::cipherKey()), "888888");
        delete m_dm;
        m_dm = nullptr;
        QSqlDatabase::database(QString::fromLatin1(SharedConnection), false).close();
    }
    // Stored enciphered, it stays as it is.
    const QString stored = settings::read(settings::Server_S_Pass);
    EXPECT_TRUE(create());
    EXPECT_EQ(settings::read(settings::Server_S_Pass), stored);
}

TEST_F(Bootstrap, BrokenPasswordSettingSaysWhyAndOffersTheServerDialog)
{
    startServer();
    const QString good = master().password;
    struct Case { const char *name; QByteArray file; };
    const Case cases[] = {
        {"empty", ""},
        {"random bytes", QByteArray("\x8f\x01\xfe\x7f[Server]\x00\xff", 12)},
        {"wrong S_Pass", "[Server]\r\nS_Pass=not-the-password\r\n"},
    };
    for (const Case &c : cases) {
        ui::seam::clear();
        {
            QFile f(paths::configFile("SysSetup.ini"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.file);
        }
        runWaitDialog();
        // The server dialog is offered; the operator types the right password.
        ui::seam::modal([good](QDialog *d) {
            auto *edit = d->findChild<QLineEdit *>("AdvEdit1");
            edit->setFocus();
            QTest::keyClicks(edit, good);
            QTest::keyClick(edit, Qt::Key_Return);
            EXPECT_TRUE(static_cast<TF_SelectSQL *>(d)->connecting());
            EXPECT_TRUE(QTest::qWaitFor([d] { return d->result() == QDialog::Accepted; }, kv::test::PatienceMs));
            return d->result();
        });
        ui::seam::expectMessage(QStringLiteral("数据库拒绝了登录。"));
        EXPECT_TRUE(create()) << c.name;
        delete m_dm;
        m_dm = nullptr;
        EXPECT_EQ(modalsShown(), (QStringList{"F_DataServer", "F_SelectSQL"})) << c.name;
        ASSERT_EQ(ui::seam::messages().size(), 1) << c.name;
        EXPECT_EQ(ui::seam::messages()[0], QStringLiteral("数据库拒绝了登录。")) << c.name;
        EXPECT_TRUE(firstDetail().contains("password")) << firstDetail().toStdString();
        // The dialog saved the password it connected with.
        EXPECT_EQ(DecipherOrPlain(settings::read(settings::Server_S_Pass), settings::cipherKey()), good);
    }
}

// A settings file the program will not read names itself and what to do, and the start
// ends there: no refused login, no server dialog asking for a password nobody was shown.
TEST_F(Bootstrap, ARefusedSettingsFileNamesItselfAndWhatToDo)
{
    startServer();
    const QString ini = paths::configFile("SysSetup.ini");
    const QString kept = programDir() + "/SysSetup.kept";
    ASSERT_TRUE(QFile::copy(ini, kept));
    const QString tail = QStringLiteral("，程序不能读取其中的数据库设置和密码。请把它换成本程序原来的设置文件"
                                        "（一个不超过 1 MB 的普通文件，不能是链接或文件夹），然后重新启动本程序。");
    struct Case {
        const char *name;
        std::function<void()> spoil;
        QString why;
    };
    const Case cases[] = {
        {"a link to the file", [&] { ASSERT_TRUE(QFile::remove(ini)); ASSERT_TRUE(QFile::link(kept, ini)); },
         QStringLiteral("不是普通文件")},
        {"a folder", [&] { ASSERT_TRUE(QFile::remove(ini)); ASSERT_TRUE(QDir().mkpath(ini)); }, QStringLiteral("不是普通文件")},
        {"a file over 1 MB", [&] {
             QFile f(ini);
             ASSERT_TRUE(f.open(QIODevice::Append));
             f.write(QByteArray(IniFile::MaxBytes, ';'));
         }, QStringLiteral("文件过大")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ui::seam::clear();
        c.spoil();
        const QString text = QStringLiteral("设置文件“%1”%2").arg(ini, c.why) + tail;
        ui::seam::expectMessage(text);
        EXPECT_FALSE(create());
        delete m_dm;
        m_dm = nullptr;
        EXPECT_TRUE(modalsShown().isEmpty()) << modalsShown().join(',').toStdString();
        EXPECT_EQ(ui::seam::messages(), QStringList{text});
        // Put back as it was, the start goes through.
        QFileInfo(ini).isDir() ? QDir(ini).removeRecursively() : QFile::remove(ini);
        ASSERT_TRUE(QFile::copy(kept, ini));
        ui::seam::clear();
        EXPECT_TRUE(create()) << ui::seam::messages().join('|').toStdString();
        delete m_dm;
        m_dm = nullptr;
        QSqlDatabase::database(QString::fromLatin1(SharedConnection), false).close();
    }
}

TEST_F(Bootstrap, PortTakenByAnotherProgramSaysSoAndOffersTheServerDialog)
{
    // Another program holds the port the server is to listen on.
    EnvValue bin("KV_PG_BINDIR", QFile::encodeName(portTakenServerPrograms(programDir() + "/taken")));
    runWaitDialog();
    ui::seam::modal([](QDialog *d) {
        QTest::mouseClick(d->findChild<QPushButton *>("Button1"), Qt::LeftButton);
        // The attempt runs beside the window, which stays live.
        EXPECT_TRUE(static_cast<TF_SelectSQL *>(d)->connecting());
        EXPECT_TRUE(QTest::qWaitFor([d] { return !static_cast<TF_SelectSQL *>(d)->connecting(); }, kv::test::PatienceMs));
        QTest::mouseClick(d->findChild<QPushButton *>("Button2"), Qt::LeftButton);
        return d->result();
    });
    ui::seam::expectMessage(QStringLiteral("数据服务的端口已被其他程序占用。"));
    // and the dialog's own attempt
    ui::seam::expectMessage(QStringLiteral("无法连接到数据库服务器，请检查数据服务是否已经启动。"));
    EXPECT_FALSE(create());
    EXPECT_EQ(modalsShown(), (QStringList{"F_DataServer", "F_SelectSQL"}));
    const QStringList shown = ui::seam::messages();
    ASSERT_GE(shown.size(), 1);
    // The sentence is ours; the server's English is behind the details.
    EXPECT_EQ(shown[0], QStringLiteral("数据服务的端口已被其他程序占用。"));
    EXPECT_TRUE(firstDetail().contains("Address already in use")) << firstDetail().toStdString();
    EXPECT_EQ(ui::seam::shown().last().caption, QStringLiteral("连接失败"));
}

TEST_F(Bootstrap, ServerDialogShowsTheServerAndPortOfThePrivateInstance)
{
    TF_SelectSQL d(false, "5999", nullptr);
    EXPECT_EQ(d.findChild<QComboBox *>("AdvComboBox3")->currentText(), "127.0.0.1");
    EXPECT_EQ(d.findChild<QLineEdit *>("AdvEdit2")->text(), "5999");
    EXPECT_EQ(d.server(), "127.0.0.1,5999");
    // Another desk's shared server is typed whole.
    ASSERT_TRUE(d.findChild<QComboBox *>("AdvComboBox3")->isEnabled());
    d.findChild<QComboBox *>("AdvComboBox3")->setCurrentText("127.0.0.1,6001");
    EXPECT_EQ(d.server(), "127.0.0.1,6001");
    TF_SelectSQL local(true, "", nullptr);
    EXPECT_TRUE(local.findChild<QLineEdit *>("AdvEdit2")->isHidden());
    EXPECT_EQ(local.server(), "(LOCAL)");
}

// The whole start of the desk program on its own private server and the shipped
// template: the wait dialog, the restore, the login, the shop settings.
class Desk : public Bootstrap {
protected:
    void SetUp() override
    {
        Bootstrap::SetUp();
        QFile::remove(programDir() + "/Drassel_Car_Beauty");
        ASSERT_TRUE(QFile::copy(KV_TEMPLATE_FILE, programDir() + "/Drassel_Car_Beauty"));
    }
    void TearDown() override
    {
        m_window.reset();
        ConnectionKeeper::setNotify(nullptr);
        Bootstrap::TearDown();
    }
    // Starts the program; the operator logs in as admin.
    void start()
    {
        runWaitDialog();
        logInAsAdmin();
    }
    // The program's login answered as admin, and its main window made.
    void logInAsAdmin()
    {
        ui::seam::modal([](QDialog *d) {
            EXPECT_EQ(d->objectName(), "F_Login") << ui::seam::messages().join('\n').toStdString();
            if (d->objectName() != "F_Login")
                return int(QDialog::Rejected);
            QTest::mouseClick(d->findChild<QPushButton *>("RzBmpButton1"), Qt::LeftButton);
            return d->result();
        });
        m_window = std::make_unique<app::TForm1>();
        m_window->exitProcess = [](int code) { throw test::ProcessEnded{code}; };
        m_window->FormCreate();
        ASSERT_TRUE(sharedConnection().isOpen());
        ASSERT_EQ(session().CurrentUser, "admin");
    }
    TDM &dm() { return *m_window->dataModule(); }
    bool saveLogLine(const QString &text)
    {
        return widgets::runSave([&](data::Tx &) { dm().InsertRz(text); });
    }
    int logLines(const QString &text)
    {
        TMyADOQuery q;
        q.setSql("select count(*) from Sys_Log where NR = :v0");
        q.setParams({text});
        q.Open();
        return q.Fields(0).AsInteger();
    }
    // Another desk asks for the operator's session lock: 1 when this desk holds it.
    int lockHeldElsewhere(const QString &name)
    {
        ConnectionSettings s = master();
        s.database = "Drassel_Car_Beauty";
        QSqlDatabase other = makeConnection("other_desk", s);
        EXPECT_TRUE(other.open());
        const int r = test::claimSessionLock(other, name);
        other.close();
        return r;
    }
    void stopServer() { ASSERT_EQ(runServerTool(m_server, {"--stop"}), 0); }

    std::unique_ptr<app::TForm1> m_window;
};

TEST_F(Desk, ServerStoppedBetweenTwoSavesCostsOneMessageAndTheNextSaveSucceeds)
{
    struct Case { const char *name; bool startedAgainByHand; };
    const Case cases[] = {{"restarted", true}, {"left stopped", false}};
    start();
    for (const Case &c : cases) {
        ui::seam::clear();
        ASSERT_TRUE(saveLogLine(QStringLiteral("before ") + c.name));
        stopServer();
        if (c.startedAgainByHand)
            startServer();
        ui::seam::expectMessage(QString::fromUtf8(ConnectionLostText));
        ASSERT_TRUE(saveLogLine(QStringLiteral("after ") + c.name)) << c.name << ui::seam::messages().join('\n').toStdString();
        EXPECT_EQ(ui::seam::messages(), QStringList{QString::fromUtf8(ConnectionLostText)}) << c.name;
        EXPECT_EQ(logLines(QStringLiteral("after ") + c.name), 1) << c.name;
        EXPECT_TRUE(FindProcess(m_server));
        // The session lock came back with the connection.
        EXPECT_EQ(lockHeldElsewhere("admin"), 1) << c.name;
    }
}

TEST_F(Desk, AnIdleDeskClaimsItsLockAgainSoonAfterTheServerRestarts)
{
    start();
    ui::seam::clear();
    stopServer();
    startServer();
    // Nobody touches the desk: its own watch finds the closed connection and opens it
    // again with the operator's lock, so the name can't be taken meanwhile elsewhere.
    EXPECT_TRUE(QTest::qWaitFor([&] { return lockHeldElsewhere("admin") == 1; }, kv::test::PatienceMs));
    EXPECT_TRUE(ui::seam::messages().isEmpty()) << ui::seam::messages().join('\n').toStdString();
    ASSERT_TRUE(saveLogLine("after the restart"));
    EXPECT_TRUE(ui::seam::messages().isEmpty());
}

TEST_F(Desk, ReadOnlySettingsFileIsReportedAndTheProgramGoesOn)
{
    struct Case { const char *name; std::function<void(const QString &)> spoil; };
    std::vector<Case> cases = {
        {"a folder", [](const QString &path) { QFile::remove(path); QDir().mkpath(path); }},
    };
    if (::geteuid() != 0) // the superuser writes read-only files anyway
        cases.push_back({"read-only", [](const QString &path) {
                             QFile f(path);
                             f.open(QIODevice::Append);
                             f.close();
                             QFile::setPermissions(path, QFileDevice::ReadOwner);
                         }});
    for (const Case &c : cases) {
        const QString path = paths::configFile("Sys_Setup.ini");
        c.spoil(path);
        ui::seam::clear();
        const QString warning = QStringLiteral("设置文件“Sys_Setup.ini”不能写入，这次的设置没有保存。请检查该文件是否只读。");
        ui::seam::expectMessage(warning);
        start();
        auto warnings = [] {
            int n = 0;
            for (const QString &m : ui::seam::messages())
                n += m.contains(QStringLiteral("不能写入"));
            return n;
        };
        EXPECT_EQ(warnings(), 1) << c.name << ui::seam::messages().join('\n').toStdString();
        EXPECT_TRUE(ui::seam::messages().last().contains(QStringLiteral("Sys_Setup.ini")));
        EXPECT_EQ(m_window->currentFrame()->objectName(), "F_Consumption1"); // the start went on
        // The daily reminder ticks its box as it opens: still the login's start-up, no
        // second box. What the operator then does in it warns again.
        m_window->show();
        ASSERT_TRUE(m_window->timers().Timer1->isActive()) << c.name;
        ui::seam::expectMessage(warning);
        ui::seam::modal([&](QDialog *d) {
            EXPECT_EQ(d->objectName(), "F_Everyday");
            EXPECT_EQ(warnings(), 1) << c.name;
            if (auto *box = d->findChild<QCheckBox *>("CheckBox2"))
                box->click();
            EXPECT_EQ(warnings(), 2) << c.name;
            return int(QDialog::Rejected);
        });
        m_window->timers().Timer1Timer();
        EXPECT_EQ(ui::seam::pending(), 0);
        // And so does every later save.
        ui::seam::expectMessage(warning);
        EXPECT_FALSE(settings::writeOrWarn(m_window.get(), [] { settings::write(settings::printAfter(6), true); }));
        EXPECT_EQ(warnings(), 3) << c.name;
        m_window.reset();
        QSqlDatabase::database(QString::fromLatin1(SharedConnection), false).close();
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QDir(path).removeRecursively();
        QFile::remove(path);
    }
}

TEST_F(Desk, LinkWindowStartsTheStoppedServerAndConnects)
{
    start();
    stopServer();
    ui::seam::clear();
    app::TF_LinkData link(&dm());
    ui::seam::expectMessage(QStringLiteral("连接数据库成功！"));
    QTest::mouseClick(link.findChild<QPushButton *>("Button1"), Qt::LeftButton);
    EXPECT_EQ(ui::seam::messages(), QStringList{QStringLiteral("连接数据库成功！")});
    EXPECT_TRUE(FindProcess(m_server));
    ASSERT_TRUE(saveLogLine("linked"));
    EXPECT_EQ(logLines("linked"), 1);
    EXPECT_EQ(ui::seam::messages().size(), 1);
    EXPECT_EQ(lockHeldElsewhere("admin"), 1);
}

TEST_F(Desk, LinkWindowSaysWhyTheServerWouldNotStart)
{
    start();
    stopServer();
    // Another program took the port meanwhile.
    EnvValue bin("KV_PG_BINDIR", QFile::encodeName(portTakenServerPrograms(programDir() + "/taken")));
    ui::seam::clear();
    app::TF_LinkData link(&dm());
    ui::seam::expectMessage(QStringLiteral("连接数据库失败：数据服务的端口已被其他程序占用。"));
    QTest::mouseClick(link.findChild<QPushButton *>("Button1"), Qt::LeftButton);
    ASSERT_EQ(ui::seam::messages().size(), 1);
    EXPECT_EQ(ui::seam::messages()[0], QStringLiteral("连接数据库失败：数据服务的端口已被其他程序占用。"));
    EXPECT_TRUE(firstDetail().contains("Address already in use")) << firstDetail().toStdString();
}

namespace {
// Whether another account ("nobody") could open the file for reading; false unless we
// run as root, which alone can try.
bool otherAccountReads(const QString &path)
{
    const passwd *nobody = ::getpwnam("nobody");
    if (::getuid() != 0 || !nobody)
        return false;
    const QByteArray p = QFile::encodeName(path);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
            ::_exit(2);
        const int fd = ::open(p.constData(), O_RDONLY);
        ::_exit(fd >= 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// A program that holds the port while our server is down, and asks whoever connects for
// the password in clear text, as any PostgreSQL server may. Answers what it was sent.
QByteArray squatForPassword(int port, int waitMs)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(quint16(port));
    QByteArray got;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::listen(fd, 4) == 0) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, waitMs) == 1) {
            const int c = ::accept(fd, nullptr, nullptr);
            char buf[4096];
            ssize_t n = ::recv(c, buf, sizeof buf, 0); // startup packet (or an SSL request)
            if (n == 8) {
                (void)!::send(c, "N", 1, 0); // no SSL here
                n = ::recv(c, buf, sizeof buf, 0);
            }
            const char ask[] = {'R', 0, 0, 0, 8, 0, 0, 0, 3}; // AuthenticationCleartextPassword
            (void)!::send(c, ask, sizeof ask, 0);
            pollfd q{c, POLLIN, 0};
            if (::poll(&q, 1, 3000) == 1 && (n = ::recv(c, buf, sizeof buf, 0)) > 0)
                got = QByteArray(buf, int(n));
            ::close(c);
        }
    }
    ::close(fd);
    return got;
}
} // namespace

// An installed cluster is never removed: with its port file lost, --install writes the
// port again and the shop's databases are still there.
TEST_F(Bootstrap, InstallKeepsAClusterWhosePortFileIsLost)
{
    startServer();
    {
        QSqlDatabase db = makeConnection("mark", master());
        ASSERT_TRUE(db.open());
        execScript(db, "create database kept_marker");
        db.close();
    }
    runServerTool(m_server, {"--stop"});
    ASSERT_TRUE(QFile::remove(programDir() + "/MSDE/VeskSQLServer.ini"));
    ASSERT_EQ(runServerTool(m_server, {"--install"}), 0);
    EXPECT_GT(port(), 0);
    startServer();
    QSqlDatabase db = makeConnection("mark", master());
    ASSERT_TRUE(db.open());
    TMyADOQuery q(db);
    q.setSql("select count(*) from pg_database where datname = 'kept_marker'");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 1);
    q.Close();
    db.close();
}

// The settings files are their owner's alone: at install and after every save, also when
// an older one was readable by all.
TEST_F(Bootstrap, SettingsFilesAreReadableByTheirOwnerOnly)
{
    const QString sys = paths::configFile("SysSetup.ini");
    EXPECT_EQ(modeOf(sys), 0600);
    EXPECT_FALSE(otherAccountReads(sys));
    ::chmod(QFile::encodeName(sys).constData(), 0644);
    settings::write(settings::Tel_Tel, "13800000000");
    EXPECT_EQ(modeOf(sys), 0600);
    const QString desk = paths::configFile("Sys_Setup.ini");
    settings::write(settings::SMS_Net, "gateway");
    EXPECT_EQ(modeOf(desk), 0600);
    EXPECT_FALSE(otherAccountReads(desk));
    ::chmod(QFile::encodeName(desk).constData(), 0644);
    ASSERT_EQ(runServerTool(m_server, {"--install"}), 0); // the instance is there: it only tidies
    EXPECT_EQ(modeOf(desk), 0600);
}

// The shop logs in as sa, which owns its database and may create databases and end
// connections, but is no superuser: no commands of the server's account through it.
TEST_F(Bootstrap, ShopLoginIsNoSuperuser)
{
    startServer();
    QSqlDatabase db = makeConnection("sa", master());
    ASSERT_TRUE(db.open());
    TMyADOQuery q(db);
    q.setSql("select rolsuper::int, rolcreatedb::int, pg_has_role('sa', 'pg_signal_backend', 'member')::int "
             "from pg_roles where rolname = current_user");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 0);
    EXPECT_EQ(q.Fields(1).AsInteger(), 1);
    EXPECT_EQ(q.Fields(2).AsInteger(), 1);
    q.Close();
    QFile::remove("/tmp/kv-sa-ran-a-program");
    try {
        execScript(db, "copy (select 1) to program 'touch /tmp/kv-sa-ran-a-program'");
        ADD_FAILURE() << "sa ran a program";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains("permission denied") || e.message().contains("superuser")) << e.message().toStdString();
    }
    EXPECT_FALSE(QFile::exists("/tmp/kv-sa-ran-a-program"));
    db.close();
}

// While the server is down, a program holding its port gets no password: the program
// connects to its private server only through the server's own socket folder.
TEST_F(Bootstrap, AProgramHoldingThePortGetsNoPassword)
{
    QByteArray sent;
    std::thread squatter([&] { sent = squatForPassword(port(), 4000); });
    ConnectionSettings s = master();
    const ProbeResult r = probeConnection(s);
    squatter.join();
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(sent.startsWith('p')) << "the password went to the squatter";
    EXPECT_FALSE(sent.contains(s.password.toUtf8()));
    EXPECT_TRUE(s.host().endsWith("/Socket")) << s.host().toStdString();
}

// Backup (pg_dump) and restore (pg_restore) of the shop's real database, its upgrade and
// its procedures all work as sa; the restore ends the other connections first.
TEST_F(Bootstrap, BackupRestoreUpgradeAndProceduresWorkAsTheShopLogin)
{
    QFile::remove(programDir() + "/Drassel_Car_Beauty");
    ASSERT_TRUE(QFile::copy(KV_TEMPLATE_FILE, programDir() + "/Drassel_Car_Beauty"));
    startServer();
    ASSERT_TRUE(create());
    {
        TF_Proc proc(sharedConnection());
        const UpgradeResult r = runUpgradeLoop(proc);
        setCurrentProc(nullptr);
        EXPECT_TRUE(r.failed.isEmpty()) << r.errors.join("\n").toStdString();
    }
    execScript(sharedConnection(), "insert into Member (Member_ID, Member_Name) values ('0000001', '张三')");
    execScript(sharedConnection(),
               "select * from p_Insert_Member_Account('0000001', '2024-03-01 10:00', '', '', 500, 500, 0, '1', '', 500, "
               "0, 500, 0, 0, 0, 'admin', '', '', 0, '', 1, 0, '', '', '', '', '', 0, '', 500)");

    const ConnectionSettings shop = ConnectionSettings::parse(m_dm->ConnectionString());
    const QString file = programDir() + "/2024_3_5_9_7.Dat";
    pg::PassFile pass(shop.host(), shop.port(), shop.user, shop.password);
    qputenv("PGPASSFILE", QFile::encodeName(pass.path()));
    const pg::Account me{::getuid(), ::getgid(), QString()};
    const QStringList login{"-h", shop.host(), "-p", QString::number(shop.port()), "-U", shop.user, "-w"};
    EXPECT_EQ(pg::run(pg::tool("pg_dump"), login + QStringList{"-Fc", "-f", file, shop.database}, me,
                      programDir() + "/dump.log"), 0);

    // Restore over the database while the shared connection (another sa session) is open.
    QSqlDatabase admin = makeConnection("restore", master());
    ASSERT_TRUE(admin.open());
    execScript(admin, "drop database \"Drassel_Car_Beauty\" with (force)");
    execScript(admin, "create database \"Drassel_Car_Beauty\" template template0 encoding 'UTF8' "
                      "lc_collate 'C.UTF-8' lc_ctype 'C.UTF-8'");
    EXPECT_EQ(pg::run(pg::tool("pg_restore"), login + QStringList{"--exit-on-error", "-d", shop.database, file}, me,
                      programDir() + "/restore.log"), 0);
    admin.close();
    qunsetenv("PGPASSFILE");
    QFile log(programDir() + "/restore.log");
    log.open(QIODevice::ReadOnly);
    EXPECT_TRUE(log.readAll().trimmed().isEmpty());

    QSqlDatabase back = makeConnection("back", shop);
    ASSERT_TRUE(back.open());
    TMyADOQuery q(back);
    q.setSql("select trim_scale(Member_Money)::text, (select count(*) from Data_ver) from Member");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), "500");
    EXPECT_EQ(q.Fields(1).AsInteger(), LastUpgradeStep);
    q.Close();
    back.close();
}

namespace {
// Another account's listener on a port: it asks whoever connects for the password in
// clear text, as any PostgreSQL server may, and records everything it receives. It
// listens from its construction on, so no connection can come before it.
class PortRecorder {
public:
    PortRecorder()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::listen(m_fd, 8) == 0
            && ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
            m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~PortRecorder()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    int port() const { return m_port; }
    QByteArray received()
    {
        std::lock_guard<std::mutex> g(m_mutex);
        return m_received;
    }

private:
    void serve()
    {
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 50) != 1)
                continue;
            const int c = ::accept(m_fd, nullptr, nullptr);
            if (c < 0)
                continue;
            char buf[4096];
            bool asked = false;
            for (int rounds = 0; rounds < 40 && !m_stop; ++rounds) {
                pollfd q{c, POLLIN, 0};
                if (::poll(&q, 1, 50) != 1)
                    continue;
                const ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0)
                    break;
                {
                    std::lock_guard<std::mutex> g(m_mutex);
                    m_received.append(buf, int(n));
                }
                if (n == 8 && !asked) {
                    (void)!::send(c, "N", 1, 0); // no SSL here
                } else if (!asked) {
                    const char ask[] = {'R', 0, 0, 0, 8, 0, 0, 0, 3}; // AuthenticationCleartextPassword
                    (void)!::send(c, ask, sizeof ask, 0);
                    asked = true;
                }
            }
            ::close(c);
        }
    }
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    QByteArray m_received;
    std::thread m_thread;
};
} // namespace

// With the port file lost, the folder's cluster gives its port back and the password
// goes to it alone: whatever listens on the default port hears nothing.
TEST_F(Bootstrap, LostPortFileIsReadBackFromTheClusterAndTheDefaultPortHearsNothing)
{
    struct Case { const char *name; bool clusterRecordsPort; };
    const Case cases[] = {{"recorded by the cluster", true}, {"an older cluster that records none", false}};
    const QString portFile = programDir() + "/MSDE/VeskSQLServer.ini";
    const QString data = QFileInfo(programDir() + "/MSDE/Data").canonicalFilePath();
    for (const Case &c : cases) {
        ui::seam::clear();
        delete m_dm;
        m_dm = nullptr;
        QSqlDatabase::database(QString::fromLatin1(SharedConnection), false).close();
        ASSERT_EQ(runServerTool(m_server, {"--stop"}), 0);
        const int before = port();
        ASSERT_TRUE(QFile::remove(portFile));
        if (!c.clusterRecordsPort)
            QFile::remove(data + "/postgresql.auto.conf");
        QByteArray sent;
        bool created = false;
        {
            PortRecorder defaultServer;
            ASSERT_GT(defaultServer.port(), 0);
            EnvValue pgport("PGPORT", QByteArray::number(defaultServer.port()));
            runWaitDialog();
            created = create();
            sent = defaultServer.received();
        }
        EXPECT_TRUE(created) << c.name << ui::seam::messages().join('\n').toStdString();
        EXPECT_TRUE(sent.isEmpty()) << c.name << ": the default port was sent " << sent.toStdString();
        EXPECT_FALSE(sent.contains(master().password.toUtf8())) << c.name;
        EXPECT_TRUE(QFile::exists(portFile)) << c.name;
        if (c.clusterRecordsPort) {
            EXPECT_EQ(port(), before) << c.name;
        }
        EXPECT_EQ(pg::clusterPort(data), port()) << c.name; // found again next time
        EXPECT_EQ(sharedConnection().databaseName(), "Drassel_Car_Beauty") << c.name;
    }
}

// The wait does not sit out its bound for a server whose log says it will not start.
TEST_F(Bootstrap, WaitGivesUpAtOnceWhenTheServerReportsAFailedStart)
{
    EnvValue bin("KV_PG_BINDIR", QFile::encodeName(failingServerPrograms(programDir() + "/failing")));
    // A bound no test outlives: the wait can only end through what the log says.
    runWaitDialog(24 * 60 * 60 * 1000);
    ui::seam::modal([](QDialog *d) {
        QTest::mouseClick(d->findChild<QPushButton *>("Button2"), Qt::LeftButton);
        return d->result();
    });
    ui::seam::expectMessage(QStringLiteral("数据服务没有启动。"));
    EXPECT_FALSE(create());
    EXPECT_EQ(modalsShown(), (QStringList{"F_DataServer", "F_SelectSQL"}));
    ASSERT_GE(ui::seam::messages().size(), 1);
    EXPECT_EQ(ui::seam::messages()[0], QStringLiteral("数据服务没有启动。"));
    EXPECT_EQ(firstDetail(),
              QStringLiteral("could not map anonymous shared memory: Cannot allocate memory"));
}

// The server takes longer to start than the reconnect used to wait: the reconnect waits
// while it lives, and the save goes through.
TEST_F(Desk, ServerThatStartsSlowlyIsWaitedForAndTheNextSaveSucceeds)
{
    start();
    ASSERT_TRUE(saveLogLine("before the slow start"));
    stopServer();
    ui::seam::clear();
    ui::seam::expectMessage(QString::fromUtf8(ConnectionLostText));
    bool saved = false;
    {
        EnvValue bin("KV_PG_BINDIR", QFile::encodeName(slowServerPrograms(programDir() + "/slow", 16)));
        saved = saveLogLine("after the slow start");
    }
    EXPECT_TRUE(saved) << ui::seam::messages().join('\n').toStdString();
    EXPECT_EQ(ui::seam::messages(), QStringList{QString::fromUtf8(ConnectionLostText)});
    EXPECT_EQ(logLines("after the slow start"), 1);
    EXPECT_EQ(lockHeldElsewhere("admin"), 1);
}

// A fresh program folder: the server's program is there, no instance yet, and nothing
// answers on the machine's default port.
class FirstStart : public test::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ::chmod(QFile::encodeName(programDir()).constData(), 0755);
        QDir().mkpath(programDir() + "/MSDE");
        m_server = programDir() + "/MSDE/VeskSQLServer";
        ASSERT_TRUE(QFile::copy(KV_SERVER_EXE, m_server));
        QFile f(programDir() + "/Drassel_Car_Beauty");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(MarkedTemplate);
        m_pgport = std::make_unique<EnvValue>("PGPORT", QByteArray::number(pg::freePort()));
    }
    void TearDown() override
    {
        delete m_dm;
        QSqlDatabase::database(QString::fromLatin1(SharedConnection), false).close();
        m_mount.reset();
        runServerTool(m_server, {"--stop"});
        m_pgport.reset();
        UiTest::TearDown();
    }
    bool create()
    {
        m_dm = new TDM;
        return app::DataModuleCreate(*m_dm, nullptr);
    }
    // A small file system over a folder, holding a copy of the server's program with 2 MB
    // to spare (a build with debug information makes the program a few MB); read-only when
    // asked. Taken away again with the object.
    class SmallDisk {
    public:
        SmallDisk(const QString &dir, const QString &program, bool readOnly) : m_dir(QFile::encodeName(dir))
        {
            const qint64 room = QFileInfo(QStringLiteral(KV_SERVER_EXE)).size() + 2 * 1024 * 1024;
            const QByteArray options = "size=" + QByteArray::number(room) + ",mode=0755";
            if (::mount("tmpfs", m_dir.constData(), "tmpfs", 0, options.constData()) != 0)
                return;
            m_mounted = true;
            QFile::copy(KV_SERVER_EXE, program);
            ::chmod(QFile::encodeName(program).constData(), 0755);
            if (readOnly)
                ::mount(nullptr, m_dir.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr);
        }
        ~SmallDisk()
        {
            if (m_mounted)
                ::umount2(m_dir.constData(), MNT_DETACH);
        }
        bool mounted() const { return m_mounted; }

    private:
        QByteArray m_dir;
        bool m_mounted = false;
    };

    QString m_server;
    TDM *m_dm = nullptr;
    std::unique_ptr<EnvValue> m_pgport;
    std::unique_ptr<SmallDisk> m_mount;
};

TEST_F(FirstStart, FreshProgramFolderInstallsItsServerAndCreatesTheDatabase)
{
    struct Case { const char *name; bool portFileLeft; };
    const Case cases[] = {{"fresh", false}, {"a port file left without a cluster", true}};
    for (const Case &c : cases) {
        ui::seam::clear();
        if (c.portFileLeft) {
            // The first case's instance is gone; only its port file stays.
            delete m_dm;
            m_dm = nullptr;
            QSqlDatabase::database(QString::fromLatin1(SharedConnection), false).close();
            ASSERT_EQ(runServerTool(m_server, {"--stop"}), 0);
            ASSERT_TRUE(QDir(programDir() + "/MSDE/Data").removeRecursively());
            ASSERT_TRUE(QFile::exists(programDir() + "/MSDE/VeskSQLServer.ini"));
        } else {
            ASSERT_FALSE(QFile::exists(programDir() + "/MSDE/VeskSQLServer.ini"));
        }
        QString labelWhileInstalling;
        ui::seam::modal([&](QDialog *d) {
            auto *w = qobject_cast<TF_DataServer *>(d);
            if (!w) {
                ADD_FAILURE() << "the wait dialog was expected, not " << d->objectName().toStdString();
                return int(QDialog::Rejected);
            }
            w->setTickInterval(100);
            QTimer::singleShot(0, d, [&, d] { labelWhileInstalling = d->findChild<QLabel *>("Label1")->text(); });
            return d->exec();
        });
        ASSERT_TRUE(create()) << c.name << ui::seam::messages().join('\n').toStdString();
        EXPECT_EQ(modalsShown(), QStringList{"F_DataServer"}) << c.name;
        EXPECT_EQ(labelWhileInstalling, QStringLiteral("正在安装数据服务，请稍等....")) << c.name;
        EXPECT_TRUE(ui::seam::messages().isEmpty()) << c.name;
        QString server, password, port;
        EXPECT_FALSE(TDM::GetPort(server, password, port)) << c.name;
        EXPECT_GT(port.toInt(), 0) << c.name;
        EXPECT_TRUE(IsEnciphered(settings::read(settings::Server_S_Pass), settings::cipherKey())) << c.name;
        TMyADOQuery q(sharedConnection());
        q.setSql("select x from restored_marker");
        q.Open();
        EXPECT_EQ(q.Fields(0).AsInteger(), 42) << c.name;
        q.Close();
        EXPECT_TRUE(m_dm->ConnectionString().contains("Data Source=127.0.0.1," + port)) << c.name;
    }
}

TEST_F(FirstStart, InstallThatCannotBeDoneSaysWhatIsMissingAndOffersTheServerDialog)
{
    struct Case {
        const char *name;
        std::function<void()> spoil;
        QString text;
        QString inDetail;
    };
    const QString noPrograms = programDir() + "/no-server-programs";
    const Case cases[] = {
        {"no server programs", [&] { QDir().mkpath(noPrograms); qputenv("KV_PG_BINDIR", QFile::encodeName(noPrograms)); },
         QStringLiteral("安装数据服务失败：本机没有安装数据库服务器程序。请先安装 PostgreSQL 15 服务器程序"
                       "（软件包 postgresql-15：以管理员身份运行 apt-get install postgresql-15，"
                       "或运行本程序源代码中的 scripts/setup.sh），然后重新启动本程序。"), noPrograms + "/initdb"},
        {"a port file that cannot be written", [&] { QDir().mkpath(programDir() + "/MSDE/VeskSQLServer.ini"); },
         QStringLiteral("安装数据服务失败：不能写入“%1”。").arg(programDir() + "/MSDE/VeskSQLServer.ini"), "cannot write"},
        {"a small disk", [&] { m_mount = std::make_unique<SmallDisk>(programDir() + "/MSDE", m_server, false); },
         QStringLiteral("安装数据服务失败：磁盘空间不足，数据服务至少需要 64 MB 可用空间。"), "not enough free disk space"},
        {"a read-only folder", [&] { m_mount = std::make_unique<SmallDisk>(programDir() + "/MSDE", m_server, true); },
         QStringLiteral("安装数据服务失败：不能写入“%1”。").arg(programDir() + "/MSDE"), "cannot write"},
    };
    for (const Case &c : cases) {
        ui::seam::clear();
        c.spoil();
        if (m_mount && !m_mount->mounted())
            GTEST_SKIP() << "this machine lets no test mount a file system (" << c.name << ")";
        ui::seam::modal([&](QDialog *d) {
            auto *w = qobject_cast<TF_DataServer *>(d);
            if (!w) {
                ADD_FAILURE() << c.name << ": the wait dialog was expected, not " << d->objectName().toStdString();
                return int(QDialog::Rejected);
            }
            w->setTickInterval(100);
            return d->exec();
        });
        // The server dialog follows; its own failure reads as ours too.
        QString failedText, failedDetail;
        ui::seam::modal([&](QDialog *d) {
            if (!qobject_cast<TF_SelectSQL *>(d))
                return int(QDialog::Rejected);
            EXPECT_TRUE(d->findChild<QLineEdit *>("AdvEdit2")->isHidden()) << c.name;
            QTest::mouseClick(d->findChild<QPushButton *>("Button1"), Qt::LeftButton);
            EXPECT_TRUE(QTest::qWaitFor([d] { return !static_cast<TF_SelectSQL *>(d)->connecting(); }, kv::test::PatienceMs));
            if (!ui::seam::shown().isEmpty()) {
                failedText = ui::seam::shown().last().text;
                failedDetail = ui::seam::shown().last().detail;
                EXPECT_EQ(ui::seam::shown().last().caption, QStringLiteral("连接失败")) << c.name;
            }
            QTest::mouseClick(d->findChild<QPushButton *>("Button2"), Qt::LeftButton);
            return d->result();
        });
        ui::seam::expectMessage(c.text);
        ui::seam::expectMessage(QStringLiteral("无法连接到数据库服务器，请检查数据服务是否已经启动。"));
        EXPECT_FALSE(create()) << c.name;
        delete m_dm;
        m_dm = nullptr;
        qunsetenv("KV_PG_BINDIR");
        EXPECT_EQ(modalsShown(), (QStringList{"F_DataServer", "F_SelectSQL"})) << c.name;
        ASSERT_GE(ui::seam::shown().size(), 2) << c.name;
        const ui::Shown &install = ui::seam::shown()[1]; // after the wait dialog
        EXPECT_EQ(install.text, c.text) << c.name;
        EXPECT_TRUE(install.detail.contains(c.inDetail)) << c.name << " " << install.detail.toStdString();
        EXPECT_EQ(install.caption, QStringLiteral("系统信息")) << c.name;
        EXPECT_EQ(failedText, QStringLiteral("无法连接到数据库服务器，请检查数据服务是否已经启动。")) << c.name;
        EXPECT_TRUE(failedDetail.contains("Connection refused")) << c.name << " " << failedDetail.toStdString();
        EXPECT_FALSE(QFile::exists(programDir() + "/MSDE/Data")) << c.name;
        m_mount.reset();
        QDir(programDir() + "/MSDE/VeskSQLServer.ini").removeRecursively();
    }
}

// Leaving the wait dialog while it installs ends the start, but never cuts the install
// off halfway: the next start finds a whole instance and only starts it.
TEST_F(FirstStart, LeavingTheWaitDialogDuringTheInstallLeavesAWholeInstance)
{
    ui::seam::modal([](QDialog *d) {
        auto *w = qobject_cast<TF_DataServer *>(d);
        if (!w)
            return int(QDialog::Rejected);
        QTimer::singleShot(0, d, [d] { QTest::mouseClick(d->findChild<QPushButton *>("Button1"), Qt::LeftButton); });
        return d->exec();
    });
    EXPECT_FALSE(create());
    delete m_dm;
    m_dm = nullptr;
    EXPECT_TRUE(ui::seam::messages().isEmpty());
    ASSERT_TRUE(QFile::exists(programDir() + "/MSDE/Data/PG_VERSION"));
    EXPECT_FALSE(QFile::exists(programDir() + "/MSDE/Data.new"));
    QString server, password, installedPort;
    ASSERT_FALSE(TDM::GetPort(server, password, installedPort));
    ui::seam::clear();
    ui::seam::modal([](QDialog *d) {
        auto *w = qobject_cast<TF_DataServer *>(d);
        if (!w)
            return int(QDialog::Rejected);
        w->setTickInterval(100);
        return d->exec();
    });
    ASSERT_TRUE(create()) << ui::seam::messages().join('\n').toStdString();
    EXPECT_EQ(modalsShown(), QStringList{"F_DataServer"});
    QString port;
    TDM::GetPort(server, password, port);
    EXPECT_EQ(port, installedPort); // started, not installed again
    TMyADOQuery q(sharedConnection());
    q.setSql("select x from restored_marker");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 42);
    q.Close();
}

namespace {
// Whether anything answers on the TCP port of this machine's loopback address.
bool answersOnTcp(int port)
{
    const QByteArray p = QByteArray::number(port);
    const char *keys[] = {"host", "port", "dbname", "connect_timeout", nullptr};
    const char *vals[] = {"127.0.0.1", p.constData(), "postgres", "2", nullptr};
    return PQpingParams(keys, vals, 0) != PQPING_NO_RESPONSE;
}

// A connection to the shared server from this machine's loopback address as another desk
// would make it; "" when it got in, else the client library's text.
QString tcpLogin(int port, const QString &password, const QByteArray &sslmode, const QString &rootCert = {},
                 const QByteArray &user = pg::DeskRole, const QByteArray &database = "Drassel_Car_Beauty")
{
    const QByteArray p = QByteArray::number(port), pw = password.toUtf8(), root = QFile::encodeName(rootCert);
    const char *keys[] = {"host", "port", "dbname", "user", "password", "sslmode", "sslrootcert", "connect_timeout", nullptr};
    const char *vals[] = {"127.0.0.1", p.constData(), database.constData(), user.constData(), pw.constData(), sslmode.constData(),
                          root.isEmpty() ? nullptr : root.constData(), "5", nullptr};
    PGconn *c = PQconnectdbParams(keys, vals, 0);
    const QString error = PQstatus(c) == CONNECTION_OK ? QString() : QString::fromUtf8(PQerrorMessage(c));
    PQfinish(c);
    return error;
}

// The launcher run with its standard input; its exit code, its output in *output.
int runWithInput(const QString &exe, const QStringList &args, const QByteArray &input, QString *output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(output ? QProcess::MergedChannels : QProcess::ForwardedChannels);
    p.start(exe, args);
    p.waitForStarted();
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(kv::test::PatienceMs);
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return p.exitCode();
}

// The shop's desks in the tests sit on this machine: they share over loopback.
const QStringList ShareHere{"--share", "--subnet", "127.0.0.1/32"};

// "选择服务器" of another desk: the shared server and the desk password typed and saved; the
// dialog's result once it has connected.
int chooseSharedServer(QDialog *d, const QString &remote, const QString &password)
{
    d->findChild<QComboBox *>("AdvComboBox3")->setCurrentText(remote);
    d->findChild<QLineEdit *>("AdvEdit1")->setText(password);
    QTest::mouseClick(d->findChild<QPushButton *>("Button1"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return d->result() == QDialog::Accepted; }, kv::test::PatienceMs))
        << ui::seam::messages().join('\n').toStdString();
    return d->result();
}
} // namespace

// Only the folder's own cluster is reached through its socket; any other address with a
// port is another desk's server, reached inside TLS with the holding desk's certificate.
TEST_F(Bootstrap, AddressesOfOtherServersAreRemoteAndNeedTheSharedCertificate)
{
    const int own = port();
    struct Case { QString server; bool remote; };
    const Case cases[] = {{"127.0.0.1," + QString::number(own), false},
                          {"127.0.0.1," + QString::number(own + 1), true},
                          {"192.168.1.20,6000", true},
                          {"(LOCAL)", false},
                          {"/var/run/postgresql,5432", false},
                          {"127.0.0.1,abc", false}};
    for (const Case &c : cases) {
        ConnectionSettings s;
        s.server = c.server;
        EXPECT_EQ(s.remote(), c.remote) << c.server.toStdString();
        const auto tls = s.tlsParameters();
        if (c.remote) {
            ASSERT_EQ(tls.size(), 2) << c.server.toStdString();
            EXPECT_EQ(tls[0].second, "verify-ca");
            EXPECT_EQ(QFile::decodeName(tls[1].second), programDir() + "/MSDE/share.crt");
            EXPECT_EQ(TDM::maintenanceDatabaseFor(c.server), "Drassel_Car_Beauty");
        } else {
            EXPECT_TRUE(tls.isEmpty()) << c.server.toStdString();
        }
    }
    // A folder that holds a cluster is the holding desk: it never takes S_Name for another.
    settings::write(settings::Server_S_Name, "127.0.0.1," + QString::number(own + 1));
    EXPECT_TRUE(configuredRemoteServer().isEmpty());
    QString server, password, p;
    TDM::GetPort(server, password, p);
    EXPECT_EQ(server, "127.0.0.1," + QString::number(own));
}

// Unshared, the private server has no TCP port: nobody can fill its connections.
TEST_F(Bootstrap, UnsharedServerAnswersOnItsSocketOnly)
{
    startServer();
    EXPECT_FALSE(answersOnTcp(port()));
    QSqlDatabase db = makeConnection("socket", master());
    EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
    db.close();
}

// The desk holding the server shares it; a second program folder on the same machine,
// fresh but for the holding desk's certificate, asks for that server, logs in over TCP
// inside TLS as the desk login, and the two see each other's saves and locks.
TEST_F(Desk, ASharedServerTakesASecondDeskOverTlsOnly)
{
    const QString deskA = programDir();
    const QString password = "Shop-shared-2026";
    const QString saPassword = DecipherOrPlain(settings::read(settings::Server_S_Pass), settings::cipherKey());
    // Typed twice; two different texts change nothing.
    EXPECT_NE(runWithInput(m_server, ShareHere, "Shop-shared-2026\nShop-shared-2027\n"), 0);
    EXPECT_FALSE(QFile::exists(deskA + "/MSDE/share.crt"));
    ASSERT_EQ(runWithInput(m_server, ShareHere, (password + "\n" + password + "\n").toUtf8()), 0);
    ASSERT_TRUE(QFile::exists(deskA + "/MSDE/share.crt"));
    // The shop's own login keeps its password; other desks have a login of their own.
    EXPECT_EQ(DecipherOrPlain(settings::read(settings::Server_S_Pass), settings::cipherKey()), saPassword);
    start(); // desk A: its own server, through its socket
    const int shared = port();
    EXPECT_TRUE(answersOnTcp(shared));
    // Desk A's operator: the name's lock is held over there.
    ConnectionSettings own = master();
    own.database = "Drassel_Car_Beauty";
    m_window.reset();
    QSqlDatabase::database(QString::fromLatin1(SharedConnection), false).close();
    QSqlDatabase a = makeConnection("desk_a", own);
    ASSERT_TRUE(a.open());
    ASSERT_EQ(test::claimSessionLock(a, "admin"), 0);
    int deskAPid = 0;
    {
        TMyADOQuery q(a);
        q.setSql("select pg_backend_pid()");
        q.Open();
        deskAPid = q.Fields(0).AsInteger();
    }

    // Without TLS, or with another certificate, nobody gets in; sa never over TCP. The
    // connection front answers there, the server itself is on its socket only.
    EXPECT_TRUE(tcpLogin(shared, password, "disable").contains("SSL required")) << tcpLogin(shared, password, "disable").toStdString();
    QTemporaryDir other;
    const QString otherCert = other.path() + "/other.crt";
    ASSERT_EQ(QProcess::execute("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=other",
                                            "-keyout", other.path() + "/other.key", "-out", otherCert}), 0);
    EXPECT_FALSE(tcpLogin(shared, password, "verify-ca", otherCert).isEmpty());
    EXPECT_TRUE(tcpLogin(shared, password, "verify-ca", deskA + "/MSDE/share.crt").isEmpty());
    EXPECT_TRUE(tcpLogin(shared, saPassword, "verify-ca", deskA + "/MSDE/share.crt", "sa").contains("login rejected"));

    // Desk B: a fresh program folder, its server program but no cluster.
    QTemporaryDir b;
    QDir().mkpath(b.path() + "/MSDE");
    ASSERT_TRUE(QFile::copy(KV_SERVER_EXE, b.path() + "/MSDE/VeskSQLServer"));
    paths::setProgramDir(b.path());
    const QString remote = "127.0.0.1," + QString::number(shared);
    {
        // "选择服务器" refuses the remote server until the holding desk's certificate is here.
        ui::seam::clear();
        TF_SelectSQL d(false, QString::number(shared), nullptr);
        d.findChild<QComboBox *>("AdvComboBox3")->setCurrentText(remote);
        d.findChild<QLineEdit *>("AdvEdit1")->setText(password);
        ui::seam::expectMessageContaining("share.crt");
        QTest::mouseClick(d.findChild<QPushButton *>("Button1"), Qt::LeftButton);
        EXPECT_FALSE(d.connecting());
        ASSERT_EQ(ui::seam::messages().size(), 1);
        EXPECT_TRUE(ui::seam::messages()[0].contains("share.crt")) << ui::seam::messages()[0].toStdString();
        EXPECT_TRUE(settings::read(settings::Server_S_Name).isEmpty());
    }
    {
        // A certificate that is not the holding desk's: the desk does not log in.
        ASSERT_TRUE(QFile::copy(otherCert, b.path() + "/MSDE/share.crt"));
        ConnectionSettings s;
        s.server = remote;
        s.user = loginFor(remote);
        s.password = password;
        s.database = "Drassel_Car_Beauty";
        const ProbeResult r = probeConnection(s);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains("certificate verify failed")) << r.error.toStdString();
        // "选择服务器" says so in words of ours.
        ui::seam::clear();
        TF_SelectSQL d(false, QString::number(shared), nullptr);
        d.findChild<QComboBox *>("AdvComboBox3")->setCurrentText(remote);
        d.findChild<QLineEdit *>("AdvEdit1")->setText(password);
        ui::seam::expectMessageContaining(QStringLiteral("服务器的证书与本机"));
        QTest::mouseClick(d.findChild<QPushButton *>("Button1"), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !d.connecting(); }, kv::test::PatienceMs));
        ASSERT_EQ(ui::seam::messages().size(), 1);
        EXPECT_TRUE(ui::seam::messages()[0].startsWith(QStringLiteral("服务器的证书与本机"))) << ui::seam::messages()[0].toStdString();
        EXPECT_TRUE(settings::read(settings::Server_S_Name).isEmpty());
        QFile::remove(b.path() + "/MSDE/share.crt");
    }
    ASSERT_TRUE(QFile::copy(deskA + "/MSDE/share.crt", b.path() + "/MSDE/share.crt"));
    EXPECT_FALSE(app::firstStartInstalls());
    // The server's database lacks a step: desk B says so and runs none of it.
    execScript(a, "delete from Data_ver where D_VER = 31");

    // Desk B starts: "选择服务器" first, no server of its own; the same operator is refused
    // while desk A holds the name.
    ui::seam::clear();
    ui::seam::modal([&](QDialog *d) {
        EXPECT_EQ(d->objectName(), "F_SelectSQL") << ui::seam::messages().join('\n').toStdString();
        if (d->objectName() != "F_SelectSQL")
            return int(QDialog::Rejected);
        EXPECT_FALSE(QFileInfo::exists(b.path() + "/MSDE/Data"));
        EXPECT_TRUE(d->findChild<QComboBox *>("AdvComboBox3")->currentText().isEmpty());
        return chooseSharedServer(d, remote, password);
    });
    ui::seam::modal([&](QDialog *d) {
        EXPECT_EQ(d->objectName(), "F_Login") << ui::seam::messages().join('\n').toStdString();
        if (d->objectName() != "F_Login")
            return int(QDialog::Rejected);
        ui::seam::expectMessage(QStringLiteral("请选择其它用户，该用户已经登录！"));
        QTest::mouseClick(d->findChild<QPushButton *>("RzBmpButton1"), Qt::LeftButton);
        EXPECT_EQ(ui::seam::messages(), QStringList{QStringLiteral("请选择其它用户，该用户已经登录！")});
        a.close(); // desk A's program ends
        // Its lock goes with its server process, before the process leaves the activity list.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            TMyADOQuery q;
            q.setSql("select count(*) from pg_stat_activity where pid = :v0");
            q.setParams({deskAPid});
            q.Open();
            return q.Fields(0).AsInteger() == 0;
        }, kv::test::PatienceMs));
        // Signed in, the desk says the server's database lacks a step.
        ui::seam::expectMessage(missingStepsText({31}));
        QTest::mouseClick(d->findChild<QPushButton *>("RzBmpButton1"), Qt::LeftButton);
        EXPECT_EQ(d->result(), QDialog::Accepted);
        return d->result();
    });
    m_window = std::make_unique<app::TForm1>();
    m_window->exitProcess = [](int code) { throw test::ProcessEnded{code}; };
    m_window->FormCreate();
    ASSERT_TRUE(sharedConnection().isOpen());
    EXPECT_EQ(session().CurrentUser, "admin");
    EXPECT_FALSE(QFileInfo::exists(b.path() + "/MSDE/Data")); // no server of its own
    EXPECT_EQ(settings::read(settings::Server_S_Name), remote);
    EXPECT_TRUE(IsEnciphered(settings::read(settings::Server_S_Pass), settings::cipherKey()));
    EXPECT_EQ(DecipherOrPlain(settings::read(settings::Server_S_Pass), settings::cipherKey()), password);
    EXPECT_TRUE(dm().ConnectionString().contains("User ID=desk")) << dm().ConnectionString().toStdString();
    EXPECT_TRUE(ui::seam::messages().contains(missingStepsText({31}))) << ui::seam::messages().join('\n').toStdString();
    EXPECT_TRUE(missingStepsText({31}).contains(QStringLiteral("第31步")));
    {
        // Desk B's own link is TLS 1.3; the front hands it to the server on its socket.
        PGconn *link = pgHandle(sharedConnection());
        ASSERT_TRUE(link);
        EXPECT_TRUE(PQsslInUse(link));
        EXPECT_STREQ(PQsslAttribute(link, "protocol"), "TLSv1.3");
        TMyADOQuery q;
        q.setSql("select inet_client_addr() is null, current_user = 'desk', (select count(*) from Data_ver where D_VER = 31)");
        q.Open();
        EXPECT_TRUE(q.Fields(0).AsBoolean());
        EXPECT_TRUE(q.Fields(1).AsBoolean());
        EXPECT_EQ(q.Fields(2).AsInteger(), 0); // the step was not run here
    }
    // A save on desk B is seen on desk A.
    ASSERT_TRUE(saveLogLine("from desk B"));
    // A restore is the holding desk's alone: refused before the file is even unpacked.
    {
        const QString packed = b.path() + "/old.Dat.zipx";
        {
            QFile f(packed);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("not read");
        }
        ui::seam::clear();
        admin::TF_Restore w;
        w.findChild<QLineEdit *>("AdvEdit1")->setText(packed);
        ui::seam::expectMessage(QStringLiteral("只能在数据库服务器所在的电脑上恢复数据！"));
        QTest::mouseClick(w.findChild<QPushButton *>("Button1"), Qt::LeftButton);
        EXPECT_EQ(ui::seam::messages(), QStringList{QStringLiteral("只能在数据库服务器所在的电脑上恢复数据！")});
        EXPECT_FALSE(QFile::exists(b.path() + "/old.Dat"));
        try {
            admin::RestoreDatabase(sharedConnection(), packed);
            ADD_FAILURE() << "the restore ran on another desk";
        } catch (const DbError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("只能在数据库服务器所在的电脑上恢复数据！"));
        }
        EXPECT_EQ(logLines("from desk B"), 1);
    }
    // Desk B's backup goes the same way: inside TLS, to the server whose certificate it holds.
    EXPECT_NO_THROW(admin::BackupDatabase(sharedConnection(), b.path() + "/b.Dat"));
    ASSERT_TRUE(QFile::remove(b.path() + "/MSDE/share.crt"));
    ASSERT_TRUE(QFile::copy(otherCert, b.path() + "/MSDE/share.crt"));
    EXPECT_THROW(admin::BackupDatabase(sharedConnection(), b.path() + "/c.Dat"), DbError);
    paths::setProgramDir(deskA);
    a = makeConnection("desk_a", own);
    ASSERT_TRUE(a.open());
    {
        TMyADOQuery q(a);
        q.setSql("select count(*) from Sys_Log where NR = :v0");
        q.setParams({QStringLiteral("from desk B")});
        q.Open();
        EXPECT_EQ(q.Fields(0).AsInteger(), 1);
    }
    a.close();
    m_window.reset();
    QSqlDatabase::database(QString::fromLatin1(SharedConnection), false).close();

    // Unshared again: no TCP port, and the certificate is gone.
    ASSERT_EQ(runServerTool(m_server, {"--unshare"}), 0);
    EXPECT_FALSE(QFile::exists(deskA + "/MSDE/share.crt"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return pg::waitReady(pg::socketFolder(QFileInfo(deskA + "/MSDE/Data").canonicalFilePath()), shared, 100); }, kv::test::PatienceMs));
    EXPECT_FALSE(answersOnTcp(shared));
}

namespace {
// One session of another desk as the desk login, over TCP inside TLS.
class DeskSession {
public:
    DeskSession(int port, const QString &password, const QString &rootCert)
    {
        const QByteArray p = QByteArray::number(port), pw = password.toUtf8(), root = QFile::encodeName(rootCert);
        const char *keys[] = {"host", "port", "dbname", "user", "password", "sslmode", "sslrootcert", "connect_timeout", nullptr};
        const char *vals[] = {"127.0.0.1", p.constData(), "Drassel_Car_Beauty", pg::DeskRole, pw.constData(), "verify-ca",
                              root.constData(), "5", nullptr};
        m_conn = PQconnectdbParams(keys, vals, 0);
    }
    ~DeskSession() { PQfinish(m_conn); }
    bool open() const { return PQstatus(m_conn) == CONNECTION_OK; }
    // "" when the statement ran, else the server's error.
    QString run(const QByteArray &sql)
    {
        PGresult *r = PQexec(m_conn, sql.constData());
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        const QString error = ok ? QString() : QString::fromUtf8(PQresultErrorMessage(r));
        PQclear(r);
        return error;
    }
    QByteArray value(const QByteArray &sql)
    {
        PGresult *r = PQexec(m_conn, sql.constData());
        const QByteArray v = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0 ? QByteArray(PQgetvalue(r, 0, 0)) : "?";
        PQclear(r);
        return v;
    }
    DeskSession(const DeskSession &) = delete;
    DeskSession &operator=(const DeskSession &) = delete;

private:
    PGconn *m_conn = nullptr;
};

// A stored-value top-up of the member, saved on the shared connection as a desk saves it.
SaveOutcome topUp(TDM &dm, const QString &memberId)
{
    const Money hundred = Money::fromText("100");
    members::TopUp t;
    t.memberId = memberId;
    t.stored = hundred;
    t.charged = hundred;
    t.storedText = t.chargedText = "100";
    t.pay.due = hundred;
    t.pay.received = hundred;
    t.pay.netCash = hundred;
    return saveInTransaction(dm.RmoHelper(), [&](data::Tx &tx) { members::MemberMoneyStore().topUp(tx, t); });
}
} // namespace

// The desk login of other desks does the shop's work in the shop's database and nothing
// that could harm the shop: no new or dropped database, no other role's password, no end
// of another login's session, no other database, no schema change.
TEST_F(Desk, TheDeskLoginDoesTheShopsWorkAndNothingMore)
{
    const QString deskA = programDir();
    const QString password = "k7Rm2qXp9sLt";
    // Easy passwords are refused and nothing changes; a random one is offered instead.
    for (const char *easy : {"12345678", "abcdefghij", "aaaaaaaaaaaa", "888888", "1234512345", "qwertyuiop"}) {
        QString output;
        EXPECT_NE(runWithInput(m_server, ShareHere, QByteArray(easy) + "\n" + easy + "\nn\n", &output), 0) << easy;
        EXPECT_TRUE(output.contains("A random one: ")) << output.toStdString();
        EXPECT_FALSE(QFile::exists(deskA + "/MSDE/share.crt")) << easy;
    }
    // A subnet that is none is refused before anything is asked.
    for (const char *bad : {"192.168.1.0", "0.0.0.0/0", "10.0.0.0/33"}) {
        QString output;
        EXPECT_NE(runWithInput(m_server, {"--share", "--subnet", bad}, (password + "\n" + password + "\n").toUtf8(), &output), 0) << bad;
        EXPECT_TRUE(output.contains("--subnet")) << output.toStdString();
        EXPECT_FALSE(QFile::exists(deskA + "/MSDE/share.crt")) << bad;
    }
    QString output;
    ASSERT_EQ(runWithInput(m_server, ShareHere, (password + "\n" + password + "\n").toUtf8(), &output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("127.0.0.1/32")) << output.toStdString();
    // What the launcher did, in its own words: none of the server's notices.
    EXPECT_FALSE(output.contains("WARNING")) << output.toStdString();
    EXPECT_FALSE(output.contains("pg_signal_backend")) << output.toStdString();
    const auto text = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    const QString cluster = QFileInfo(deskA + "/MSDE/Data").canonicalFilePath();
    const QString hba = text(pg::front::folder(cluster) + "/hba.conf");
    EXPECT_EQ(hba, "hostssl Drassel_Car_Beauty desk 127.0.0.1/32 scram-sha-256\n");
    EXPECT_FALSE(text(cluster + "/pg_hba.conf").contains("host")) << text(cluster + "/pg_hba.conf").toStdString();
    // The front keeps the password's scram verifier only.
    EXPECT_FALSE(text(pg::front::folder(cluster) + "/users.txt").contains(password));
    EXPECT_TRUE(text(pg::front::folder(cluster) + "/users.txt").startsWith("\"desk\" \"SCRAM-SHA-256$"));
    start(); // desk A makes the shop's database and grants the desk login its rights
    const int shared = port();
    const QString cert = deskA + "/MSDE/share.crt";
    m_window.reset();
    QSqlDatabase::database(QString::fromLatin1(SharedConnection), false).close();
    ConnectionSettings own = master();
    own.database = "Drassel_Car_Beauty";
    QSqlDatabase a = makeConnection("desk_a", own);
    ASSERT_TRUE(a.open());
    execScript(a, "insert into Member (Member_ID, Member_Name, Member_Money, Member_Tel) values ('0000001', '张三', 0, '13800000000');"
                  "insert into Services (S_ID, S_Name, S_Price) values ('00001', '洗车', 30)");
    const QByteArray saPid = [&] {
        TMyADOQuery q(a);
        q.setSql("select pg_backend_pid()");
        q.Open();
        return QByteArray::number(q.Fields(0).AsInteger());
    }();

    DeskSession desk(shared, password, cert);
    ASSERT_TRUE(desk.open());
    struct Refused { const char *name; QByteArray sql; };
    const Refused refused[] = {
        {"create a database", "create database other_shop"},
        {"drop the shop's database", "drop database \"Drassel_Car_Beauty\""},
        {"change sa's password", "alter role sa password 'Locked-out-2026'"},
        {"give itself a right", "alter role desk createdb"},
        {"make a role", "create role helper login"},
        {"end the holding desk's session", "select pg_terminate_backend(" + saPid + ")"},
        {"cancel the holding desk's statement", "select pg_cancel_backend(" + saPid + ")"},
        {"change the schema", "create table Extra (x integer)"},
        {"drop a table", "drop table Member"},
        {"change a table", "alter table Member add column x integer"},
    };
    for (const Refused &r : refused)
        EXPECT_FALSE(desk.run(r.sql).isEmpty()) << r.name;
    EXPECT_EQ(desk.value("select rolcreatedb::text || rolcreaterole::text || rolsuper::text from pg_roles where rolname = 'desk'"),
              "falsefalsefalse");
    EXPECT_EQ(desk.value("select pg_has_role('desk', 'pg_signal_backend', 'member')::text"), "false");
    EXPECT_EQ(desk.value("select count(*) from pg_database where datname <> 'Drassel_Car_Beauty' and datallowconn "
                         "and has_database_privilege('desk', oid, 'connect')"), "0");
    for (const QByteArray &db : {QByteArray("postgres"), QByteArray("template1")})
        EXPECT_FALSE(tcpLogin(shared, password, "verify-ca", cert, pg::DeskRole, db).isEmpty()) << db.constData();
    {
        // The holding desk's session lives on.
        TMyADOQuery q(a);
        q.setSql("select 1");
        EXPECT_NO_THROW(q.Open());
    }

    // A wrong password is refused by the front; the desks together hold at most their share
    // of the server's connections, which the desk login cannot raise.
    EXPECT_TRUE(tcpLogin(shared, "Wrong-guess-2026", "verify-ca", cert).contains("SASL authentication failed"));
    EXPECT_EQ(desk.value("select rolconnlimit from pg_roles where rolname = 'desk'"), QByteArray::number(pg::DeskConnectionLimit));
    EXPECT_FALSE(desk.run("alter role desk connection limit -1").isEmpty());
    {
        TMyADOQuery q(a);
        q.setSql("select current_setting('max_connections')::int - current_setting('superuser_reserved_connections')::int");
        q.Open();
        EXPECT_GT(q.Fields(0).AsInteger(), pg::DeskConnectionLimit); // the holding desk keeps the rest
    }

    // The program's own statements as the desk login: a top-up, a sale on the card, a read.
    QTemporaryDir b;
    QDir().mkpath(b.path() + "/MSDE");
    ASSERT_TRUE(QFile::copy(cert, b.path() + "/MSDE/share.crt"));
    paths::setProgramDir(b.path());
    const QString remote = "127.0.0.1," + QString::number(shared);
    TDM other;
    ASSERT_TRUE(other.OpenShopDirect(remote, password));
    EXPECT_EQ(sharedConnection().userName(), "desk");
    session().CurrentUser = "admin";
    const Money thirty = Money::fromText("30");
    EXPECT_TRUE(topUp(other, "0000001").saved());
    execScript(sharedConnection(), "insert into T_Consumption (T_ID, T_Name, zt, dj, sl, U_Name) "
                                   "values ('00001', '洗车', 1, 30, 1, 'admin')");
    pos::CheckoutInput sale;
    sale.memberId = "0000001";
    sale.amounts = pos::settle(pos::SaleTender::Card, thirty);
    EXPECT_TRUE(saveInTransaction(other.RmoHelper(), [&](data::Tx &tx) { pos::checkout(tx, sale); }).saved());
    {
        TMyADOQuery q;
        q.setSql("select trim_scale(Member_Money)::text, (select count(*) from Member_Account) from Member where Member_ID = '0000001'");
        q.Open();
        EXPECT_EQ(q.Fields(0).AsString(), "70");
        EXPECT_EQ(q.Fields(1).AsInteger(), 2);
    }
    QSqlDatabase::database(QString::fromLatin1(SharedConnection), false).close();
    paths::setProgramDir(deskA);
    a.close();
}

// "--share" of a running server starts it again with the log as its streams: a pipe behind
// the command ends with the command, not with the server (the shop's own template: --share
// readies its database).
TEST_F(Desk, ShareInAPipeEndsWhileTheServerItStartedRuns)
{
    startServer();
    const QString password = "Shop-shared-2026";
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start("sh", {"-c", "printf '%s\\n%s\\n' \"$1\" \"$1\" | \"$0\" --share --subnet 127.0.0.1/32 | cat", m_server, password});
    ASSERT_TRUE(p.waitForFinished(kv::test::PatienceMs)) << "the pipe is still held";
    const QString output = QString::fromLocal8Bit(p.readAll());
    EXPECT_TRUE(output.contains("shared on port")) << output.toStdString();
    const QString cluster = QFileInfo(programDir() + "/MSDE/Data").canonicalFilePath();
    EXPECT_TRUE(pg::waitReady(pg::socketFolder(cluster), port(), kv::test::PatienceMs));
    EXPECT_TRUE(test::waitUntil([&] { return pg::front::runningPid(cluster) != 0; }));
    // The same for "--unshare".
    p.start("sh", {"-c", "\"$0\" --unshare | cat", m_server});
    ASSERT_TRUE(p.waitForFinished(kv::test::PatienceMs)) << "the pipe is still held";
    EXPECT_TRUE(pg::waitReady(pg::socketFolder(cluster), port(), kv::test::PatienceMs));
    EXPECT_EQ(pg::front::runningPid(cluster), 0);
}

namespace {
// A client of the shared server from the other machine's address: TLS, the holding desk's
// certificate, as the desk login.
QByteArray deskConnInfo(int port, const QString &password, const QString &rootCert)
{
    const auto quoted = [](QByteArray v) { return "'" + v.replace('\\', "\\\\").replace('\'', "\\'") + "'"; };
    return "host=" + test::NetPair::serverAddress().toLatin1() + " port=" + QByteArray::number(port)
        + " dbname=Drassel_Car_Beauty user=desk sslmode=verify-ca connect_timeout=10 password=" + quoted(password.toUtf8())
        + " sslrootcert=" + quoted(QFile::encodeName(rootCert));
}

// Connections held by the test, closed by the destructor.
struct Held {
    std::vector<PGconn *> conns;
    ~Held()
    {
        for (PGconn *c : conns)
            PQfinish(c);
    }
};

// Opens a connection that goes through TLS and sends its startup packet, then says nothing
// (it never answers the password request); true once the packet is sent.
bool silentStartup(const QByteArray &conninfo, Held &held)
{
    PGconn *c = PQconnectStart(conninfo.constData());
    held.conns.push_back(c);
    if (!c || PQstatus(c) == CONNECTION_BAD)
        return false;
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        if (PQstatus(c) == CONNECTION_AWAITING_RESPONSE && PQsslInUse(c))
            return true; // the startup packet is out, inside TLS: stop here
        if (state == PGRES_POLLING_FAILED || state == PGRES_POLLING_OK)
            return false;
        pollfd fd{PQsocket(c), short(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        if (::poll(&fd, 1, 1000) < 0)
            return false;
        state = PQconnectPoll(c);
    }
    return false;
}

// The process may hold that many descriptors (a connection each).
void allowDescriptors(rlim_t n)
{
    rlimit r{};
    ::getrlimit(RLIMIT_NOFILE, &r);
    if (r.rlim_cur < n) {
        r.rlim_cur = std::min(n, r.rlim_max);
        ::setrlimit(RLIMIT_NOFILE, &r);
    }
}
} // namespace

// The holding desk shares; another machine of the network (a namespace of its own) opens
// 300 connections that send a startup packet and say nothing, and then 300 that log in as
// the desk login and sit. Neither takes the holding desk's connections (it logs in 8 of 8
// on its socket), and a second desk that behaves logs in too.
TEST_F(Desk, NobodyOnTheNetworkCanUseUpTheSharedServersConnections)
{
    test::NetPair net;
    ASSERT_TRUE(net.error().isEmpty()) << net.error().toStdString();
    allowDescriptors(4096);
    const QString deskA = programDir();
    const QString password = "Shop-shared-2026";
    start(); // the holding desk makes the shop's database and logs in once
    m_window.reset();
    QSqlDatabase::database(QString::fromLatin1(SharedConnection), false).close();
    stopServer();
    QString output;
    ASSERT_EQ(runWithInput(m_server, {"--share", "--subnet", test::NetPair::subnet()}, (password + "\n" + password + "\n").toUtf8(), &output), 0)
        << output.toStdString();
    // The holding desk's server, on the machine of the server's namespace. Stopped before the
    // namespaces go, whatever happens below.
    const QString cluster = QFileInfo(deskA + "/MSDE/Data").canonicalFilePath();
    struct Stop {
        QString server;
        ~Stop() { runServerTool(server, {"--stop"}); }
    } stopAtEnd{m_server};
    ASSERT_TRUE(QProcess::startDetached("ip", test::NetPair::inside(net.serverNamespace(), m_server)));
    const int shared = port();
    ASSERT_TRUE(pg::waitReady(pg::socketFolder(cluster), shared, kv::test::PatienceMs));
    const QString cert = deskA + "/MSDE/share.crt";
    const QByteArray conninfo = deskConnInfo(shared, password, cert);
    {
        test::InNamespace client(net.clientNamespace());
        ASSERT_TRUE(client.ok());
        ASSERT_TRUE(test::waitUntil([&] {
            PGconn *c = PQconnectdb(conninfo.constData());
            const bool in = PQstatus(c) == CONNECTION_OK;
            PQfinish(c);
            return in;
        })) << "the shared server does not answer the other machine";
    }
    ConnectionSettings own = master();
    own.database = "Drassel_Car_Beauty";
    // The holding desk logs in 8 times on its socket, each login kept open.
    const auto holdingDeskLogins = [&] {
        int in = 0;
        for (int i = 0; i < 8; ++i) {
            QSqlDatabase db = makeConnection(QStringLiteral("holding_%1").arg(i), own);
            in += db.open() ? 1 : 0;
        }
        for (int i = 0; i < 8; ++i)
            QSqlDatabase::database(QStringLiteral("holding_%1").arg(i), false).close();
        return in;
    };
    // The desk login's sessions on the server, as the holding desk sees them.
    const auto deskSessions = [&] {
        QSqlDatabase look = makeConnection("look", own);
        if (!look.open())
            return -1;
        TMyADOQuery q(look);
        q.setSql("select count(*) from pg_stat_activity where usename = 'desk'");
        q.Open();
        const int n = q.Fields(0).AsInteger();
        q.Close();
        look.close();
        return n;
    };
    // A second desk as the program makes it: its own folder with the certificate.
    QTemporaryDir b;
    QDir().mkpath(b.path() + "/MSDE");
    ASSERT_TRUE(QFile::copy(cert, b.path() + "/MSDE/share.crt"));
    const QString remote = test::NetPair::serverAddress() + "," + QString::number(shared);
    const auto secondDeskLogsIn = [&] {
        test::InNamespace client(net.clientNamespace());
        paths::setProgramDir(b.path());
        bool in = false;
        {
            TDM other;
            in = other.OpenShopDirect(remote, password);
            if (in) {
                TMyADOQuery q;
                q.setSql("select count(*) from Users");
                EXPECT_NO_THROW(q.Open());
            }
        }
        QSqlDatabase::database(QString::fromLatin1(SharedConnection), false).close();
        paths::setProgramDir(deskA);
        return in;
    };

    {
        Held desks;
        int in = 0;
        {
            test::InNamespace client(net.clientNamespace());
            for (int i = 0; i < 300; ++i) {
                desks.conns.push_back(PQconnectdb(conninfo.constData()));
                const bool open = PQstatus(desks.conns.back()) == CONNECTION_OK;
                in += open ? 1 : 0;
                // Some of them at work, each holding a server connection of its own.
                if (open && i < 40)
                    PQclear(PQexec(desks.conns.back(), "select 1"));
            }
        }
        EXPECT_GE(in, 250);
        EXPECT_EQ(holdingDeskLogins(), 8);
        EXPECT_TRUE(secondDeskLogsIn());
        const int sessions = deskSessions();
        EXPECT_TRUE(sessions >= 0 && sessions <= pg::DeskConnectionLimit) << sessions;
    }
    // The desks' sessions on the server are back within what the front keeps.
    EXPECT_TRUE(test::waitUntil([&] {
        const int n = deskSessions();
        return n >= 0 && n <= pg::DeskConnectionLimit;
    }));
    {
        Held silent;
        int sent = 0;
        {
            test::InNamespace client(net.clientNamespace());
            for (int i = 0; i < 300; ++i)
                sent += silentStartup(conninfo, silent) ? 1 : 0;
        }
        EXPECT_GE(sent, 250); // they did reach the server's port
        EXPECT_EQ(holdingDeskLogins(), 8);
        EXPECT_TRUE(secondDeskLogsIn());
    }
}

// A front that cannot take its port (another program holds it) leaves the holding desk as
// it was: its server starts on the socket and its operator logs in.
TEST_F(Desk, AFrontThatCannotListenLeavesTheHoldingDeskWorking)
{
    const QString password = "Shop-shared-2026";
    ASSERT_EQ(runWithInput(m_server, ShareHere, (password + "\n" + password + "\n").toUtf8()), 0);
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::Any, quint16(port())));
    start();
    EXPECT_TRUE(saveLogLine("the front is down"));
    EXPECT_FALSE(answersOnTcp(port()) && tcpLogin(port(), password, "verify-ca", programDir() + "/MSDE/share.crt").isEmpty());
}

namespace {
// Ends a statement still waiting when the patience runs out, so that a fault that holds a
// statement for hours fails the test instead of hanging it: the connection's socket is
// shut, which the waiting statement reads as a lost connection.
class StatementPatience {
public:
    explicit StatementPatience(PGconn *conn)
        : m_fd(conn ? PQsocket(conn) : -1), m_thread([this] {
              std::unique_lock<std::mutex> l(m_lock);
              if (!m_back.wait_for(l, std::chrono::milliseconds(kv::test::PatienceMs), [this] { return m_returned; })
                  && m_fd >= 0) {
                  m_ranOut = true;
                  ::shutdown(m_fd, SHUT_RDWR);
              }
          })
    {
    }
    ~StatementPatience() { returned(); }
    // The statement came back: true when it did so by itself.
    bool returned()
    {
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_returned = true;
        }
        m_back.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return !m_ranOut;
    }
    StatementPatience(const StatementPatience &) = delete;
    StatementPatience &operator=(const StatementPatience &) = delete;

private:
    int m_fd;
    std::mutex m_lock;
    std::condition_variable m_back;
    bool m_returned = false;
    std::atomic<bool> m_ranOut{false};
    std::thread m_thread;
};

using PgConnection = std::unique_ptr<PGconn, decltype(&PQfinish)>;

// A session of another desk as the desk login, inside TLS, at the address.
PgConnection deskConnection(const QString &address, int port, const QString &password, const QString &rootCert)
{
    const QByteArray host = address.toLatin1(), p = QByteArray::number(port), pw = password.toUtf8(),
                     root = QFile::encodeName(rootCert);
    const char *keys[] = {"host", "port", "dbname", "user", "password", "sslmode", "sslrootcert", "connect_timeout", nullptr};
    const char *vals[] = {host.constData(), p.constData(), "Drassel_Car_Beauty", pg::DeskRole, pw.constData(), "verify-ca",
                          root.constData(), "10", nullptr};
    return PgConnection(PQconnectdbParams(keys, vals, 0), &PQfinish);
}

// "" when the statements ran, else the server's error.
QString runOn(PGconn *conn, const char *sql)
{
    PGresult *r = PQexec(conn, sql);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    const QString error = ok ? QString() : QString::fromUtf8(PQresultErrorMessage(r));
    PQclear(r);
    return error;
}

bool rootMayMakeNamespaces() { return ::geteuid() == 0; }
} // namespace

// The holding desk's server on a machine of its own, another desk on a second one: the
// shared server takes that desk's network, and the server runs there.
class TwoMachines : public Desk {
protected:
    void SetUp() override
    {
        Desk::SetUp();
        if (!rootMayMakeNamespaces())
            GTEST_SKIP() << "network namespaces need root";
        m_net = std::make_unique<test::NetPair>();
        ASSERT_TRUE(m_net->error().isEmpty()) << m_net->error().toStdString();
        ASSERT_EQ(runWithInput(m_server, {"--share", "--subnet", test::NetPair::subnet()},
                               (m_password + "\n" + m_password + "\n").toUtf8()), 0);
        ASSERT_TRUE(QProcess::startDetached("ip", test::NetPair::inside(m_net->serverNamespace(), m_server)));
        ASSERT_TRUE(test::waitUntil([&] {
            QSqlDatabase db = makeConnection("probe", master());
            const bool open = db.open();
            db.close();
            return open;
        })) << "server did not start";
        m_port = port();
        m_cert = programDir() + "/MSDE/share.crt";
    }
    void TearDown() override
    {
        QSqlDatabase::database(QString::fromLatin1(SharedConnection), false).close();
        paths::setProgramDir(programDir());
        Desk::TearDown();
        m_net.reset();
    }
    // The shop's server as the other desk reaches it.
    QString remote() const { return test::NetPair::serverAddress() + "," + QString::number(m_port); }
    // A second program folder, fresh but for the holding desk's certificate, as the current one.
    void becomeOtherDesk(QTemporaryDir &b)
    {
        QDir().mkpath(b.path() + "/MSDE");
        ASSERT_TRUE(QFile::copy(m_cert, b.path() + "/MSDE/share.crt"));
        paths::setProgramDir(b.path());
    }

    // The holding desk's program on its own socket, with a member to save on.
    void openHoldingDesk(TDM &holding)
    {
        QString server, saPassword, p;
        TDM::GetPort(server, saPassword, p);
        ASSERT_TRUE(holding.OpenShopDirect(server, saPassword));
        session().CurrentUser = "admin";
        execScript(sharedConnection(), "insert into Member (Member_ID, Member_Name, Member_Money, Member_Tel) "
                                       "values ('0000001', '张三', 0, '13800000000')");
    }
    // A session of the other desk, made on its machine.
    PgConnection onTheDesksMachine()
    {
        PgConnection c(nullptr, &PQfinish);
        const test::InNamespace there(m_net->clientNamespace());
        EXPECT_TRUE(there.ok());
        if (there.ok())
            c = deskConnection(test::NetPair::serverAddress(), m_port, m_password, m_cert);
        return c;
    }

    // The desk machine's cable pulled ("down": its link goes down and nothing tells either end,
    // no reset, no closing handshake, as with a power cut or a lost Wi-Fi) or plugged in again.
    bool desksCable(const char *state)
    {
        QProcess links;
        links.start("ip", {"-n", m_net->clientNamespace(), "-o", "link", "show", "type", "veth"});
        links.waitForFinished();
        bool any = false;
        for (const QByteArray &line : links.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> parts = line.split(':');
            if (parts.size() < 2)
                continue;
            const QString name = QString::fromLatin1(parts[1].trimmed().split('@').first());
            if (QProcess::execute("ip", {"-n", m_net->clientNamespace(), "link", "set", name, state}) != 0)
                return false;
            any = true;
        }
        return any;
    }

    std::unique_ptr<test::NetPair> m_net;
    const QString m_password = "Shop-shared-2026";
    int m_port = 0;
    QString m_cert;
};

// A desk whose link dies without a reset while a save of it holds a member's row, and while
// another operator is logged in on it: the server ends its sessions soon, so the holding
// desk's save on that member goes through and that operator's name is free again.
TEST_F(TwoMachines, ADeskWhoseLinkDiesHoldsNoRowAndNoNameForLong)
{
    TDM holding;
    ASSERT_NO_FATAL_FAILURE(openHoldingDesk(holding));

    PgConnection saving = onTheDesksMachine(), loggedIn = onTheDesksMachine();
    ASSERT_EQ(PQstatus(saving.get()), CONNECTION_OK) << PQerrorMessage(saving.get());
    ASSERT_EQ(PQstatus(loggedIn.get()), CONNECTION_OK) << PQerrorMessage(loggedIn.get());
    ASSERT_EQ(runOn(saving.get(), "begin; select Member_ID from Member where Member_ID = '0000001' for update"), "");
    ASSERT_EQ(runOn(loggedIn.get(), "select * from p_LineData('veskcar夜班')"), "");
    ASSERT_EQ(lockHeldElsewhere("夜班"), 1);

    ASSERT_TRUE(desksCable("down"));
    StatementPatience patience(pgHandle(sharedConnection()));
    const SaveOutcome o = topUp(holding, "0000001");
    EXPECT_TRUE(patience.returned()) << "the save still waited for the dead desk's row";
    EXPECT_TRUE(o.saved()) << o.text.toStdString();
    EXPECT_TRUE(test::waitUntil([&] { return lockHeldElsewhere("夜班") == 0; })) << "the dead desk still holds the name";
}

// A desk whose server's machine is cut off finds out within the dead-link bound and says
// so: a statement it waits on fails as a lost connection instead of waiting for the
// kernel's quarter hour, and an idle desk's own watch tells the operator.
TEST_F(TwoMachines, ADeskCutOffFromItsServerSaysSoSoon)
{
    QTemporaryDir b;
    becomeOtherDesk(b);
    QStringList told;
    ConnectionKeeper::setNotify([&](const QString &text) { told << text; });
    struct Case { const char *name; bool idle; };
    const Case cases[] = {{"waiting on a statement", false}, {"idle", true}};
    for (const Case &c : cases) {
        told.clear();
        ASSERT_TRUE(desksCable("up")) << c.name;
        TDM other;
        bool opened = false;
        {
            const test::InNamespace there(m_net->clientNamespace());
            ASSERT_TRUE(there.ok()) << c.name;
            opened = other.OpenShopDirect(remote(), m_password);
        }
        ASSERT_TRUE(opened) << c.name;
        {
            TMyADOQuery q;
            q.setSql("select count(*) from Member");
            ASSERT_NO_THROW(q.Open()) << c.name;
        }
        ASSERT_TRUE(desksCable("down")) << c.name;
        if (c.idle) {
            EXPECT_TRUE(test::waitUntil([&] {
                other.WatchConnection();
                return !told.isEmpty();
            })) << "the idle desk never noticed";
            EXPECT_EQ(told, QStringList{QString::fromUtf8(ConnectionLostText)});
        }
        StatementPatience patience(pgHandle(sharedConnection()));
        QString error;
        try {
            TMyADOQuery q;
            q.setSql("select count(*) from Users");
            q.Open();
        } catch (const DbError &e) {
            error = e.message();
        }
        EXPECT_TRUE(patience.returned()) << c.name << ": the statement waited on the dead link";
        EXPECT_EQ(error, QString::fromUtf8(ConnectionLostText)) << c.name;
        EXPECT_LE(told.size(), 1) << c.name; // told once per loss
        QSqlDatabase::database(QString::fromLatin1(SharedConnection), false).close();
    }
}

// A save that waits for a row a live desk holds gives up after the lock wait and says that
// another desk is saving this member; nothing of it is written.
TEST_F(TwoMachines, ASaveWaitingForALiveDesksRowSaysAnotherDeskIsSavingTheMember)
{
    TDM holding;
    ASSERT_NO_FATAL_FAILURE(openHoldingDesk(holding));
    PgConnection saving = onTheDesksMachine();
    ASSERT_EQ(PQstatus(saving.get()), CONNECTION_OK) << PQerrorMessage(saving.get());
    // A live desk's long save: it keeps its transaction busy, so no idle bound ends it.
    ASSERT_EQ(runOn(saving.get(), "begin; select Member_ID from Member where Member_ID = '0000001' for update"), "");
    ASSERT_EQ(PQsendQuery(saving.get(), "select pg_sleep(300)"), 1);
    StatementPatience patience(pgHandle(sharedConnection()));
    const SaveOutcome o = topUp(holding, "0000001");
    EXPECT_TRUE(patience.returned()) << "the save waited for the live desk without end";
    EXPECT_EQ(o.status, SaveOutcome::Failed);
    EXPECT_EQ(o.lead, LockWaitText); // the server's words behind it
    EXPECT_EQ(o.caption, QStringLiteral("保存失败"));
    TMyADOQuery q;
    q.setSql("select count(*) from Member_Account");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 0);
}

// Every login may give itself session defaults, and the desk login is every other desk's
// too: what one desk gives it never reaches another desk's connection, which sets what the
// program relies on as it opens, and --share undoes it all.
TEST_F(Desk, DefaultsADeskGivesTheDeskLoginNeverReachAnotherDesk)
{
    const QString password = "Shop-shared-2026";
    ASSERT_EQ(runWithInput(m_server, ShareHere, (password + "\n" + password + "\n").toUtf8()), 0);
    startServer();
    const int shared = port();
    const QString deskA = programDir(), cert = deskA + "/MSDE/share.crt";
    DeskSession setter(shared, password, cert);
    ASSERT_TRUE(setter.open());
    ASSERT_EQ(setter.run("insert into Member (Member_ID, Member_Name, Member_Money, Member_Tel) "
                         "values ('0000001', '张三', 0, '13800000000')"), "");
    ASSERT_EQ(setter.run("do $$ begin end $$"), ""); // PL/pgSQL loaded: its settings may be given too

    struct Row { const char *name; const char *given; const char *ours; };
    const Row rows[] = {
        {"default_transaction_read_only", "on", "off"},
        {"transaction_read_only", "on", "off"},
        {"statement_timeout", "1ms", "0"},
        {"lock_timeout", "1ms", "45s"},
        {"idle_session_timeout", "2s", "0"},
        {"idle_in_transaction_session_timeout", "1ms", "30s"},
        {"search_path", "pg_temp", "public"},
        {"default_transaction_isolation", "serializable", "read committed"},
        {"DateStyle", "SQL, DMY", "ISO, MDY"},
        {"TimeZone", "Asia/Tokyo", "UTC"},
        {"client_encoding", "LATIN1", "UTF8"},
        {"standard_conforming_strings", "off", "on"},
        {"plpgsql.extra_errors", "all", "none"},
    };
    QTemporaryDir b;
    QDir().mkpath(b.path() + "/MSDE");
    ASSERT_TRUE(QFile::copy(cert, b.path() + "/MSDE/share.crt"));
    paths::setProgramDir(b.path());
    session().CurrentUser = "admin";
    const QString remote = "127.0.0.1," + QString::number(shared);
    for (const Row &r : rows) {
        ASSERT_EQ(setter.run(QByteArray("ALTER ROLE desk SET ") + r.name + " = '" + r.given + "'"), "") << r.name;
        {
            TDM other;
            ASSERT_TRUE(other.OpenShopDirect(remote, password)) << r.name;
            TMyADOQuery q;
            q.setSql("select current_setting(:v0)");
            q.setParams({QString::fromLatin1(r.name)});
            q.Open();
            EXPECT_EQ(q.Fields(0).AsString(), QString::fromLatin1(r.ours)) << r.name;
            q.Close();
            const SaveOutcome o = topUp(other, "0000001");
            EXPECT_TRUE(o.saved()) << r.name << ": " << o.text.toStdString();
        }
        QSqlDatabase::database(QString::fromLatin1(SharedConnection), false).close();
        ASSERT_EQ(setter.run(QByteArray("ALTER ROLE desk RESET ") + r.name), "") << r.name;
    }
    paths::setProgramDir(deskA);

    // Left set, in general and in the shop's database: sharing again undoes both.
    ASSERT_EQ(setter.run("ALTER ROLE desk SET statement_timeout = '1ms'"), "");
    ASSERT_EQ(setter.run("ALTER ROLE desk IN DATABASE \"Drassel_Car_Beauty\" SET search_path = pg_temp"), "");
    ASSERT_EQ(runWithInput(m_server, ShareHere, (password + "\n" + password + "\n").toUtf8()), 0);
    std::unique_ptr<DeskSession> fresh;
    ASSERT_TRUE(test::waitUntil([&] {
        fresh = std::make_unique<DeskSession>(shared, password, cert);
        return fresh->open();
    }));
    EXPECT_EQ(fresh->value("select current_setting('statement_timeout') || ' ' || current_setting('search_path')"),
              "0 \"$user\", public");
}

// A fresh install shared at once: --share makes the shop's database ready as the holding
// desk's first login would, so another desk set up as the README says logs in there.
TEST_F(Desk, AnotherDeskLogsInOnAServerSharedRightAfterTheInstall)
{
    const QString password = "Shop-shared-2026";
    ASSERT_EQ(runWithInput(m_server, ShareHere, (password + "\n" + password + "\n").toUtf8()), 0);
    startServer();
    const int shared = port();
    const QString deskA = programDir();
    QTemporaryDir b;
    QDir().mkpath(b.path() + "/MSDE");
    ASSERT_TRUE(QFile::copy(deskA + "/MSDE/share.crt", b.path() + "/MSDE/share.crt"));
    ASSERT_TRUE(QFile::copy(KV_SERVER_EXE, b.path() + "/MSDE/VeskSQLServer"));
    paths::setProgramDir(b.path());
    const QString remote = "127.0.0.1," + QString::number(shared);
    ui::seam::clear();
    ui::seam::modal([&](QDialog *d) {
        EXPECT_EQ(d->objectName(), "F_SelectSQL") << ui::seam::messages().join('\n').toStdString();
        if (d->objectName() != "F_SelectSQL")
            return int(QDialog::Rejected);
        return chooseSharedServer(d, remote, password);
    });
    ASSERT_NO_FATAL_FAILURE(logInAsAdmin()) << ui::seam::messages().join('\n').toStdString();
    EXPECT_TRUE(ui::seam::messages().isEmpty()) << ui::seam::messages().join('\n').toStdString();
    EXPECT_TRUE(dm().ConnectionString().contains("User ID=desk")) << dm().ConnectionString().toStdString();
    {
        TMyADOQuery q;
        q.setSql("select count(distinct D_VER) from Data_ver where D_VER between 1 and :v0");
        q.setParams({LastUpgradeStep});
        q.Open();
        EXPECT_EQ(q.Fields(0).AsInteger(), LastUpgradeStep);
    }
    EXPECT_TRUE(saveLogLine("from the other desk"));
    m_window.reset();
    QSqlDatabase::database(QString::fromLatin1(SharedConnection), false).close();
    paths::setProgramDir(deskA);
}
