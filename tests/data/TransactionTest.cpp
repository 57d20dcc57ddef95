#include "data/DbError.h"
#include "data/SavePattern.h"
#include "data/TMyADOQuery.h"
#include "TestDb.h"

using namespace kv;
using namespace kv::data;

class TransactionTest : public test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        exec("create table t_t (name varchar(20) primary key)");
    }
    static void insert(const char *name)
    {
        TMyADOQuery q;
        q.setSql("insert into t_t (name) values (:v0)");
        q.setParams({QString::fromLatin1(name)});
        q.ExecSQL();
    }
};

// However the inner part of a save fails, and whether or not the code around it goes on,
// the whole save is undone and reported as failed.
TEST_F(TransactionTest, NestedSaveWhoseInnerPartFailsLeavesNothingAndReportsFailure)
{
    struct Case {
        const char *name;
        std::function<void(TRmoHelper &)> inner;
    };
    const Case cases[] = {
        {"a save inside the save", [](TRmoHelper &h) {
             saveInTransaction(h, [] { insert("b"); });
         }},
        {"an inner save whose error is swallowed", [](TRmoHelper &h) {
             try {
                 saveInTransaction(h, [] { insert("b"); });
             } catch (const DbError &) {
             }
         }},
        {"an inner guard whose error is swallowed", [](TRmoHelper &h) {
             try {
                 TransactionGuard inner(h);
                 insert("b");
                 inner.commit();
             } catch (const DbError &) {
             }
         }},
        {"an inner rollback", [](TRmoHelper &h) {
             insert("b");
             h.RollbackTrans();
         }},
        {"an inner commit that is swallowed", [](TRmoHelper &h) {
             try {
                 h.CommitTrans();
             } catch (const DbError &) {
             }
         }},
        {"a failed statement whose error is swallowed", [](TRmoHelper &) {
             try {
                 insert("a"); // duplicate
             } catch (const DbError &) {
             }
         }},
    };
    for (const Case &c : cases) {
        const SaveOutcome out = saveInTransaction(helper(), [&] {
            insert("a");
            c.inner(helper());
            insert("c"); // the code after the inner part goes on
        });
        EXPECT_EQ(out.status, SaveOutcome::Failed) << c.name;
        EXPECT_EQ(out.caption, "保存失败") << c.name;
        EXPECT_FALSE(out.text.isEmpty()) << c.name;
        EXPECT_EQ(count("t_t"), 0) << c.name;
        EXPECT_FALSE(helper().inTransaction()) << c.name;
        EXPECT_FALSE(helper().isDoomed()) << c.name;
    }
    // The helper is sound again.
    EXPECT_TRUE(saveInTransaction(helper(), [] { insert("d"); }).saved());
    EXPECT_EQ(count("t_t"), 1);
}

TEST_F(TransactionTest, BeginInsideATransactionThrowsAndDoomsIt)
{
    helper().BeginTrans();
    insert("a");
    EXPECT_THROW(helper().BeginTrans(), NestedTransaction);
    EXPECT_TRUE(helper().isDoomed());
    EXPECT_THROW(helper().CommitTrans(), DbError);
    EXPECT_FALSE(helper().inTransaction());
    EXPECT_EQ(count("t_t"), 0);
    // A commit with nothing open is a failure too, never a silent success.
    EXPECT_THROW(helper().CommitTrans(), DbError);
    helper().RollbackTrans(); // harmless
}

TEST_F(TransactionTest, RefusalRollsBackAndKeepsTextCaptionAndField)
{
    const SaveOutcome out = saveInTransaction(helper(), [] {
        insert("a");
        throw SaveRefused("名称已经存在！", "错误", "AdvEdit2");
    });
    EXPECT_EQ(out.status, SaveOutcome::Refused);
    EXPECT_EQ(out.text, "名称已经存在！");
    EXPECT_EQ(out.caption, "错误");
    EXPECT_EQ(out.field, "AdvEdit2");
    EXPECT_EQ(count("t_t"), 0);
    EXPECT_TRUE(saveInTransaction(helper(), [] { insert("a"); }).saved());
    EXPECT_EQ(count("t_t"), 1);
}

TEST_F(TransactionTest, AFailedCommitIsReportedAndTheStatementKept)
{
    exec("create table t_d (id int primary key, ref varchar(20) references t_t (name) deferrable initially deferred)");
    const SaveOutcome out = saveInTransaction(helper(), [] {
        TMyADOQuery q;
        q.setSql("insert into t_d (id, ref) values (1, 'none')"); // fails only at the commit
        q.ExecSQL();
    });
    EXPECT_EQ(out.status, SaveOutcome::Failed);
    EXPECT_EQ(out.statement, "COMMIT");
    EXPECT_EQ(count("t_d"), 0);
    EXPECT_FALSE(helper().inTransaction());
}
