#include "data/SavePattern.h"
#include "data/Session.h"
#include "pos/CheckoutStore.h"
#include "pos/HeldBillStore.h"
#include "pos/PanelStore.h"
#include "pos/SaleStore.h"
#include "DeskRace.h"
#include "PosDbTest.h"

using namespace kv;
using namespace kv::data;
using namespace kv::pos;

namespace {
const QString kOrder = QStringLiteral("order by zt, T_ID, Staff_name");
} // namespace

// The held bill of member 0000001: a service and a product with staff, and a package use
// with staff, each with its commission.
class HeldBillTest : public test::PosDbTest {
protected:
    void SetUp() override
    {
        PosDbTest::SetUp();
        exec("insert into Services (S_ID, S_Name, S_Price) values ('00001', '洗车', 30), ('00002', '打蜡', 80)");
        exec("insert into Product (P_ID, P_Name, P_S_Price) values ('00009', '玻璃水', 10)");
        exec("insert into Stock (P_ID, Chain_ID, P_SL, P_CBJ) values ('00009', '', 100, 6)");
        m_row = package("00002", 5);
    }
    // The operator's bill as the line editors leave it, and its package pick.
    PackagePick enter(const char *op = "cashier")
    {
        exec("insert into T_Consumption (T_ID, T_Name, zt, dj, sl, tcbz, U_Name) values "
             "('00001', '洗车', 1, 30, 2, '小王;小李;', :v0), ('00009', '玻璃水', 2, 10, 1, '小李;', :v0)",
             {op});
        exec("insert into T_StaffTC (Staff_name, T_id, zt, tclx, tcbl, tcje, bz, T_Save, U_Name, Member_Package_Id) "
             "values ('小王', '00001', 1, 1, 10, 0, '提成比例：10.00%', 1, :v0, null), "
             "('小李', '00001', 1, 2, 0, 3, '提成金额：3.00元', 1, :v0, null), "
             "('小李', '00009', 2, 2, 0, 1, '提成金额：1.00元', 1, :v0, null), "
             "('小王', '00002', 3, 1, 5, 0, '提成比例：5.00%', 1, :v0, :v1), "
             // Pending (an editor still open) and a line of another row: neither is paid.
             "('小赵', '00001', 1, 1, 50, 0, 'x', 0, :v0, null), "
             "('小赵', '00002', 3, 1, 50, 0, 'x', 1, :v0, :v2)",
             {op, m_row, m_row + 1000});
        return {m_row, 2, QStringLiteral("小王;")};
    }
    CheckoutInput sale(const QVector<PackagePick> &picks, const QVector<int> &heldIds = {})
    {
        CheckoutInput in;
        in.memberId = "0000001";
        in.amounts = settle(SaleTender::Credit, Money::fromInt(70));
        in.picks = picks;
        in.heldIds = heldIds;
        return in;
    }
    SaveOutcome save(const data::SaveBody &body) { return saveInTransaction(helper(), body); }
    // What a settled bill paid and wrote as staff, without its order number and time.
    QString paid()
    {
        return scalar("select string_agg(concat_ws('/', Staff_name, T_ID, T_Name, zt, dj, sl, tcbz, tcje, Member_ID, "
                      "U_Name), ' | ' " + kOrder + ") from StaffTC")
                   .toString() +
               " # " +
               scalar("select string_agg(concat_ws('/', T_ID, zt, dj, sl, tcyg), ' | ' order by zt, T_ID) "
                      "from Member_Consumption")
                   .toString();
    }
    void clearSale()
    {
        exec("delete from StaffTC; delete from Member_Consumption; delete from T_Consumption; delete from T_StaffTC; "
             "update Member_Package set Package_SYCS = 5, Package_XFCS = 0, xzzt = 0, ygtc = ''");
    }
    int m_row = 0;
};

// Held, taken up and settled, a bill writes the same staff, commission and consumed items
// as the same bill settled at once; the held rows and their commission go with it.
TEST_F(HeldBillTest, TakenUpItPaysTheStaffOfABillSettledAtOnce)
{
    const PackagePick pick = enter();
    ASSERT_TRUE(save([&](data::Tx &tx) { checkout(tx, sale({pick})); }).saved());
    const QString atOnce = paid();
    EXPECT_EQ(count("StaffTC"), 4);
    EXPECT_TRUE(atOnce.contains("小王/00002/打蜡/3")) << atOnce.toStdString();
    clearSale();

    enter();
    ASSERT_TRUE(save([&](data::Tx &tx) { held::hold(tx, "cashier", "0000001", {pick}, "2026-12-16 10:00", {}); }).saved());
    EXPECT_EQ(count("TempSave_Consumption"), 3);
    EXPECT_EQ(count("TempSave_StaffTC"), 4);
    EXPECT_EQ(count("Member_Package", "xzzt <> 0 or Package_XFCS <> 0 or ygtc <> ''"), 0); // held, not left on the rows
    sale::clearWork("cashier");

    held::HeldBill bill;
    ASSERT_TRUE(save([&](data::Tx &tx) { bill = held::takeUp(tx, "cashier", "0000001"); }).saved());
    ASSERT_EQ(bill.picks.size(), 1);
    EXPECT_EQ(bill.picks[0].id, m_row);
    EXPECT_EQ(bill.picks[0].used, 2);
    EXPECT_EQ(bill.picks[0].staff, "小王;");
    EXPECT_EQ(scalar("select string_agg(tcbz, ',' order by id) from T_Consumption").toString(), "小王;小李;,小李;");
    ASSERT_TRUE(save([&](data::Tx &tx) { checkout(tx, sale(bill.picks, bill.ids)); }).saved());
    EXPECT_EQ(paid(), atOnce);
    EXPECT_EQ(count("TempSave_Consumption"), 0);
    EXPECT_EQ(count("TempSave_StaffTC"), 0);
}

// Rows held before staff was kept carry one apostrophe: they come back, and are listed,
// with no staff.
TEST_F(HeldBillTest, OldHeldRowsComeBackWithNoStaff)
{
    exec("insert into TempSave_Consumption (T_ID, T_Name, zt, dj, sl, tcbz, U_name, Member_ID, Date_Time) values "
         "('00001', '洗车', 1, 30, 1, '''', 'cashier', '0000001', '2026-12-01 10:00'), "
         "('00002', '打蜡', 3, 0, 1, '''', 'cashier', '0000001', '2026-12-01 10:00')");
    held::HeldBill bill;
    ASSERT_TRUE(save([&](data::Tx &tx) { bill = held::takeUp(tx, "cashier", "0000001"); }).saved());
    EXPECT_EQ(scalar("select tcbz from T_Consumption").toString(), "");
    ASSERT_EQ(bill.picks.size(), 1);
    EXPECT_EQ(bill.picks[0].staff, "");
    EXPECT_EQ(count("T_StaffTC"), 0);
    TMyADOQuery q;
    const data::ListQuery lines = panel::orderLines("0000001", 0, QString());
    q.setSql(lines.sql);
    for (int i = 0; i < lines.params.size(); ++i)
        q.setParam(QStringLiteral("v%1").arg(i), lines.params[i]);
    q.Open();
    for (; !q.Eof(); q.Next())
        EXPECT_EQ(q.FieldByName("tcyg").AsString(), "");
}

// Holding again what was taken up replaces it, whoever held it first; a settle that fails
// keeps the held rows, and the claim that ends frees them for any desk.
TEST_F(HeldBillTest, TheRowsTakenUpAreReplacedByAHoldAndKeptByAFailedSale)
{
    const PackagePick pick = enter("other");
    ASSERT_TRUE(save([&](data::Tx &tx) { held::hold(tx, "other", "0000001", {pick}, "2026-12-16 10:00", {}); }).saved());
    sale::clearWork("other");
    held::HeldBill bill;
    ASSERT_TRUE(save([&](data::Tx &tx) { bill = held::takeUp(tx, "cashier", "0000001"); }).saved());
    ASSERT_EQ(bill.ids.size(), 3);
    ASSERT_TRUE(save([&](data::Tx &tx) { held::hold(tx, "cashier", "0000001", bill.picks, "2026-12-16 11:00", bill.ids); }).saved());
    EXPECT_EQ(count("TempSave_Consumption"), 3);
    EXPECT_EQ(count("TempSave_Consumption", "U_name = 'cashier' and Claim_ID = 0"), 3);
    EXPECT_EQ(count("TempSave_StaffTC"), 4);

    sale::clearWork("cashier");
    ASSERT_TRUE(save([&](data::Tx &tx) { bill = held::takeUp(tx, "cashier", "0000001"); }).saved());
    CheckoutInput in = sale(bill.picks, bill.ids);
    in.amounts = settle(SaleTender::Card, Money::fromInt(500)); // more than the balance
    EXPECT_EQ(save([&](data::Tx &tx) { checkout(tx, in); }).text, BalanceShort);
    EXPECT_EQ(count("TempSave_Consumption", "Claim_ID <> 0"), 3);
    held::release(bill.ids);
    EXPECT_EQ(count("TempSave_Consumption", "Claim_ID = 0"), 3);

    // Settled or deleted elsewhere once this desk's claim was gone: not charged again.
    ASSERT_TRUE(save([&](data::Tx &tx) { bill = held::takeUp(tx, "cashier", "0000001"); }).saved());
    exec("delete from TempSave_Consumption");
    EXPECT_EQ(save([&](data::Tx &tx) { checkout(tx, sale(bill.picks, bill.ids)); }).text, held::Gone);
    EXPECT_EQ(count("Member_Account"), 0);
}

// Two desks and one held bill, in both orders that can meet: a desk that comes while the
// other holds the bill taken up is refused, one that comes after the sale finds nothing
// held. The bill is charged once either way.
TEST_F(HeldBillTest, TwoDesksNeverChargeOneHeldBillTwice)
{
    const QString deadlocks = "select deadlocks from pg_stat_database where datname = current_database()";
    const int deadlocksBefore = scalar(deadlocks).toInt();
    QSqlDatabase gate = openSecond("gate");
    const auto desk = [&](const char *op, const char *pause = nullptr) {
        QStringList args{clusterServer(), databaseName(), op, "held"};
        if (pause)
            args << pause;
        return args;
    };
    const struct {
        const char *name;
        bool whileTakenUp;
        QString second;
    } cases[] = {{"while the first holds it taken up", true, held::InUse},
                 {"after the first has settled it", false, "nothing held"}};
    int sales = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        exec("delete from T_Consumption; delete from T_StaffTC; update Member_Package set Package_SYCS = 5");
        const PackagePick pick = enter();
        ASSERT_TRUE(save([&](data::Tx &tx) { held::hold(tx, "cashier", "0000001", {pick}, "2026-12-16 10:00", {}); }).saved());
        exec("delete from T_Consumption; delete from T_StaffTC");
        QString first;
        if (c.whileTakenUp) {
            // The first desk takes the bill up and stops before its sale, at a gate held here.
            execScript(gate, "select pg_advisory_lock(32345, 1)");
            QProcess one;
            one.start(KV_SALE_DESK, desk("desk1", "pause"));
            ASSERT_TRUE(one.waitForStarted(test::PatienceMs));
            EXPECT_TRUE(test::waitUntil([&] { return test::desksAtGate(gate, 32344) == 0 && test::desksAtGate(gate, 32345) == 1; }));
            EXPECT_EQ(test::raceDesks(gate, {desk("desk2")}), QStringList{c.second});
            execScript(gate, "select pg_advisory_unlock(32345, 1)");
            EXPECT_TRUE(one.waitForFinished(test::PatienceMs));
            first = QString::fromUtf8(one.readAllStandardOutput()).trimmed();
        } else {
            first = test::raceDesks(gate, {desk("desk1")}).value(0);
            EXPECT_EQ(test::raceDesks(gate, {desk("desk2")}), QStringList{c.second});
        }
        EXPECT_EQ(first, "saved");
        ++sales;
        EXPECT_EQ(count("Member_Account"), sales);
        EXPECT_EQ(count("Member_Consumption", "T_ID = '00001'"), sales);
        EXPECT_EQ(count("TempSave_Consumption"), 0);
    }
    EXPECT_EQ(count("StaffTC"), 4 * sales);
    exec("select pg_stat_clear_snapshot()");
    EXPECT_EQ(scalar(deadlocks).toInt(), deadlocksBefore);
}

// A desk's claim ends with its session; while another desk has it, the held bill is
// neither taken up nor deleted here.
TEST_F(HeldBillTest, AClaimLapsesWithItsSessionAndGuardsTheDelete)
{
    const PackagePick pick = enter("other");
    ASSERT_TRUE(save([&](data::Tx &tx) { held::hold(tx, "other", "0000001", {pick}, "2026-12-16 10:00", {}); }).saved());
    const QStringList gone =
        test::raceDesks(openSecond("gate1"), {{clusterServer(), databaseName(), "desk1", "claim"}});
    EXPECT_EQ(gone, QStringList({"saved"}));
    EXPECT_EQ(count("TempSave_Consumption", "Claim_ID <> 0"), 3);
    // Its desk has ended; the server ends the session a moment later.
    ASSERT_TRUE(test::waitUntil([&] {
        return count("pg_locks", "locktype = 'advisory' and classid = 19288 and database = "
                                 "(select oid from pg_database where datname = current_database())") == 0;
    }));
    held::HeldBill bill;
    ASSERT_TRUE(save([&](data::Tx &tx) { bill = held::takeUp(tx, "cashier", "0000001"); }).saved());
    EXPECT_EQ(bill.ids.size(), 3);

    // Held here now: another desk can neither take it up nor delete it.
    QStringList answers = test::raceDesks(openSecond("gate2"), {{clusterServer(), databaseName(), "desk1", "held"},
                                                                {clusterServer(), databaseName(), "desk2", "remove"}});
    EXPECT_EQ(answers, QStringList({held::InUse, held::InUse}));
    held::release(bill.ids);
    answers = test::raceDesks(openSecond("gate3"), {{clusterServer(), databaseName(), "desk2", "remove"}});
    EXPECT_EQ(answers, QStringList({"saved"}));
    EXPECT_EQ(count("TempSave_Consumption"), 0);
    EXPECT_EQ(count("TempSave_StaffTC"), 0);
}

// Service and product codes are numbered apart, so a wash package and a glass-water
// package can both be item 00001. A held use comes back onto the row it was picked from:
// the product package's count and the stock fall, and the product is the item booked.
TEST_F(HeldBillTest, AHeldUseComesBackOntoItsOwnPackage)
{
    exec("insert into Product (P_ID, P_Name, P_S_Price) values ('00001', '玻璃水原液', 10)");
    exec("insert into Stock (P_ID, Chain_ID, P_SL, P_CBJ) values ('00001', '', 20, 6)");
    const int wash = package("00001", 10);
    const int glass = package("00001", 5, 1);
    const PackagePick pick{glass, 1, QString()};
    ASSERT_TRUE(save([&](data::Tx &tx) { held::hold(tx, "cashier", "0000001", {pick}, "2026-12-16 10:00", {}); }).saved());
    EXPECT_EQ(count("Member_Package", "xzzt <> 0 or Package_XFCS <> 0 or ygtc <> ''"), 0); // held, not left on the rows

    held::HeldBill bill;
    ASSERT_TRUE(save([&](data::Tx &tx) { bill = held::takeUp(tx, "cashier", "0000001"); }).saved());
    ASSERT_EQ(bill.picks.size(), 1);
    EXPECT_EQ(bill.picks[0].id, glass);
    EXPECT_TRUE(bill.unpicked.isEmpty());
    CheckoutInput in = sale(bill.picks, bill.ids);
    in.amounts = settle(SaleTender::Cash, Money());
    ASSERT_TRUE(save([&](data::Tx &tx) { checkout(tx, in); }).saved());
    EXPECT_EQ(scalar("select Package_SYCS from Member_Package where id = :v0", {wash}).toInt(), 10);
    EXPECT_EQ(scalar("select Package_SYCS from Member_Package where id = :v0", {glass}).toInt(), 4);
    EXPECT_EQ(scalar("select P_SL::integer from Stock where P_ID = '00001'").toInt(), 19);
    EXPECT_EQ(scalar("select concat_ws('/', T_ID, T_Name, Member_Package_id) from Member_Consumption").toString(),
              QString("00001/玻璃水原液/%1").arg(glass));
}

// The own row no longer has the uses held: the take-up is refused naming the package,
// never put on the member's other package of that service; and a use of 2 from a row with
// 5 left comes back though an older package of the service has 1 left.
TEST_F(HeldBillTest, AHeldUseIsNeverMovedToAnotherPackage)
{
    const int older = package("00001", 1);
    const int newer = package("00001", 5);
    const PackagePick pick{newer, 2, QString()};
    ASSERT_TRUE(
        save([&](data::Tx &tx) { held::hold(tx, "cashier", "0000001", {pick}, "2026-12-16 10:00", {}); }).saved());
    held::HeldBill bill;
    ASSERT_TRUE(save([&](data::Tx &tx) { bill = held::takeUp(tx, "cashier", "0000001"); }).saved());
    ASSERT_EQ(bill.picks.size(), 1);
    EXPECT_EQ(bill.picks[0].id, newer);
    // The take-up hands its picks to the window, never to the rows.
    EXPECT_EQ(count("Member_Package", "xzzt <> 0 or Package_XFCS <> 0 or ygtc <> ''"), 0);
    held::release(bill.ids);

    exec("update Member_Package set Package_SYCS = 1 where id = :v0", {newer});
    exec("update Member_Package set Package_SYCS = 9 where id = :v0", {older});
    const SaveOutcome o = save([&](data::Tx &tx) { bill = held::takeUp(tx, "cashier", "0000001"); });
    EXPECT_EQ(o.text, "临时消费单据中的套餐[洗车]剩余次数已不足2次，不能取回该单据！");
    EXPECT_EQ(count("Member_Package", "xzzt = 1 or Package_XFCS <> 0"), 0);
    EXPECT_EQ(count("T_Consumption"), 0);
}

// Held before the row was kept: back onto the one package it can be, else without the
// pick and named.
TEST_F(HeldBillTest, AnOldHeldUseComesBackOnlyWhereItIsUnambiguous)
{
    exec("insert into Product (P_ID, P_Name, P_S_Price) values ('00002', '打蜡', 10)");
    struct Case {
        std::vector<std::pair<int, int>> packages; // uses left, kind
        int used;
        int picked; // index into packages, -1 none
    };
    const Case cases[] = {
        {{{5, 0}}, 2, 0},         // the fixture's own package alone
        {{{5, 0}, {5, 0}}, 2, -1}, // two of that kind with enough
        {{{1, 0}, {5, 0}}, 2, 1},  // only one with enough
        {{{5, 0}, {5, 1}}, 2, -1}, // the product of the same code and name as well
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.used);
        exec("delete from Member_Package; delete from TempSave_Consumption; delete from T_StaffTC");
        std::vector<int> rows;
        for (const auto &[left, kind] : c.packages)
            rows.push_back(package("00002", left, kind));
        exec("insert into TempSave_Consumption (T_ID, T_Name, zt, dj, sl, tcbz, U_name, Member_ID, Date_Time) "
             "values ('00002', '打蜡', 3, 0, :v0, '', 'cashier', '0000001', '2026-12-01 10:00')",
             {c.used});
        held::HeldBill bill;
        ASSERT_TRUE(save([&](data::Tx &tx) { bill = held::takeUp(tx, "cashier", "0000001"); }).saved());
        if (c.picked < 0) {
            EXPECT_TRUE(bill.picks.isEmpty());
            EXPECT_EQ(bill.unpicked, QStringList{"打蜡"});
            EXPECT_EQ(count("Member_Package", "xzzt = 1 or Package_XFCS <> 0"), 0);
        } else {
            ASSERT_EQ(bill.picks.size(), 1);
            EXPECT_EQ(bill.picks[0].id, rows[c.picked]);
            EXPECT_TRUE(bill.unpicked.isEmpty());
        }
        held::release(bill.ids);
    }
}
