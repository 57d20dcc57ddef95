#include "app/DatabaseStartup.h"
#include "app/TF_DataServer.h"
#include "app/TF_LinkData.h"
#include "app/TForm1.h"
#include "data/Connection.h"
#include "widgets/RunSave.h"
#include "data/Session.h"
#include "app/TF_SelectSQL.h"
#include "data/PrivateServer.h"
#include "data/TDM.h"
#include "util/AppPaths.h"
#include "util/Dialogs.h"
#include "util/IniFile.h"
#include "util/Process.h"
#include "util/Settings.h"
#include "util/StringCipher.h"
#include "TestDb.h"
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlDatabase>
#include <QTcpServer>
#include <QTest>
#include <QThread>
#include <sys/stat.h>
#include <unistd.h>

using namespace kv;
using namespace kv::data;
using kv::app::TF_DataServer;
using kv::app::TF_SelectSQL;

namespace {
int runServerTool(const QString &exe, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(exe, args);
    p.waitForFinished(60000);
    return p.exitCode();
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
        for (int i = 0; i < 200; ++i) {
            QSqlDatabase db = makeConnection("probe", master());
            if (db.open()) {
                db.close();
                return;
            }
            QThread::msleep(50);
        }
        FAIL() << "server did not start";
    }
    // Lets the wait dialog run for real, quickly.
    static void runWaitDialog(int limitMs = TF_DataServer::WaitLimitMs)
    {
        ui::seam::modal([limitMs](QDialog *d) {
            auto *w = static_cast<TF_DataServer *>(d);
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
    QStringList modalsShown() const
    {
        QStringList out;
        for (const ui::Shown &s : ui::seam::shown())
            if (s.kind == ui::Shown::Modal)
                out << s.text;
        return out;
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

TEST_F(Bootstrap, WaitDialogStartsTheServerAtOnce)
{
    TF_DataServer wait(master().server, master().password, data::PrivateServer::programPath());
    wait.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(wait.starts(), 1); // not a full tick at 0 % first
    QTRY_VERIFY_WITH_TIMEOUT(wait.result() == QDialog::Accepted, 20000);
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
            EXPECT_TRUE(QTest::qWaitFor([d] { return d->result() == QDialog::Accepted; }, 10000));
            return d->result();
        });
        EXPECT_TRUE(create()) << c.name;
        delete m_dm;
        m_dm = nullptr;
        EXPECT_EQ(modalsShown(), (QStringList{"F_DataServer", "F_SelectSQL"})) << c.name;
        ASSERT_EQ(ui::seam::messages().size(), 1) << c.name;
        EXPECT_TRUE(ui::seam::messages()[0].startsWith(QStringLiteral("数据库拒绝了登录："))) << ui::seam::messages()[0].toStdString();
        EXPECT_TRUE(ui::seam::messages()[0].contains("password")) << ui::seam::messages()[0].toStdString();
        // The dialog saved the password it connected with.
        EXPECT_EQ(DecipherOrPlain(settings::read(settings::Server_S_Pass), settings::cipherKey()), good);
    }
}

TEST_F(Bootstrap, PortTakenByAnotherProgramSaysSoAndOffersTheServerDialog)
{
    // Another program holds the port: it accepts connections and never answers.
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress("127.0.0.1"), quint16(port())));
    runWaitDialog();
    ui::seam::modal([](QDialog *d) {
        QTest::mouseClick(d->findChild<QPushButton *>("Button1"), Qt::LeftButton);
        // The attempt runs beside the window, which stays live.
        EXPECT_TRUE(static_cast<TF_SelectSQL *>(d)->connecting());
        EXPECT_TRUE(QTest::qWaitFor([d] { return !static_cast<TF_SelectSQL *>(d)->connecting(); }, 10000));
        QTest::mouseClick(d->findChild<QPushButton *>("Button2"), Qt::LeftButton);
        return d->result();
    });
    EXPECT_FALSE(create());
    EXPECT_EQ(modalsShown(), (QStringList{"F_DataServer", "F_SelectSQL"}));
    const QStringList shown = ui::seam::messages();
    ASSERT_GE(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("数据服务的端口已被其他程序占用："))) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains("Address already in use")) << shown[0].toStdString();
    EXPECT_EQ(ui::seam::shown().last().caption, QStringLiteral("连接失败"));
}

TEST_F(Bootstrap, ServerDialogShowsTheServerAndPortOfThePrivateInstance)
{
    TF_SelectSQL d(false, "5999", nullptr);
    EXPECT_EQ(d.findChild<QComboBox *>("AdvComboBox3")->currentText(), "127.0.0.1");
    EXPECT_FALSE(d.findChild<QComboBox *>("AdvComboBox3")->isEnabled());
    EXPECT_EQ(d.findChild<QLineEdit *>("AdvEdit2")->text(), "5999");
    EXPECT_EQ(d.server(), "127.0.0.1,5999");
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
        return widgets::runSave([&] { dm().InsertRz(text); });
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
        ASSERT_TRUE(saveLogLine(QStringLiteral("after ") + c.name)) << c.name << ui::seam::messages().join('\n').toStdString();
        EXPECT_EQ(ui::seam::messages(), QStringList{QString::fromUtf8(ConnectionLostText)}) << c.name;
        EXPECT_EQ(logLines(QStringLiteral("after ") + c.name), 1) << c.name;
        EXPECT_TRUE(FindProcess(m_server));
        // The session lock came back with the connection.
        EXPECT_EQ(lockHeldElsewhere("admin"), 1) << c.name;
    }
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
        start();
        ASSERT_GE(ui::seam::messages().size(), 1) << c.name;
        EXPECT_TRUE(ui::seam::messages().last().contains(QStringLiteral("Sys_Setup.ini")));
        EXPECT_TRUE(ui::seam::messages().last().contains(QStringLiteral("不能写入"))) << c.name;
        EXPECT_EQ(m_window->currentFrame()->objectName(), "F_Consumption1"); // the start went on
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
    QTcpServer squatter; // another program took the port meanwhile
    ASSERT_TRUE(squatter.listen(QHostAddress("127.0.0.1"), quint16(port())));
    ui::seam::clear();
    app::TF_LinkData link(&dm());
    QTest::mouseClick(link.findChild<QPushButton *>("Button1"), Qt::LeftButton);
    ASSERT_EQ(ui::seam::messages().size(), 1);
    EXPECT_TRUE(ui::seam::messages()[0].startsWith(QStringLiteral("连接数据库失败：数据服务没有启动："))) << ui::seam::messages()[0].toStdString();
    EXPECT_TRUE(ui::seam::messages()[0].contains("Address already in use")) << ui::seam::messages()[0].toStdString();
}
