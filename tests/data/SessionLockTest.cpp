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
