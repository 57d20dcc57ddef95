#include "util/Dialogs.h"
#include "util/IniFile.h"
#include "util/Process.h"
#include "util/Settings.h"
#include "util/StringCipher.h"
#include "data/TDM.h"
#include "data/TF_DataServer.h"
#include "TestDb.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QThread>
#include <sys/stat.h>

using namespace kv;
using namespace kv::data;

namespace {
int runServerTool(const QString &exe, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(exe, args);
    p.waitForFinished(60000);
    return p.exitCode();
}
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
        writeTemplate("create table restored_marker (x integer);\ninsert into restored_marker values (42);\n");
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
    void startServer()
    {
        ASSERT_TRUE(QProcess::startDetached(m_server, {}));
        QString server, password, port;
        TDM::GetPort(server, password, port);
        ConnectionSettings s;
        s.server = server;
        s.password = password;
        s.database = "postgres";
        for (int i = 0; i < 200; ++i) {
            QSqlDatabase db = makeConnection("probe", s);
            if (db.open()) {
                db.close();
                return;
            }
            QThread::msleep(50);
        }
        FAIL() << "server did not start";
    }
    // Lets the wait dialog run for real, quickly.
    static void runWaitDialog()
    {
        ui::seam::modal([](QDialog *d) {
            static_cast<TF_DataServer *>(d)->setTickInterval(100);
            return d->exec();
        });
    }
    int databaseCount()
    {
        TMyADOQuery q(sharedConnection());
        q.setSql("select count(*) from pg_database where datname = :v0");
        q.setParams({QStringLiteral("Drassel_Car_Beauty")});
        q.Open();
        return q.Fields(0).AsInteger();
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
    m_dm = new TDM;
    m_dm->DataModuleCreate();
    EXPECT_TRUE(FindProcess(m_server));
    ASSERT_EQ(ui::seam::shown().size(), 1);
    EXPECT_EQ(ui::seam::shown()[0].text, "F_DataServer");
    QSqlDatabase db = sharedConnection();
    EXPECT_EQ(db.databaseName(), "Drassel_Car_Beauty");
    TMyADOQuery q(db);
    q.setSql("select x from restored_marker");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 42);
    EXPECT_TRUE(m_dm->ConnectionString().contains("Initial Catalog=Drassel_Car_Beauty"));
    EXPECT_TRUE(m_dm->ConnectionString().contains("Data Source=127.0.0.1,"));

    // A second start finds the database and restores nothing.
    delete m_dm;
    m_dm = new TDM;
    writeTemplate("this would fail;");
    m_dm->DataModuleCreate();
    EXPECT_EQ(ui::seam::shown().size(), 1); // server running: no dialog
}

TEST_F(Bootstrap, CancelledWaitDialogEndsTheProcess)
{
    ui::seam::modal([](QDialog *) { return int(QDialog::Rejected); });
    m_dm = new TDM;
    try {
        m_dm->DataModuleCreate();
        FAIL() << "the process should have ended";
    } catch (const test::ProcessEnded &e) {
        EXPECT_EQ(e.code, 0);
    }
    EXPECT_TRUE(ui::seam::messages().isEmpty());
}

TEST_F(Bootstrap, MissingTemplateGivesTheErrorEndsAndLeavesNoDatabase)
{
    startServer();
    QFile::remove(programDir() + "/Drassel_Car_Beauty");
    m_dm = new TDM;
    EXPECT_THROW(m_dm->DataModuleCreate(), test::ProcessEnded);
    ASSERT_EQ(ui::seam::messages().size(), 1);
    EXPECT_TRUE(ui::seam::messages()[0].startsWith(QStringLiteral("连接数据库或创建数据库错误："))) << ui::seam::messages()[0].toStdString();
    EXPECT_EQ(ui::seam::shown()[0].caption, QStringLiteral("系统信息"));
    EXPECT_EQ(databaseCount(), 0);
}

TEST_F(Bootstrap, FailingTemplateGivesTheServerTextAndLeavesNoDatabase)
{
    startServer();
    writeTemplate("create table a (x integer);\ninsert into a values ('not a number');\n");
    m_dm = new TDM;
    EXPECT_THROW(m_dm->DataModuleCreate(), test::ProcessEnded);
    ASSERT_EQ(ui::seam::messages().size(), 1);
    EXPECT_TRUE(ui::seam::messages()[0].contains("not a number")) << ui::seam::messages()[0].toStdString();
    EXPECT_EQ(databaseCount(), 0);
}

TEST_F(Bootstrap, PlainPasswordLeftByAnOlderInstallationIsAccepted)
{
    startServer();
    QString server, password, port;
    TDM::GetPort(server, password, port);
    settings::write(settings::Server_S_Pass, password); // as an older installation stored it
    m_dm = new TDM;
    m_dm->DataModuleCreate();
    EXPECT_TRUE(sharedConnection().isOpen());
}
