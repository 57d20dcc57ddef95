#include "data/SavePattern.h"
#include "pos/VoidStore.h"
#include "FrontDesks.h"
#include "PosDbTest.h"
#include "Patience.h"
#include "data/ConnectionString.h"
#include <QSqlError>
#include <QSqlQuery>
#include <future>
#include <stdexcept>
#include <thread>

using namespace kv;
using namespace kv::data;
using namespace kv::pos;

namespace {
Money m(const char *text) { return Money::fromText(QString::fromLatin1(text)); }
const char *const Products[] = {"00011", "00012", "00013", "00014", "00015", "00016"};
const QString RowsChanged = QStringLiteral("欠款记录已经改变，请重新选择！");
} // namespace

// Saves of two desks that meet on the same rows, each desk a process with its own
// connection, the order they meet in held by the test: each ends with the saves it
// should, and with the retry switched off the server never has to break a deadlock.
class TwoDeskTest : public test::PosDbTest {
protected:
    void SetUp() override
    {
        PosDbTest::SetUp();
        for (const char *p : Products) {
            exec("insert into Product (P_ID, P_Name, P_S_Price) values (:v0, :v0, 10)", {p});
            exec("insert into Stock (P_ID, Chain_ID, P_SL, P_CBJ) values (:v0, '', 1000, 6)", {p});
        }
    }
    // The server's ids of the test's own backends: the shared connection's and the others'.
    QString ownBackends(const QList<QSqlDatabase> &others)
    {
        QStringList pids {scalar("select pg_backend_pid()").toString()};
        for (const QSqlDatabase &db : others) {
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec("select pg_backend_pid()") && q.next()) << q.lastError().text().toStdString();
            pids << q.value(0).toString();
        }
        return pids.join(u',');
    }
    // The deadlocks the server has broken in this database. A backend reports them at the
    // latest when it ends, so every backend but the test's own is gone first: the desks',
    // and one that the setup left on its way out (counting them instead would take it for
    // one of the test's own).
    qint64 deadlocks(const QString &own)
    {
        const QString others = QString("datname = current_database() and pid not in (%1)").arg(own);
        test::waitUntil([&] { return count("pg_stat_activity", others) == 0; });
        EXPECT_EQ(count("pg_stat_activity", others), 0);
        scalar("select pg_stat_clear_snapshot()");
        return scalar("select deadlocks from pg_stat_database where datname = current_database()").toLongLong();
    }
    // Statements of this database that wait for a lock.
    int lockWaiters() { return count("pg_stat_activity", "datname = current_database() and wait_event_type = 'Lock'"); }
    // Whether another connection can take the row at once.
    static bool rowFree(QSqlDatabase other, const QString &table, const QString &where)
    {
        try {
            execScript(other, QString("begin; select 1 from %1 where %2 for update nowait; rollback").arg(table, where));
            return true;
        } catch (const DbError &) {
            execScript(other, "rollback");
            return false;
        }
    }
    // Waits until one statement of this database waits for a lock.
    bool oneWaits()
    {
        return test::waitUntil([&] { return lockWaiters() == 1; });
    }
    // A member bill of 0000001 as a sale writes it (ledger row, payment record, the
    // member's totals), with one line per product; its id.
    int bill(int n, Money due, Money paid, bool products)
    {
        const QString order = QStringLiteral("20200101%1").arg(n, 6, 10, QChar(u'0'));
        const int id = scalar("insert into Member_Account (Member_ID, Date_Time, DJ_ID, U_Name, YS, SS, YH, XJ, "
                              "Consumption_ZT) values ('0000001', '2026-12-16 10:00', :v0, 'cashier', "
                              "cast(:v1 as numeric), cast(:v2 as numeric), 0, cast(:v2 as numeric), 2) returning id",
                              {order, due.toString(), paid.toString()})
                           .toInt();
        if (!paid.isZero())
            exec("insert into Member_Account_FKJL (Member_ID, Date_Time, DJ_ID, U_Name, SS, YH, XJ, Consumption_ZT, "
                 "Fk_zt) values ('0000001', '2026-12-16 10:00', :v0, 'cashier', cast(:v1 as numeric), 0, "
                 "cast(:v1 as numeric), 2, 2)",
                 {order, paid.toString()});
        exec("update Member set Member_YS = coalesce(Member_YS, 0) + cast(:v0 as numeric), "
             "Member_SS = coalesce(Member_SS, 0) + cast(:v1 as numeric), "
             "Member_xfje = Member_xfje + cast(:v0 as numeric)",
             {due.toString(), paid.toString()});
        if (products)
            for (const char *p : Products)
                exec("insert into Member_Consumption (Member_ID, Consumption_id, U_name, T_ID, zt, dj, sl) "
                     "values ('0000001', :v0, 'cashier', :v1, 2, 10, 1)",
                     {order, p});
        return id;
    }
    // Every product's stock equals what it started with and its movements.
    void expectStockFollowsItsMovements()
    {
        EXPECT_EQ(count("Stock s", "P_SL <> 1000 + coalesce((select sum(c.sl) from StockChange c "
                                   "where c.P_ID = s.P_ID), 0)"),
                  0);
    }
};

// A void and a repayment of the same debt, in both orders: a third connection holds the
// member, both desks queue for it, and whichever asked first saves; the other is refused
// with what changed, never both and never a deadlock. The payment history counts each
// amount once.
TEST_F(TwoDeskTest, AVoidAndARepaymentOfOneDebtEndWithOneSaveAndOneRefusal)
{
    QSqlDatabase gate = openSecond("gate");
    QSqlDatabase holder = openSecond("holder");
    const QString own = ownBackends({gate, holder});
    const qint64 before = deadlocks(own);
    const struct {
        const char *name;
        int first; // the desk that asks first: 0 voids, 1 repays
        QStringList answers;
    } cases[] = {{"the void first", 0, {"saved", RowsChanged}},
                 {"the repayment first", 1, {voids::repaidText(m("20")), "saved"}}};
    int repaid = 0;
    {
        test::FrontDesks desks(clusterServer(), databaseName(), {"desk1", "desk2"}, gate);
        for (int i = 0; i < 2; ++i)
            ASSERT_EQ(desks.run(i, "retries 0"), "saved");
        int n = 0;
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            const int id = bill(n++, m("30"), m("10"), false);
            const QString commands[] = {QString("void %1").arg(id), QString("repay 0000001 20 %1").arg(id)};
            execScript(holder, "begin; select 1 from Member where Member_ID = '0000001' for update");
            desks.send(c.first, commands[c.first]);
            ASSERT_TRUE(test::waitUntil([&] { return lockWaiters() == 1; }));
            desks.send(1 - c.first, commands[1 - c.first]);
            ASSERT_TRUE(test::waitUntil([&] { return lockWaiters() == 2; }));
            execScript(holder, "rollback");
            const QStringList a{desks.answer(0), desks.answer(1)};
            EXPECT_EQ(a, c.answers);
            repaid += c.first;
        }
    }
    EXPECT_EQ(deadlocks(own), before);
    EXPECT_EQ(count("Member_Account"), repaid);
    // The member's received total is what the payment records hold.
    EXPECT_EQ(Money::fromVariant(scalar("select Member_SS from Member")),
              Money::fromVariant(scalar("select coalesce(sum(SS), 0) from Member_Account_FKJL")));
    EXPECT_EQ(Money::fromVariant(scalar("select Member_SS from Member")), m("30") * repaid);
    EXPECT_EQ(Money::fromVariant(scalar("select Member_YS - Member_SS - Member_YH from Member")), Money());
}

// A member bill voided while another desk sells the same products, rung up in the other
// order, with zero-stock sales on; and a purchase of them against the same sale. A third
// connection holds the lowest code's stock row and both saves queue behind it: taking
// the rows in code order, neither holds one the other waits for, so both go through and
// no deadlock is ever broken.
TEST_F(TwoDeskTest, StockRowsAreTakenInProductCodeOrderByEverySave)
{
    // The seller's bill: every product, the highest code first.
    for (auto it = std::rbegin(Products); it != std::rend(Products); ++it)
        exec("insert into T_Consumption (T_ID, T_Name, zt, dj, sl, tcbz, U_Name) values (:v0, :v0, 2, 10, 1, '', "
             "'desk2')",
             {*it});
    // The buyer's document: every product, in code order.
    for (const char *p : Products)
        exec("insert into TempTable (p_id, dj, sl, U_Name, Chain_ID, Chain_Name) values (:v0, 6, 2, 'desk1', '', '')",
             {p});
    QSqlDatabase gate = openSecond("gate");
    QSqlDatabase holder = openSecond("holder");
    const QString own = ownBackends({gate, holder});
    const qint64 before = deadlocks(own);
    const struct {
        const char *name;
        bool voids;
    } races[] = {{"void against sale", true}, {"purchase against sale", false}};
    {
        test::FrontDesks desks(clusterServer(), databaseName(), {"desk1", "desk2"}, gate);
        for (int i = 0; i < 2; ++i)
            ASSERT_EQ(desks.run(i, "retries 0"), "saved");
        int n = 0;
        for (const auto &r : races) {
            SCOPED_TRACE(r.name);
            const QString first = r.voids ? QString("void %1").arg(bill(n++, m("60"), m("60"), true)) : QString("purchase");
            execScript(holder, QString("begin; select 1 from Stock where P_ID = '%1' for update").arg(Products[0]));
            desks.send(0, first);
            ASSERT_TRUE(test::waitUntil([&] { return lockWaiters() == 1; }));
            desks.send(1, "sale 无 1 credit");
            ASSERT_TRUE(test::waitUntil([&] { return lockWaiters() == 2; }));
            execScript(holder, "rollback");
            EXPECT_EQ(QStringList({desks.answer(0), desks.answer(1)}), QStringList({"saved", "saved"}));
        }
    }
    EXPECT_EQ(deadlocks(own), before);
    expectStockFollowsItsMovements();
    EXPECT_EQ(count("StockChange", "zt = 7"), int(std::size(Products)));
    EXPECT_EQ(count("StockChange", "zt = 2"), int(std::size(Products)));
    EXPECT_EQ(count("StockChange", "zt = 6"), 2 * int(std::size(Products)));
}

// One deadlock, provoked: two other connections share the second of the sale's stock
// rows, the sale takes the first and waits for the first sharer; the second sharer then
// asks for the first row, and only once it waits does the first sharer let go. The sale's
// wait for the second sharer begins with the cycle already there, so the sale's own check
// finds it (the second sharer puts its check off for minutes) and the server fails the
// sale, which runs again and saves once the other connection is done; with the retry
// switched off the operator reads the sentence, not the server's text.
TEST_F(TwoDeskTest, AProvokedDeadlockIsRetriedToSuccess)
{
    for (const char *p : {Products[0], Products[1]})
        exec("insert into T_Consumption (T_ID, T_Name, zt, dj, sl, tcbz, U_Name) values (:v0, :v0, 2, 10, 1, '', "
             "'desk1')",
             {p});
    const struct {
        int retries;
        QString answer;
        int bills;
    } cases[] = {{3, "saved", 1}, {0, ConflictText, 0}};
    QSqlDatabase gate = openSecond("gate");
    QSqlDatabase sharer = openSecond("sharer");
    const QString own = ownBackends({gate, sharer});
    const QString shareSecond = QString("select 1 from Stock where P_ID = '%1' for share").arg(Products[1]);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.retries);
        exec("delete from Member_Account");
        const qint64 before = deadlocks(own);
        {
            test::FrontDesks desks(clusterServer(), databaseName(), {"desk1"}, gate);
            ASSERT_EQ(desks.run(0, QString("retries %1").arg(c.retries)), "saved");
            execScript(sharer, "begin; " + shareSecond);
            // The second sharer, on a thread of its own so that the test goes on while it waits.
            std::promise<void> shared, go;
            QString failed;
            std::thread holder([&, server = clusterServer(), database = databaseName()] {
                {
                    ConnectionSettings s;
                    s.server = server;
                    s.database = database;
                    QSqlDatabase db = makeConnection("holder", s);
                    try {
                        if (!db.open())
                            throw std::runtime_error(db.lastError().text().toStdString());
                        execScript(db, "set application_name = 'holder'; set deadlock_timeout = '10min'; begin; " + shareSecond);
                        shared.set_value();
                        go.get_future().wait();
                        // Returns once the server has failed the sale.
                        execScript(db, QString("select 1 from Stock where P_ID = '%1' for update").arg(Products[0]));
                        execScript(db, "rollback");
                    } catch (const std::exception &e) {
                        failed = QString::fromUtf8(e.what());
                        try {
                            shared.set_value();
                        } catch (const std::future_error &) {
                        }
                    }
                    db.close();
                }
                QSqlDatabase::removeDatabase("holder");
            });
            shared.get_future().wait();
            desks.send(0, "sale 无 0 credit");
            const bool saleWaits = oneWaits();
            go.set_value();
            const bool holderWaits = test::waitUntil([&] {
                return count("pg_stat_activity", "datname = current_database() and application_name = 'holder' and wait_event_type = 'Lock'") == 1;
            });
            execScript(sharer, "rollback");
            holder.join();
            ASSERT_EQ(failed, QString());
            ASSERT_TRUE(saleWaits);
            ASSERT_TRUE(holderWaits);
            EXPECT_EQ(desks.answer(0), c.answer);
        }
        EXPECT_EQ(deadlocks(own), before + 1);
        EXPECT_EQ(count("Member_Account"), c.bills);
    }
}

// Whatever the zero-stock setting, and for a package use too, a sale takes its stock rows
// in product code order, not in the order the lines were rung up or the packages bought:
// waiting for the lowest code, it holds none of the others.
TEST_F(TwoDeskTest, ASaleTakesItsStockRowsInProductCodeOrder)
{
    // Rung up and bought the higher code first.
    for (const char *p : {Products[1], Products[0]})
        exec("insert into T_Consumption (T_ID, T_Name, zt, dj, sl, tcbz, U_Name) values (:v0, :v0, 2, 10, 1, '', "
             "'desk1')",
             {p});
    const int high = package(Products[1], 5, 1), low = package(Products[0], 5, 1);
    const struct {
        const char *name;
        QString command;
    } cases[] = {
        {"zero-stock sales on", "sale 无 1 credit"},
        {"zero-stock sales off", "sale 无 0 credit"},
        {"a package use", QString("use 0000001 %1 1 %2 1").arg(high).arg(low)},
    };
    test::FrontDesks desks(clusterServer(), databaseName(), {"desk1"}, openSecond("gate"));
    QSqlDatabase holder = openSecond("holder"), other = openSecond("other");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        execScript(holder, QString("begin; select 1 from Stock where P_ID = '%1' for update").arg(Products[0]));
        desks.send(0, c.command);
        ASSERT_TRUE(oneWaits());
        EXPECT_TRUE(rowFree(other, "Stock", QString("P_ID = '%1'").arg(Products[1])));
        execScript(holder, "rollback");
        EXPECT_EQ(desks.answer(0), "saved");
    }
}

// A save of a member's bill waits for the member before it takes the bill: while another
// desk holds the member, the bill is free.
TEST_F(TwoDeskTest, ASaveOfAMembersBillTakesTheMemberFirst)
{
    test::FrontDesks desks(clusterServer(), databaseName(), {"desk1"}, openSecond("gate"));
    QSqlDatabase holder = openSecond("holder"), other = openSecond("other");
    const struct {
        const char *name;
        const char *command; // %1: the bill
        const char *answer;
    } cases[] = {
        {"a void", "void %1", "saved"},
        {"a repayment", "repay 0000001 20 %1", "saved"},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int id = bill(n++, m("30"), m("10"), false);
        execScript(holder, "begin; select 1 from Member where Member_ID = '0000001' for update");
        desks.send(0, QString(c.command).arg(id));
        ASSERT_TRUE(oneWaits());
        EXPECT_TRUE(rowFree(other, "Member_Account", QString("id = %1").arg(id)));
        execScript(holder, "rollback");
        EXPECT_EQ(desks.answer(0), c.answer);
    }
}
