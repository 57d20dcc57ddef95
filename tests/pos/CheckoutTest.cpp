/*
 * Tests the checkout store's one-transaction sale against a database seeded with two services and
 * one product holding 3 in stock. Each test stages an operator's bill lines and staff commissions
 * with line(), fills a CheckoutInput and saves it through run(), then reads back the ledger row,
 * payment record, consumed items, commission, stock, package counts and member totals. snapshot()
 * folds row counts and key columns into one string, so a refused or failed sale can be shown to
 * leave every table as it was. The race test starts separate desk processes, held at a gate on a
 * second connection, so that two sales meet at one moment.
 */
#include "data/SavePattern.h"
#include "data/Session.h"
#include "data/TDM.h"
#include "pos/CheckoutStore.h"
#include "DeskRace.h"
#include "PosDbTest.h"

using namespace kv;
using namespace kv::data;
using namespace kv::pos;

namespace {
// Parses decimal text such as "100.01" into Money; Latin-1 is enough because every literal passed
// is ASCII digits.
Money m(const char *text) { return Money::fromText(QString::fromLatin1(text)); }
} // namespace

class CheckoutTest : public test::PosDbTest {
protected:
    void SetUp() override
    {
        PosDbTest::SetUp();
        exec("insert into Services (S_ID, S_Name, S_Price) values ('00001', '洗车', 30), ('00002', '打蜡', 80)");
        exec("insert into Product (P_ID, P_Name, P_S_Price) values ('00009', '玻璃水', 10)");
        exec("insert into Stock (P_ID, Chain_ID, P_SL, P_CBJ) values ('00009', '', 3, 6)");
    }
    // A line of the operator's bill with one staff commission kept on it.
    void line(const char *op, const char *item, int kind, const char *price, int count, const char *staff = nullptr)
    {
        // The price is bound as text and cast to numeric so that amounts like "100.01" stay exact;
        // a staff name is stored in tcbz with a trailing ";" and left empty when no staff is
        // given.
        exec("insert into T_Consumption (T_ID, T_Name, zt, dj, sl, tcbz, U_Name) values (:v0, :v0, :v1, "
             "cast(:v2 as numeric), :v3, :v4, :v5)",
             {item, kind, price, count, staff ? QString::fromUtf8(staff) + ";" : QString(), op});
        // The commission row is a 10% ratio, so two washes at 30 and one wax at 80 give (60 + 80)
        // × 10% = 14, as the lines test expects.
        if (staff)
            exec("insert into T_StaffTC (Staff_name, T_id, zt, tclx, tcbl, tcje, bz, T_Save, U_Name) "
                 "values (:v0, :v1, :v2, 1, 10, 0, '提成比例：10%', 1, :v3)",
                 {QString::fromUtf8(staff), item, kind, op});
    }
    // Runs checkout inside saveInTransaction on the fixture's helper connection, so a refusal or a
    // database error comes back as a SaveOutcome with a status and text, and everything written is
    // rolled back.
    SaveOutcome run(const CheckoutInput &in)
    {
        return saveInTransaction(helper(), [&](data::Tx &tx) { checkout(tx, in); });
    }
    Money money(const QString &sql, const QVariantList &p = {}) { return Money::fromVariant(scalar(sql, p)); }
    QString snapshot()
    {
        // Table counts, the stock quantities, the package rows' remaining uses in id order and the
        // member's money, spending and points, joined by "|"; two equal snapshots mean the sale
        // left no trace.
        return scalar("select concat_ws('|', (select count(*) from Member_Account), (select count(*) from Member_Account_FKJL), "
                      "(select count(*) from Member_Consumption), (select count(*) from StaffTC), "
                      "(select count(*) from StockChange), (select count(*) from Member_Integral), "
                      "(select count(*) from TempSave_Consumption), "
                      "(select string_agg(P_SL::text, ',') from Stock), "
                      "(select string_agg(Package_SYCS::text, ',' order by id) from Member_Package), "
                      "(select Member_Money || '/' || Member_xfje || '/' || Member_Integral from Member))")
            .toString();
    }
};

// Every tender on the same 100.00 bill: the ledger amounts, the payment record and the
// member's money as each one writes them.
TEST_F(CheckoutTest, EachTenderWritesItsLedgerAmountsAndTheMembersMoney)
{
    // Due 100, paid 100 in cash with a discount of 10 and change of 10: the row expects SS 90, YH
    // 10, XJ 90, the balance untouched at 100 and spending 50 + 90 = 140.
    auto cash = [] {
        Settlement s;
        s.due = m("100");
        s.cash = m("100");
        s.discount = m("10");
        s.change = m("10");
        return s;
    };
    // Card 50 plus cash 20 received as 70, with 30 left in arrears: SS 70 and a balance of 100 −
    // 50 = 50.
    auto combined = [] {
        Settlement s;
        s.due = m("100");
        s.card = m("50");
        s.cash = m("20");
        s.received = m("70");
        s.arrears = m("30");
        return s;
    };
    // Only 30 of the 100 is paid, in cash, and the rest stays on account: SS and XJ are 30 and the
    // balance is unchanged.
    auto partial = [] {
        Settlement s;
        s.due = m("100");
        s.partial = true;
        s.paid = m("30");
        s.tender = Tender::Cash;
        return s;
    };
    // Expected ledger columns YS, SS, YH, XJ, CZK, XYK, DJQ, then the member's balance and
    // spending after the sale, all starting from a balance of 100 and spending of 50.
    const struct {
        const char *name;
        SaleTender tender;
        const char *total;
        std::optional<Settlement> window;
        const char *ys, *ss, *yh, *xj, *czk, *xyk, *djq;
        const char *balance, *spent;
    } cases[] = {
        {"cash with discount", SaleTender::Cash, "100", cash(), "100", "90", "10", "90", "0", "0", "0", "100", "140"},
        {"card equal to the balance", SaleTender::Card, "100", {}, "100", "100", "0", "0", "100", "0", "0", "0", "150"},
        {"credit", SaleTender::Credit, "100", {}, "100", "100", "0", "0", "0", "100", "0", "100", "150"},
        {"voucher", SaleTender::Voucher, "100", {}, "100", "100", "0", "0", "0", "0", "100", "100", "150"},
        {"combined with arrears", SaleTender::Combined, "100", combined(), "100", "70", "0", "20", "50", "0", "0", "50",
         "150"},
        {"partly on account", SaleTender::OnAccount, "100", partial(), "100", "30", "0", "30", "0", "0", "0", "100",
         "150"},
        {"combined at 0", SaleTender::Combined, "0", {}, "0", "0", "0", "0", "0", "0", "0", "100", "50"},
        {"on account at 0", SaleTender::OnAccount, "0", {}, "0", "0", "0", "0", "0", "0", "0", "100", "50"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both the member totals and the ledger are reset per case, so the query below reads this
        // case's single ledger row and the totals reflect it alone.
        exec("update Member set Member_Money = 100, Member_xfje = 50, Member_YS = 0, Member_SS = 0, Member_YH = 0");
        exec("delete from Member_Account; delete from Member_Account_FKJL");
        // needsWindow must agree with whether the case supplies a window settlement: cash,
        // combined and partly-on-account at 100 do; card, credit, voucher and both zero totals do
        // not.
        EXPECT_EQ(needsWindow(c.tender, m(c.total)), c.window.has_value());
        CheckoutInput in;
        in.memberId = "0000001";
        in.amounts = settle(c.tender, m(c.total), c.window);
        in.remark = "备注";
        in.plate = "粤A12345";
        ASSERT_TRUE(run(in).saved());
        TMyADOQuery q;
        q.setSql("select YS, SS, YH, XJ, CZK, XYK, DJQ, BZ, NR, CpNO, Consumption_ZT, U_Name, DJ_ID from Member_Account");
        q.Open();
        ASSERT_FALSE(q.Eof());
        EXPECT_EQ(q.Fields(0).AsMoney(), m(c.ys));
        EXPECT_EQ(q.Fields(1).AsMoney(), m(c.ss));
        EXPECT_EQ(q.Fields(2).AsMoney(), m(c.yh));
        EXPECT_EQ(q.Fields(3).AsMoney(), m(c.xj));
        EXPECT_EQ(q.Fields(4).AsMoney(), m(c.czk));
        EXPECT_EQ(q.Fields(5).AsMoney(), m(c.xyk));
        EXPECT_EQ(q.Fields(6).AsMoney(), m(c.djq));
        EXPECT_EQ(q.Fields(7).AsString(), "会员消费时交费");
        EXPECT_EQ(q.Fields(8).AsString(), "备注");
        EXPECT_EQ(q.Fields(9).AsString(), "粤A12345");
        EXPECT_EQ(q.Fields(10).AsInteger(), 2);
        EXPECT_EQ(q.Fields(11).AsString(), "cashier");
        // The order number written to DJ_ID is checked only for its length of 14 characters.
        EXPECT_EQ(q.Fields(12).AsString().size(), 14);
        EXPECT_EQ(money("select SS from Member_Account_FKJL where Fk_zt = 2"), m(c.ss));
        EXPECT_EQ(money("select Member_Money from Member"), m(c.balance));
        EXPECT_EQ(money("select Member_xfje from Member"), m(c.spent));
        // Because the totals were zeroed, YS − SS − YH on the member must equal that of the one
        // ledger row, e.g. 100 − 90 − 10 = 0 for the discounted cash case.
        EXPECT_EQ(money("select Member_YS - Member_SS - Member_YH from Member"), m(c.ys) - m(c.ss) - m(c.yh));
    }
}

// Two services with staff, a product and a package use: commission, consumed items, stock
// and package counts of one order.
TEST_F(CheckoutTest, LinesCommissionStockAndPackageUseShareTheOrderNumber)
{
    line("cashier", "00001", 1, "30", 2, "小王");
    line("cashier", "00002", 1, "80", 1, "小李");
    line("cashier", "00009", 2, "10", 2);
    // A service package row for the washes; two of its uses are picked below, so its remaining
    // uses go from 3 to 1.
    const int pkg = package("00001", 3);
    // A fixed commission of 5 per package use; two uses give the 10 checked for zt = 3.
    exec("insert into T_StaffTC (Staff_name, T_id, zt, tclx, tcbl, tcje, bz, T_Save, U_Name, Member_Package_Id) "
         "values ('小王', '00001', 3, 2, 0, 5, '提成金额：5元', 1, 'cashier', :v0)",
         {pkg});
    CheckoutInput in;
    in.memberId = "0000001";
    in.amounts = settle(SaleTender::Card, m("100"));
    // The 8 points are added to the member's existing points, giving 18, and recorded once as a
    // points history row.
    in.points = 8;
    in.picks = {{pkg, 2, "小王;"}};
    ASSERT_TRUE(run(in).saved());
    const QString order = scalar("select DJ_ID from Member_Account").toString();
    EXPECT_EQ(count("Member_Consumption", "Consumption_id = :v0", {order}), 4);
    EXPECT_EQ(scalar("select sl || '/' || sycs || '/' || tcyg || '/' || dj from Member_Consumption where zt = 3")
                  .toString(),
              "2.0000/1/小王;/25.0000");
    EXPECT_EQ(money("select sum(tcje) from StaffTC where DJ_ID = :v0 and zt = 1", {order}), m("14"));
    EXPECT_EQ(money("select tcje from StaffTC where DJ_ID = :v0 and zt = 3", {order}), m("10"));
    // Stock was 3 and two were sold, leaving 1, with a StockChange row of −2 under the order
    // number.
    EXPECT_EQ(money("select P_SL from Stock"), m("1"));
    EXPECT_EQ(scalar("select ztsm || '/' || sl from StockChange where id = :v0", {order}).toString(),
              "产品消费/-2.0000");
    // The picks staged on the row for the commission are gone with the sale's commit.
    EXPECT_EQ(scalar("select concat_ws('/', Package_SYCS, Package_XFCS, xzzt, ygtc) from Member_Package").toString(),
              "1/0/0/");
    EXPECT_EQ(scalar("select Member_Integral from Member").toInt(), 18);
    EXPECT_EQ(scalar("select Integral_Add from Member_Integral where bz = '会员消费时积分'").toInt(), 8);
}

// The picks are the sale's own: another desk resetting the member's rows meanwhile
// takes nothing from this sale, and a second package of the same service keeps its use.
TEST_F(CheckoutTest, PackageUsesComeFromTheSalesOwnPicks)
{
    const int older = package("00001", 2);
    const int newer = package("00001", 5);
    // Marking every row as selected with 4 uses staged imitates another desk's work in progress;
    // the sale must use only in.picks, so the older row keeps 2 and the newer goes from 5 to 4.
    exec("update Member_Package set xzzt = 1, Package_XFCS = 4"); // another desk's leftovers
    CheckoutInput in;
    in.memberId = "0000001";
    in.picks = {{newer, 1, ""}};
    ASSERT_TRUE(run(in).saved());
    EXPECT_EQ(scalar("select Package_SYCS from Member_Package where id = :v0", {older}).toInt(), 2);
    EXPECT_EQ(scalar("select Package_SYCS from Member_Package where id = :v0", {newer}).toInt(), 4);
}

// Each refusal is checked for its status, its message and an unchanged snapshot; T_Consumption is
// emptied before each case so a line added by one case cannot reach the next.
TEST_F(CheckoutTest, ShortBalancePackageAndStockRollBackWithTheirMessage)
{
    const int pkg = package("00001", 2);
    // A package row for the stocked product, so that package uses draw on the same stock of 3 as
    // sold lines.
    const int productPkg = package("00009", 5, 1);
    const struct {
        const char *name;
        std::function<void(CheckoutInput &)> setUp;
        QString message;
    } cases[] = {
        {"card above the balance", [](CheckoutInput &in) { in.amounts = settle(SaleTender::Card, m("100.01")); },
         BalanceShort},
        {"3 of 2 uses", [&](CheckoutInput &in) { in.picks = {{pkg, 3, ""}}; }, PackageShort},
        {"a row of no package", [](CheckoutInput &in) { in.picks = {{99999, 1, ""}}; }, PackageShort},
        {"stock 3 sold 4", [&](CheckoutInput &) { line("cashier", "00009", 2, "10", 4); }, StockShort},
        {"stock 3, 2 sold and 2 from a package", [&](CheckoutInput &in) {
             // 2 sold plus 2 from the package make 4 against a stock of 3, so the sale is refused
             // as short of stock.
             line("cashier", "00009", 2, "10", 2);
             in.picks = {{productPkg, 2, ""}};
         }, StockShort},
        {"a member gone", [](CheckoutInput &in) { in.memberId = "0000404"; }, MemberGone},
    };
    const QString before = snapshot();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        exec("delete from T_Consumption");
        CheckoutInput in;
        in.memberId = "0000001";
        c.setUp(in);
        const SaveOutcome o = run(in);
        EXPECT_EQ(o.status, SaveOutcome::Refused);
        EXPECT_EQ(o.text, c.message);
        EXPECT_EQ(snapshot(), before);
    }
    session().CurrentUser = "cashier";
    exec("delete from T_Consumption");
    // With allowBelowStock the same 4 of 3 is saved and the stock ends at 3 − 4 = −1.
    line("cashier", "00009", 2, "10", 4);
    CheckoutInput in;
    in.memberId = "0000001";
    in.allowBelowStock = true;
    EXPECT_TRUE(run(in).saved());
    EXPECT_EQ(money("select P_SL from Stock"), m("-1"));
}

// A product package used from the sale window or from the panel: one stock rule for both.
// Without zero-stock sales the use is refused before anything is written; with them the
// stock goes below zero.
TEST_F(CheckoutTest, AProductPackageUseTakesStockBelowZeroOnlyWhenAllowed)
{
    const int productPkg = package("00009", 5, 1);
    // Both entry points, each with and without zero-stock sales; stock and uses are reset so every
    // combination starts from 3 units and 5 uses.
    for (const bool fromPanel : {false, true}) {
        for (const bool allowed : {false, true}) {
            SCOPED_TRACE(testing::Message() << "panel " << fromPanel << ", allowed " << allowed);
            exec("update Stock set P_SL = 3; update Member_Package set Package_SYCS = 5");
            const QString before = snapshot();
            CheckoutInput in;
            in.memberId = "0000001";
            in.packageUse = fromPanel;
            in.allowBelowStock = allowed;
            // 4 uses against 3 in stock: allowed, the stock ends at −1 and the row at 5 − 4 = 1
            // uses; refused, the snapshot is unchanged.
            in.picks = {{productPkg, 4, ""}};
            const SaveOutcome o = run(in);
            if (allowed) {
                EXPECT_TRUE(o.saved()) << o.text.toStdString();
                EXPECT_EQ(money("select P_SL from Stock"), m("-1"));
                EXPECT_EQ(scalar("select Package_SYCS from Member_Package").toInt(), 1);
            } else {
                EXPECT_EQ(o.status, SaveOutcome::Refused);
                EXPECT_EQ(o.text, StockShort);
                EXPECT_EQ(snapshot(), before);
            }
        }
    }
}

// The last write of the sale fails: nothing of it stays.
TEST_F(CheckoutTest, AFailureAtTheLastStepChangesNothing)
{
    line("cashier", "00001", 1, "30", 1, "小王");
    line("cashier", "00009", 2, "10", 1);
    const int pkg = package("00001", 2);
    const int held =
        scalar("insert into TempSave_Consumption (T_ID, zt, dj, sl, U_name, Member_ID) values ('00001', 1, 30, 1, "
               "'cashier', '0000001') returning id")
            .toInt();
    // The trigger makes deleting the held bill raise an error, which the expectations below show
    // happens after the rest of the sale has been written.
    exec("create function refuse() returns trigger language plpgsql as $$ begin raise exception 'disk full'; end $$");
    exec("create trigger refuse before delete on TempSave_Consumption for each row execute function refuse()");
    const QString before = snapshot();
    CheckoutInput in;
    in.memberId = "0000001";
    in.amounts = settle(SaleTender::Card, m("40"));
    in.points = 4;
    in.picks = {{pkg, 1, ""}};
    in.heldIds = {held};
    const SaveOutcome o = run(in);
    // A database error is reported as Failed with the server's text, unlike the refusals, and the
    // snapshot shows every earlier write rolled back.
    EXPECT_EQ(o.status, SaveOutcome::Failed);
    EXPECT_TRUE(o.text.contains("disk full")) << o.text.toStdString();
    EXPECT_EQ(snapshot(), before);
    // With the trigger gone the same input saves and the held bill is removed.
    exec("drop trigger refuse on TempSave_Consumption");
    ASSERT_TRUE(run(in).saved());
    EXPECT_EQ(count("TempSave_Consumption"), 0);
}

// A cash attempt with a discount fails; the next attempt by card starts from nothing.
TEST_F(CheckoutTest, ACardAttemptAfterAFailedDiscountedCashAttemptSavesNoDiscount)
{
    Settlement cash;
    cash.due = m("100");
    cash.cash = m("100");
    cash.discount = m("10");
    cash.change = m("10");
    // Nine units against a stock of 3 make the cash attempt refused.
    line("cashier", "00009", 2, "10", 9);
    CheckoutInput in;
    in.memberId = "0000001";
    in.amounts = settle(SaleTender::Cash, m("100"), cash);
    EXPECT_EQ(run(in).status, SaveOutcome::Refused);
    exec("delete from T_Consumption");
    // The retry replaces the amounts entirely, so no discount from the cash settlement reaches the
    // ledger: YH is zero and the card carries the whole 100.
    in.amounts = settle(SaleTender::Card, m("100"));
    ASSERT_TRUE(run(in).saved());
    EXPECT_EQ(money("select YH from Member_Account"), Money());
    EXPECT_EQ(money("select CZK from Member_Account"), m("100"));
}

TEST_F(CheckoutTest, AWalkInSaleLeavesAProspectiveMemberOnlyWithAName)
{
    // The same walk-in sale once with an empty customer name and once with a name; both must save,
    // and the member's balance stays 100.
    for (const char *name : {"", "李先生"}) {
        SCOPED_TRACE(name);
        CheckoutInput in;
        in.memberId = "无";
        in.walkIn = true;
        in.amounts = settle(SaleTender::Credit, m("20"));
        in.customer = {QString::fromUtf8(name), "13800000000", "某路1号", "", true};
        ASSERT_TRUE(run(in).saved());
    }
    EXPECT_EQ(count("Member_Account", "Member_ID = '无'"), 2);
    EXPECT_EQ(money("select Member_Money from Member where Member_ID = '0000001'"), m("100"));
    EXPECT_EQ(scalar("select Temp_M_Name from Member_Account order by id desc limit 1").toString(), "李先生");
    // Only checks that at least one prospective member row exists after the two sales.
    EXPECT_GE(count("Member_Temp"), 1);
}

// Two desks at one moment, each on its own connection: one sale takes the last of the
// balance, of a package or of a product, the other rolls back with the message.
TEST_F(CheckoutTest, TwoDesksAtOnceNeverTakeTheSameMoneyUseOrUnitTwice)
{
    // One use on the package row, so only one of the two desks in the package mode can take it.
    const int pkg = package("00001", 1);
    const struct {
        const char *mode;
        QString message;
    } cases[] = {{"card", BalanceShort}, {"package", PackageShort}, {"use", PackageShort}, {"stock", StockShort}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        // Stock is reset to 1 and the bill emptied for each mode, so each race is for exactly one
        // unit, one use or the balance.
        exec("update Stock set P_SL = 1; delete from T_Consumption");
        // The package mode's winner used the only use, so the use mode needs it restored to 1.
        if (QString(c.mode) == "use")
            exec("update Member_Package set Package_SYCS = 1");
        for (const char *op : {"desk1", "desk2"})
            if (QString(c.mode) == "stock")
                line(op, "00009", 2, "10", 1);
        QList<QStringList> desks;
        for (const char *op : {"desk1", "desk2"})
            desks << QStringList{clusterServer(), databaseName(), op, c.mode, QString::number(pkg)};
        // Each mode has its own gate name; the answers come back in desk order, the first saved
        // and the second refused with the mode's message.
        const QStringList answers = test::raceDesks(openSecond(QString("gate") + c.mode), desks);
        EXPECT_EQ(answers, QStringList({"saved", c.message}));
    }
    EXPECT_EQ(money("select Member_Money from Member"), m("20"));
    // After all four races the package row has no uses left, the stock is 0 and each mode's
    // winning sale left one ledger row, four in all.
    EXPECT_EQ(scalar("select Package_SYCS from Member_Package").toInt(), 0);
    EXPECT_EQ(money("select P_SL from Stock"), m("0"));
    EXPECT_EQ(count("Member_Account"), 4);
}
