/*
 * Tests how the data module recovers when its shared connection's server session is killed. A
 * second connection terminates the shared session by pid, either between saves or in the middle of
 * one. The tests then check that exactly one connection-lost message is shown, that the next save
 * or read succeeds on a fresh session, and that a save cut off midway leaves none of its rows.
 */
#include "data/Connection.h"
#include "widgets/RunSave.h"
#include "data/Session.h"
#include "data/TDM.h"
#include "util/Dialogs.h"
#include "TestDb.h"
#include <QTest>

using namespace kv;
using namespace kv::data;

namespace {
// The data module on a database of its own; another desk's connection ends this one's
// server session, as a server restart or a cut link would.
class Connection : public test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        m_dm = std::make_unique<TDM>();
        m_dm->attachShared(&helper());
        session() = Session{};
        session().CurrentUser = "admin";
        // Routes the keeper's connection-lost notice into ui::message, where ui::seam records it
        // for the assertions.
        ConnectionKeeper::setNotify([](const QString &text) { ui::message(text, QStringLiteral("系统信息")); });
        // A separate session does the killing, because the shared one cannot outlive its own
        // termination.
        m_other = openSecond("other");
    }
    void TearDown() override
    {
        ConnectionKeeper::setNotify(nullptr);
        m_dm.reset();
        DbTest::TearDown();
    }
    // Opened on the shared connection, so this is the pid dropShared must end.
    int backend()
    {
        TMyADOQuery q;
        q.setSql("select pg_backend_pid()");
        q.Open();
        return q.Fields(0).AsInteger();
    }
    // Ends the shared connection's server session and waits until its socket has heard.
    void dropShared(int pid)
    {
        TMyADOQuery q(m_other);
        // The 5000 ms argument makes the server wait for the process to exit, and the assertion
        // fails if it did not end in time.
        q.setSql("select pg_terminate_backend(:v0, 5000)");
        q.setParams({pid});
        q.Open();
        ASSERT_TRUE(q.Fields(0).AsBoolean());
        // Gives the client socket time to see the closed far end before the next statement.
        QTest::qWait(50);
    }
    bool saveLogLine(const QString &text)
    {
        return widgets::runSave([&] { m_dm->InsertRz(text); });
    }
    int logLines(const QString &text) { return count("Sys_Log", "NR = :v0", {text}); }

    std::unique_ptr<TDM> m_dm;
    QSqlDatabase m_other;
};
} // namespace

TEST_F(Connection, DroppedBetweenTwoSavesCostsOneMessageAndTheNextSaveSucceeds)
{
    ASSERT_TRUE(saveLogLine("first"));
    int reclaimed = 0;
    // Counts reconnections so the test can show exactly one happened for the drop.
    QObject::connect(m_dm.get(), &TDM::reconnected, [&] { ++reclaimed; });
    dropShared(backend());
    ASSERT_TRUE(saveLogLine("second"));
    // Exactly one message, with the save still reported as successful.
    EXPECT_EQ(ui::seam::messages(), QStringList{QString::fromUtf8(ConnectionLostText)});
    EXPECT_EQ(logLines("second"), 1);
    EXPECT_EQ(reclaimed, 1);
    // Statements prepared on the old connection run on the new one.
    ASSERT_TRUE(saveLogLine("third"));
    EXPECT_EQ(logLines("third"), 1);
    EXPECT_EQ(ui::seam::messages().size(), 1);
}

// The "before" insert ran on the killed session, so c_t must end empty. The failure is shown once,
// with its own caption, and the following save reconnects without a second message.
TEST_F(Connection, DroppedInsideASaveFailsItWholeInChineseAndTheNextSaveReconnectsSilently)
{
    exec("create table c_t (name text)");
    const int pid = backend();
    const bool saved = widgets::runSave([&] {
        TMyADOQuery q;
        q.setSql("insert into c_t values (:v0)");
        q.setParams({QStringLiteral("before")});
        q.ExecSQL();
        dropShared(pid);
        q.setParams({QStringLiteral("after")});
        q.ExecSQL();
    });
    EXPECT_FALSE(saved);
    ASSERT_EQ(ui::seam::shown().size(), 1);
    EXPECT_EQ(ui::seam::shown()[0].text, QString::fromUtf8(ConnectionLostText));
    EXPECT_EQ(ui::seam::shown()[0].caption, QStringLiteral("保存失败"));
    ASSERT_TRUE(saveLogLine("next"));
    EXPECT_EQ(ui::seam::shown().size(), 1); // told once
    EXPECT_EQ(count("c_t"), 0);
    EXPECT_EQ(logLines("next"), 1);
}

TEST_F(Connection, AReadAfterTheDropReconnectsAndAnswers)
{
    // The module's own query object keeps its prepared statement and parameters across the Close
    // and the drop.
    TMyADOQuery &q = m_dm->ADOQuery();
    q.setSql("select count(*) from Users where U_Name <> :v0");
    q.setParams({QStringLiteral("nobody")});
    q.Open();
    const int users = q.Fields(0).AsInteger();
    q.Close();
    dropShared(backend());
    q.Open(); // the statement prepared before the drop
    EXPECT_EQ(q.Fields(0).AsInteger(), users);
    EXPECT_EQ(ui::seam::messages().size(), 1);
}
