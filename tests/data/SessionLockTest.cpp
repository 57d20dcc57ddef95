#include "data/Session.h"
#include "data/TDM.h"
#include "TestDb.h"

using namespace kv;
using namespace kv::data;

namespace {
class SessionLock : public test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        m_dm = std::make_unique<TDM>();
        m_dm->attachShared(&helper());
    }
    void TearDown() override
    {
        m_dm.reset();
        DbTest::TearDown();
    }
    // What another desk's program gets when it claims the name on its own connection.
    static int claimOn(QSqlDatabase db, const QString &name) { return test::claimSessionLock(db, name); }
    std::unique_ptr<TDM> m_dm;
};
} // namespace

TEST_F(SessionLock, ANameHeldByOneConnectionIsRefusedOnAnotherUntilFreed)
{
    QSqlDatabase other = openSecond("desk2");
    EXPECT_TRUE(m_dm->GetUse("bob"));
    EXPECT_EQ(claimOn(other, "bob"), 1);
    EXPECT_EQ(claimOn(other, "alice"), 0);
    EXPECT_FALSE(m_dm->GetUse("alice"));
    m_dm->ExitUse("bob");
    EXPECT_EQ(claimOn(other, "bob"), 0);
    EXPECT_FALSE(m_dm->GetUse("bob"));
}

TEST_F(SessionLock, FreeingANameThisConnectionDoesNotHoldChangesNothing)
{
    QSqlDatabase other = openSecond("desk2");
    EXPECT_EQ(claimOn(other, "bob"), 0);
    m_dm->ExitUse("bob"); // another desk's lock
    m_dm->ExitUse("nobody");
    EXPECT_FALSE(m_dm->GetUse("bob"));
}

// Two operator names whose 32-bit name hashes are equal are still two locks.
TEST_F(SessionLock, NamesWithOneShortHashAreTwoLocks)
{
    const QString a = "op46139", b = "op103397";
    ASSERT_EQ(scalar("select hashtext(:v0) = hashtext(:v1)", {"veskcar" + a, "veskcar" + b}).toBool(), true);
    QSqlDatabase other = openSecond("desk2");
    EXPECT_TRUE(m_dm->GetUse(a));
    EXPECT_EQ(claimOn(other, b), 0);
    EXPECT_EQ(claimOn(other, a), 1);
}

// The session lock is of its own kind: holding the lock that the schema upgrade takes, or
// any lock of the two-key form, never makes a name look logged in.
TEST_F(SessionLock, IsNotOfTheUpgradeLocksKind)
{
    QSqlDatabase other = openSecond("desk2");
    TMyADOQuery q(other);
    q.setSql("select hashtext('veskcarbob')");
    q.Open();
    const int oldKey = q.Fields(0).AsInteger();
    for (const QString &sql : {QStringLiteral("select pg_advisory_lock(19286, 1106)"),
                               QStringLiteral("select pg_advisory_lock(19286, %1)").arg(oldKey)})
        execScript(other, sql);
    EXPECT_TRUE(m_dm->GetUse("bob"));
    EXPECT_EQ(scalar("select count(*) from pg_locks where locktype = 'advisory' and pid = pg_backend_pid() "
                     "and objsubid = 1 and granted").toInt(), 1);
}
