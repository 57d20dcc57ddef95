/*
 * Runs the stock procedures on a test database: each movement updates the Stock row of its product
 * and branch and appends a StockChange row. Transfers, openings and staged lines build on the same
 * tables. Results are read as trim_scale text, so decimals compare without trailing zeros. Desk
 * runs one sale on its own connection and thread. StockConcurrency holds this side's transaction
 * open until that desk is seen waiting on a lock, then commits and checks that both movements
 * count.
 */
#include "data/ConnectionString.h"
#include "Patience.h"
#include "data/DbError.h"
#include "ProcTestSupport.h"
#include "data/TMyADOQuery.h"
#include <QSqlQuery>
#include <QThread>
#include <atomic>
#include <thread>

using namespace kv;
using namespace kv::test;

namespace {

// One step of a sequence: sl, dj and zt are passed to move(), and the rest are the texts expected
// afterwards.
struct Move {
    const char *sl;
    const char *dj;
    int zt;
    // After the movement: the movement's cost and quantity after, the stock row.
    const char *cb;
    const char *kcSl;
    const char *stockQty;
    const char *stockCost;
};

class StockTest : public ProcTest {
protected:
    void SetUp() override
    {
        ProcTest::SetUp();
        exec("insert into Product (P_ID, P_Name, P_S_Price) values ('00001', '机油', 9), ('00002', '蜡', 30)");
    }
    // The empty seventh argument is the branch id, as BranchesKeepTheirOwnStock shows with A and
    // B, so these movements all book the branch with the empty id.
    void move(const QString &product, const QString &sl, const QString &dj, int zt, QSqlDatabase db = {})
    {
        call("p_Insert_Stock", {product, sl, dj, "20240301100000", "2024-03-01 10:00", "admin", "", "",
                                zt, QStringLiteral("变动"), ""}, db);
    }
    QStringList stock(const QString &product)
    {
        const auto r = rows("select trim_scale(P_SL)::text, trim_scale(P_CBJ)::text from Stock where P_ID = :v0",
                            {product});
        return r.isEmpty() ? QStringList() : r.first();
    }
    QStringList lastMove()
    {
        const auto r = rows("select trim_scale(cb)::text, trim_scale(KC_sl)::text from StockChange "
                            "order by ctid desc limit 1");
        return r.isEmpty() ? QStringList() : r.first();
    }
};

} // namespace

TEST_F(StockTest, MovingAverageCostThroughASequence)
{
    // For kinds 6 and 7 the movement's cb is the average, while for kinds 3 to 5 it is the
    // movement's own price, and the stock cost stays 5.75 throughout. For the last row, 3*10 +
    // 35*5.75 = 231.25, and 231.25 / 45 = 5.13888…, stored as 5.1389.
    const Move moves[] = {
        {"10", "5", 1, "5", "10", "10", "5"},         // opening: creates the row at its price
        {"30", "6", 2, "5.75", "40", "40", "5.75"},   // (6*30 + 10*5) / 40
        {"-4", "9", 6, "5.75", "36", "36", "5.75"},   // a sale carries the average cost
        {"2", "9", 7, "5.75", "38", "38", "5.75"},    // a sales return keeps it
        {"-3", "7", 3, "7", "35", "35", "5.75"},      // a purchase return never changes it
        {"-5", "9", 4, "9", "30", "30", "5.75"},      // transfer out
        {"5", "9", 5, "9", "35", "35", "5.75"},       // transfer in
        {"7", "4", 1, "4", "7", "35", "5.75"},        // an opening on an existing row moves nothing
        {"10", "3", 2, "5.1389", "45", "45", "5.1389"}, // (3*10 + 35*5.75) / 45, to four places
    };
    for (const Move &m : moves) {
        SCOPED_TRACE(testing::Message() << "zt " << m.zt << " sl " << m.sl);
        move("00001", m.sl, m.dj, m.zt);
        EXPECT_EQ(lastMove(), (QStringList{m.cb, m.kcSl}));
        EXPECT_EQ(stock("00001"), (QStringList{m.stockQty, m.stockCost}));
    }
    EXPECT_EQ(count("StockChange", "P_ID = '00001'"), int(std::size(moves)));
    // The last purchase price is remembered on the product.
    EXPECT_EQ(scalar("select trim_scale(ZJ_Price)::text from Product where P_ID = '00001'").toString(), "3");
}

TEST_F(StockTest, FirstMovementOfAnyKindCreatesTheRowAtItsPrice)
{
    // Stock is emptied each round, so every kind meets no row. StockChange is not emptied, and
    // lastMove still picks the newest row.
    for (int zt : {1, 2, 3, 6, 7, 9}) {
        SCOPED_TRACE(zt);
        exec("delete from Stock");
        move("00002", "-3", "12.5", zt);
        EXPECT_EQ(stock("00002"), (QStringList{"-3", "12.5"}));
        EXPECT_EQ(lastMove(), (QStringList{"12.5", "-3"}));
    }
}

TEST_F(StockTest, MovementRowCarriesTheDocument)
{
    // As the checks below show, the fourth argument becomes the movement id, the fifth its time,
    // the sixth the user, the tenth Ztsm and the eleventh DW_ID; ZJ_Price then holds the price 6.
    call("p_Insert_Stock", {"00001", "30", "6", "DOC1", "2024-03-01 10:00", "admin", "", "", 2, "采购进货", "S01"});
    EXPECT_EQ(rows("select id, zt::text, Ztsm, P_ID, trim_scale(Dj)::text, trim_scale(sl)::text, Date_Time, U_Name, "
                   "DW_ID, Chain_ID from StockChange"),
              (QList<QStringList>{{"DOC1", "2", "采购进货", "00001", "6", "30", "2024-03-01 10:00", "admin", "S01", ""}}));
    EXPECT_EQ(scalar("select trim_scale(ZJ_Price)::text from Product where P_ID = '00001'").toString(), "6");
}

TEST_F(StockTest, BranchesKeepTheirOwnStock)
{
    call("p_Insert_Stock", {"00001", "10", "5", "D", "t", "admin", "A", "甲店", 2, "采购进货", ""});
    call("p_Insert_Stock", {"00001", "4", "8", "D", "t", "admin", "B", "乙店", 2, "采购进货", ""});
    EXPECT_EQ(rows("select Chain_ID, trim_scale(P_SL)::text, trim_scale(P_CBJ)::text from Stock order by Chain_ID"),
              (QList<QStringList>{{"A", "10", "5"}, {"B", "4", "8"}}));
}

TEST_F(StockTest, PurchaseOfNothingIntoNothingFails)
{
    // The opening and the kind-6 movement bring the stock to 0, so the purchase of 0 averages over
    // 0 + 0 = 0 units, and the server raises division by zero.
    move("00001", "5", "5", 1);
    move("00001", "-5", "5", 6);
    EXPECT_TRUE(callError("p_Insert_Stock", {"00001", "0", "6", "D", "t", "admin", "", "", 2, "采购进货", ""})
                    .contains("division by zero"));
}

TEST_F(StockTest, TransferBooksBothBranchesAtTheSalePrice)
{
    move("00001", "10", "5", 1);
    exec("insert into Stock_Exchange (p_id, sl, U_Name, Chain_ID_C, Chain_Name_C, Chain_ID_R, Chain_Name_R, zt) "
         "values ('00001', 4, 'admin', '', '总店', 'B', '乙店', 0)");
    const int id = scalar("select id from Stock_Exchange").toInt();
    call("p_Update_StockExchange", {id, "EX1", "2024-03-02 09:00"});
    // Both rows use 9, the product's P_S_Price, not the opening price 5. The source keeps 10 - 4 =
    // 6, and B, which had no row, gets 4.
    EXPECT_EQ(rows("select Chain_ID, zt::text, Ztsm, trim_scale(sl)::text, trim_scale(Dj)::text, trim_scale(KC_sl)::text "
                   "from StockChange where id = 'EX1' order by zt"),
              (QList<QStringList>{{"", "4", "调拔出库", "-4", "9", "6"}, {"B", "5", "调拔入库", "4", "9", "4"}}));
    EXPECT_EQ(scalar("select zt from Stock_Exchange").toInt(), 1);
}

TEST_F(StockTest, OpeningStockReplacesTheEarlierOpening)
{
    const QVariantList first{"00001", 2.5, 4.0, "D1", "2024-03-01 10:00:00", "admin", "", ""};
    call("p_Insert_StockBegin", first);
    // The second opening replaces the first: the stock is set to 1.5 at 6 rather than added to,
    // and the D1 movement is gone.
    call("p_Insert_StockBegin", {"00001", 1.5, 6.0, "D2", "2024-03-01 11:00:00", "admin", "", ""});
    EXPECT_EQ(stock("00001"), (QStringList{"1.5", "6"}));
    EXPECT_EQ(rows("select id, zt::text, trim_scale(sl)::text, trim_scale(cb)::text, trim_scale(KC_sl)::text "
                   "from StockChange"),
              (QList<QStringList>{{"D2", "1", "1.5", "6", "1.5"}}));
}

TEST_F(StockTest, StagedLinesBeyondTheStock)
{
    move("00001", "3", "5", 1);
    // Only admin's lines whose quantity exceeds the stock come back, with a missing Stock row
    // counting as 0. So 5 against 3 and 1 against 0 are returned, 3 against 3 is dropped, and the
    // line of user other is left out.
    exec("insert into TempTable (p_id, sl, dj, U_Name, Chain_ID) values "
         "('00001', 5, 5, 'admin', ''), ('00002', 1, 5, 'admin', ''), ('00001', 3, 5, 'admin', ''), "
         "('00002', 9, 5, 'other', '')");
    EXPECT_EQ(rows("select p_id, trim_scale(P_SL)::text, trim_scale(SL)::text from p_Select_TempTableStock(:v0)",
                   {"admin"}),
              (QList<QStringList>{{"00001", "3", "5"}, {"00002", "0", "1"}}));
}

namespace {

// Another desk: its own connection on its own thread, one transaction moving stock.
class Desk {
public:
    // m_thread is declared last, so m_pid and m_error are initialised before the thread it starts
    // can write them; the lambda takes the arguments by copy.
    Desk(const QString &server, const QString &database, QString product, QString sl)
        : m_thread([=, this] { run(server, database, product, sl); })
    {
    }
    ~Desk() { join(); }
    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    int pid() const { return m_pid; }
    const QString &error() const { return m_error; }

private:
    void run(const QString &server, const QString &database, const QString &product, const QString &sl)
    {
        const QString name = QStringLiteral("desk_%1").arg(quintptr(QThread::currentThreadId()));
        {
            // This scope ends before removeDatabase, so no QSqlDatabase for this name is still
            // alive when it is removed.
            data::ConnectionSettings s;
            s.server = server;
            s.database = database;
            QSqlDatabase db = data::makeConnection(name, s);
            if (!db.open()) {
                m_error = QStringLiteral("no connection");
                m_pid = -1;
            } else {
                QSqlQuery q(db);
                q.exec(QStringLiteral("select pg_backend_pid()"));
                q.next();
                const int pid = q.value(0).toInt();
                try {
                    data::execScript(db, QStringLiteral("begin"));
                    // The pid is published only after begin succeeds, so a positive pid tells
                    // waitsForLock the transaction is open, while -1 on any failure tells it to
                    // stop waiting.
                    m_pid = pid;
                    data::TMyADOQuery move(db);
                    move.setSql(QStringLiteral("select * from p_Insert_Stock(:v0, :v1, 5, 'DESK', 't', 'desk', '', '', "
                                               "6, '产品消费', '')"));
                    move.setParams({product, sl});
                    move.Open();
                    move.Close();
                    data::execScript(db, QStringLiteral("commit"));
                } catch (const data::DbError &e) {
                    m_error = e.message();
                    m_pid = -1;
                }
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(name);
    }
    // Atomic because the test thread reads it while run writes it; 0 means the desk has not yet
    // opened its transaction.
    std::atomic<int> m_pid{0};
    QString m_error;
    std::thread m_thread;
};

} // namespace

class StockConcurrency : public StockTest {
protected:
    // Waits until the desk's session waits for a lock held by this one.
    bool waitsForLock(QSqlDatabase monitor, const Desk &desk)
    {
        bool gaveUp = false;
        const bool waits = test::waitUntil([&] {
            gaveUp = desk.pid() < 0;
            return gaveUp
                   || (desk.pid() > 0
                       && rows("select 1 from pg_stat_activity where pid = :v0 and wait_event_type = 'Lock'",
                               {desk.pid()}, monitor)
                                  .size()
                              == 1);
        });
        // False when waitUntil gave up or the desk failed before reaching the lock.
        return waits && !gaveUp;
    }
};

TEST_F(StockConcurrency, TwoDesksSellingTheSameProductBothCount)
{
    move("00001", "10", "5", 1);
    QSqlDatabase monitor = openSecond(QStringLiteral("monitor"));
    // The open transaction keeps this side's sale uncommitted, so the desk's movement on the same
    // Stock row has to wait.
    helper().BeginTrans();
    move("00001", "-1", "9", 6);
    Desk other(clusterServer(), databaseName(), QStringLiteral("00001"), QStringLiteral("-2"));
    ASSERT_TRUE(waitsForLock(monitor, other)) << other.error().toStdString();
    helper().CommitTrans();
    other.join();
    EXPECT_EQ(other.error(), "");
    // 10 - 1 - 2 = 7; the desk's KC_sl of 7 shows it read the 9 committed here, not the 10 from
    // before.
    EXPECT_EQ(stock("00001"), (QStringList{"7", "5"}));
    EXPECT_EQ(rows("select U_Name, trim_scale(KC_sl)::text from StockChange where zt = 6 order by KC_sl desc"),
              (QList<QStringList>{{"admin", "9"}, {"desk", "7"}}));
}

TEST_F(StockConcurrency, TwoDesksCreatingTheSameStockRowBothCount)
{
    QSqlDatabase monitor = openSecond(QStringLiteral("monitor"));
    helper().BeginTrans();
    move("00002", "-1", "9", 6);
    Desk other(clusterServer(), databaseName(), QStringLiteral("00002"), QStringLiteral("-2"));
    ASSERT_TRUE(waitsForLock(monitor, other)) << other.error().toStdString();
    helper().CommitTrans();
    other.join();
    EXPECT_EQ(other.error(), "");
    // The desk passes price 5 yet records cb 9, so it updated the row created here at 9 instead of
    // creating its own, and -1 - 2 = -3.
    EXPECT_EQ(stock("00002"), (QStringList{"-3", "9"}));
    EXPECT_EQ(rows("select U_Name, trim_scale(cb)::text, trim_scale(KC_sl)::text from StockChange order by KC_sl desc"),
              (QList<QStringList>{{"admin", "9", "-1"}, {"desk", "9", "-3"}}));
}
