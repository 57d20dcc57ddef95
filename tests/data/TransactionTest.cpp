#include "data/DbError.h"
#include "data/SavePattern.h"
#include "data/TMyADOQuery.h"
#include "util/Dialogs.h"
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
             saveInTransaction(h, [](data::Tx &) { insert("b"); });
         }},
        {"an inner save whose error is swallowed", [](TRmoHelper &h) {
             try {
                 saveInTransaction(h, [](data::Tx &) { insert("b"); });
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
        const SaveOutcome out = saveInTransaction(helper(), [&](data::Tx &) {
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
    EXPECT_TRUE(saveInTransaction(helper(), [](data::Tx &) { insert("d"); }).saved());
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
    const SaveOutcome out = saveInTransaction(helper(), [](data::Tx &) {
        insert("a");
        throw SaveRefused("名称已经存在！", "错误", "AdvEdit2");
    });
    EXPECT_EQ(out.status, SaveOutcome::Refused);
    EXPECT_EQ(out.text, "名称已经存在！");
    EXPECT_EQ(out.caption, "错误");
    EXPECT_EQ(out.field, "AdvEdit2");
    EXPECT_EQ(count("t_t"), 0);
    EXPECT_TRUE(saveInTransaction(helper(), [](data::Tx &) { insert("a"); }).saved());
    EXPECT_EQ(count("t_t"), 1);
}

TEST_F(TransactionTest, AFailedCommitIsReportedAndTheStatementKept)
{
    exec("create table t_d (id int primary key, ref varchar(20) references t_t (name) deferrable initially deferred)");
    const SaveOutcome out = saveInTransaction(helper(), [](data::Tx &) {
        TMyADOQuery q;
        q.setSql("insert into t_d (id, ref) values (1, 'none')"); // fails only at the commit
        q.ExecSQL();
    });
    EXPECT_EQ(out.status, SaveOutcome::Failed);
    EXPECT_EQ(out.statement, "COMMIT");
    EXPECT_EQ(count("t_d"), 0);
    EXPECT_FALSE(helper().inTransaction());
}

// A save that meets another desk's (a deadlock, a serialization failure) runs again whole,
// a few times, unless it showed the operator something; then, or when it keeps meeting,
// the operator reads one Chinese sentence. Other failures are never run again.
TEST_F(TransactionTest, ASaveMeetingAnotherDesksRunsAgainWholeAFewTimes)
{
    struct Case {
        const char *name;
        int retries;
        int conflicts;         // attempts that fail before one that would not
        const char *sqlState;
        bool showsSomething;
        int attempts;
        SaveOutcome::Status status;
        QString text;
    };
    const Case cases[] = {
        {"a deadlock twice, then through", 3, 2, "40P01", false, 3, SaveOutcome::Saved, {}},
        {"a serialization failure once", 3, 1, "40001", false, 2, SaveOutcome::Saved, {}},
        {"meeting every time", 3, 99, "40P01", false, 4, SaveOutcome::Failed, ConflictText},
        {"the retry switched off", 0, 1, "40P01", false, 1, SaveOutcome::Failed, ConflictText},
        {"a box shown in the save", 3, 1, "40P01", true, 1, SaveOutcome::Failed, ConflictText},
        {"another failure", 3, 1, "23505", false, 1, SaveOutcome::Failed, "duplicate or deadlock detected"},
    };
    const int saved = conflictRetries();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec("delete from t_t");
        setConflictRetries(c.retries);
        int attempts = 0;
        if (c.showsSomething)
            ui::seam::expectMessage("请稍候");
        const SaveOutcome out = saveInTransaction(helper(), [&](data::Tx &) {
            ++attempts;
            insert("a"); // undone by every failed attempt, or the next one could not insert it
            if (c.showsSomething)
                ui::message("请稍候", "系统提示");
            if (attempts <= c.conflicts)
                throw DbError("duplicate or deadlock detected", "select 1", QString::fromLatin1(c.sqlState));
        });
        EXPECT_EQ(attempts, c.attempts);
        EXPECT_EQ(out.status, c.status);
        EXPECT_EQ(out.text, c.text);
        if (!out.saved()) {
            EXPECT_EQ(out.caption, "保存失败");
        }
        EXPECT_EQ(count("t_t"), out.saved() ? 1 : 0);
        EXPECT_FALSE(helper().inTransaction());
    }
    setConflictRetries(saved);
}
