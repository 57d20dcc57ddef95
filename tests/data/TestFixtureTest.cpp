#include "data/ConnectionString.h"
#include "EnvValue.h"
#include "TestDb.h"
#include <QSqlDatabase>
#include <stdexcept>

namespace {

// A fixture built on the database fixture, with the rows of its own that a fixture's
// setup writes.
class Derived : public kv::test::DbTest {
public:
    void setUp() { SetUp(); }
    void tearDown() { TearDown(); }
    bool wroteItsRows = false;

protected:
    void SetUp() override
    {
        DbTest::SetUp();
        exec("create table fixture_rows (id int)");
        wroteItsRows = true;
    }
    void TestBody() override {}
};

} // namespace

// A fixture whose database cannot be made stops there: the setups above it do not go on
// to write their rows, into whatever database the shared connection last knew.
TEST(DbFixture, ASetupThatCannotMakeItsDatabaseStopsEverySetupAboveIt)
{
    kv::test::EnvValue nowhere("KV_TEST_CLUSTER", QByteArray("/nonexistent/kv-cluster.ini"));
    Derived d;
    EXPECT_THROW(d.setUp(), std::runtime_error);
    EXPECT_FALSE(d.wroteItsRows);
    d.tearDown();
}

// Once a test has ended, the shared connection cannot be opened again onto its database
// by its name.
TEST(DbFixture, AnEndedTestsDatabaseIsNotReopenedByTheSharedConnection)
{
    {
        Derived d;
        d.setUp();
        ASSERT_TRUE(d.wroteItsRows);
        d.tearDown();
    }
    QSqlDatabase shared = QSqlDatabase::database(QString::fromLatin1(kv::data::SharedConnection));
    EXPECT_FALSE(shared.isOpen());
}
