/*
 * Tests voiding a saved bill. SetUp adds one service, one product and its stock. Most tests write
 * a bill through `checkout` or direct inserts, then call `voids::voidBill` inside
 * `saveInTransaction`. `figures()` turns the member's money, points, stock and package counts into
 * one string, so a before/after comparison shows whether a void undid everything. Further cases
 * cover walk-in and other-branch refusals and package-use checkout. Two cases start a separate
 * desk process to check stock-lock order and a two-desk race, and one checks that repaid bills are
 * refused.
 */
#include "data/SavePattern.h"
#include "Patience.h"
#include "data/Session.h"
#include "data/TDM.h"
#include "members/MemberMoneyStore.h"
#include "pos/CheckoutStore.h"
#include "pos/VoidStore.h"
#include "DeskRace.h"
#include "PosDbTest.h"

using namespace kv;
using namespace kv::data;
using namespace kv::pos;

namespace {
// Test amounts are written as Latin-1 literals such as "30" and parsed by `Money::fromText`.
Money m(const char *text) { return Money::fromText(QString::fromLatin1(text)); }
} // namespace

class VoidTest : public test::PosDbTest {
protected:
    void SetUp() override
    {
        // The base setup runs first, so the inserts below go into its database.
        PosDbTest::SetUp();
        // Service 00001 is priced 30 and product 00009 is priced 10, with 20 in stock at cost 6
        // under the empty chain id. Later stock numbers start from that 20.
        exec("insert into Services (S_ID, S_Name, S_Price) values ('00001', '洗车', 30)");
        exec("insert into Product (P_ID, P_Name, P_S_Price) values ('00009', '玻璃水', 10)");
        exec("insert into Stock (P_ID, Chain_ID, P_SL, P_CBJ) values ('00009', '', 20, 6)");
    }
    QString figures()
    {
        // Joins the member row's six figures, all stock quantities and each package's remaining
        // count (ordered by id) with '|'. Any change to balance, points, stock or package uses
        // changes the string.
        return scalar("select concat_ws('|', (select Member_Money || '/' || Member_xfje || '/' || Member_Integral || '/' || "
                      "Member_YS || '/' || Member_SS || '/' || Member_YH from Member where Member_ID = '0000001'), "
                      "(select string_agg(P_SL::text, ',') from Stock), "
                      "(select string_agg(Package_SYCS::text, ',' order by id) from Member_Package))")
            .toString();
    }
};

// A member bill of cash, card, points, commission, a product, a product-package use and a
// service-package use: the void gives everything back, and a walk-in bill of another
// operator with the same order number stays.
TEST_F(VoidTest, AVoidGivesBackMoneyPointsPackagesAndStock)
{
    const int wash = package("00001", 5);
    const int bottles = package("00009", 5, 1);
    const QString before = figures();
    // These are the operator's work lines: one wash at 30, with commission to 小王, plus two bottles
    // at 10. Together they make the 50 due.
    exec("insert into T_Consumption (T_ID, T_Name, zt, dj, sl, tcbz, U_Name) values "
         "('00001', '洗车', 1, 30, 1, '小王;', 'cashier'), ('00009', '玻璃水', 2, 10, 2, '', 'cashier')");
    exec("insert into T_StaffTC (Staff_name, T_id, zt, tclx, tcbl, tcje, bz, T_Save, U_Name) "
         "values ('小王', '00001', 1, 1, 10, 0, 'x', 1, 'cashier')");
    // Card 30 plus cash 10 plus discount 10 covers the 50 due. Received is 40, the card and cash
    // together.
    Settlement w;
    w.due = m("50");
    w.card = m("30");
    w.cash = m("10");
    w.discount = m("10");
    w.received = m("40");
    CheckoutInput in;
    in.memberId = "0000001";
    in.amounts = settle(SaleTender::Combined, m("50"), w);
    in.points = 5;
    // Two uses are drawn from the wash package and three from the bottle package.
    in.picks = {{wash, 2, "小王;"}, {bottles, 3, ""}};
    in.now = QDateTime(QDate(2026, 12, 16), QTime(10, 0, 0));
    ASSERT_TRUE(saveInTransaction(helper(), [&](data::Tx &tx) { checkout(tx, in); }).saved());
    // Emptying the work tables leaves only the saved bill's rows for the void and for the counts
    // below.
    exec("delete from T_Consumption; delete from T_StaffTC");
    // Without a change here, the final equality with `before` would prove nothing.
    EXPECT_NE(figures(), before);
    // Only one bill exists at this point, so this reads the checkout's order number.
    const QString order = scalar("select DJ_ID from Member_Account").toString();
    // Another desk's walk-in bill that drew the same order number.
    exec("insert into Member_Account (Member_ID, DJ_ID, U_Name, YS, Consumption_ZT) values ('无', :v0, 'other', 20, 2)",
         {order});
    exec("insert into Member_Account_FKJL (Member_ID, DJ_ID, U_Name, Consumption_ZT) values ('无', :v0, 'other', 2)",
         {order});
    exec("insert into Member_Consumption (Member_ID, Consumption_id, U_name, T_ID, zt, sl) "
         "values ('无', :v0, 'other', '00001', 1, 1)",
         {order});
    exec("insert into StaffTC (Member_ID, DJ_ID, U_Name, Staff_name) values ('无', :v0, 'other', '小李')", {order});

    const int bill = scalar("select id from Member_Account where Member_ID = '0000001'").toInt();
    voids::Reversal r;
    // `false` means a member bill, not the walk-in path.
    ASSERT_TRUE(saveInTransaction(helper(), [&](data::Tx &tx) { r = voids::voidBill(tx, bill, false); }).saved());
    // The card part of 30 goes back, the spent total of 40 equals the received amount, and the 5
    // points match `in.points`.
    EXPECT_EQ(r.card, m("30"));
    EXPECT_EQ(r.spent, m("40"));
    EXPECT_EQ(r.points, 5);
    // Points go back through a deduction row, so the count is the same, not the history.
    EXPECT_EQ(figures(), before);
    EXPECT_EQ(count("Member_Account", "Member_ID = '0000001'"), 0);
    EXPECT_EQ(count("Member_Account_FKJL", "Member_ID = '0000001'"), 0);
    EXPECT_EQ(count("Member_Consumption", "Member_ID = '0000001'"), 0);
    EXPECT_EQ(count("StaffTC", "Member_ID = '0000001'"), 0);
    EXPECT_EQ(count("Member_Account", "Member_ID = '无'"), 1);
    EXPECT_EQ(count("Member_Account_FKJL", "Member_ID = '无'"), 1);
    EXPECT_EQ(count("Member_Consumption", "Member_ID = '无'"), 1);
    EXPECT_EQ(count("StaffTC", "Member_ID = '无'"), 1);
    // Two stock movements are expected: one for the 2 bottles sold and one for the 3 drawn from
    // the bottle package.
    EXPECT_EQ(count("StockChange", "zt = 7 and Ztsm = '消费作废退回'"), 2);
    EXPECT_EQ(count("Member_Integral", "bz = '单据作废积分减少' and Integral_Dec = 5"), 1);
    EXPECT_EQ(count("Sys_Log", "NR = '单据作废：会员卡号 0000001 消费金额 40元'"), 1);

    // Once more, as a stale list would: refused, nothing changes.
    const SaveOutcome again = saveInTransaction(helper(), [&](data::Tx &tx) { voids::voidBill(tx, bill, false); });
    // A second void of the same id must be refused, and the figures stay as the first void left
    // them.
    EXPECT_EQ(again.status, SaveOutcome::Refused);
    EXPECT_EQ(again.text, voids::AlreadyVoided);
    EXPECT_EQ(figures(), before);
}

TEST_F(VoidTest, AWalkInBillIsVoidedAloneAndAnotherBranchsBillNot)
{
    // A walk-in bill for two bottles at 10 each, 20 in total.
    exec("insert into Member_Account (Member_ID, DJ_ID, U_Name, YS, YH, Consumption_ZT) "
         "values ('无', '20261216100000', 'cashier', 20, 0, 2)");
    exec("insert into Member_Consumption (Member_ID, Consumption_id, U_name, T_ID, zt, sl, dj) "
         "values ('无', '20261216100000', 'cashier', '00009', 2, 2, 10)");
    const int walkIn = scalar("select id from Member_Account").toInt();
    // A walk-in bill is no member bill.
    EXPECT_EQ(saveInTransaction(helper(), [&](data::Tx &tx) { voids::voidBill(tx, walkIn, false); }).text, voids::AlreadyVoided);
    // With the walk-in flag set, the void returns the two bottles, so stock goes from 20 to 22.
    ASSERT_TRUE(saveInTransaction(helper(), [&](data::Tx &tx) { voids::voidBill(tx, walkIn, true); }).saved());
    EXPECT_EQ(Money::fromVariant(scalar("select P_SL from Stock")), m("22"));
    EXPECT_EQ(count("Sys_Log", "NR = '单据作废：散客 消费金额 20元'"), 1);
    // `Member_Money` comes first in the string, and it stays at 100 because a walk-in void never
    // touches the member.
    EXPECT_EQ(figures().left(5), "100.0");

    // This member bill carries chain id '02'. The walk-in row is already deleted, so it is the
    // only bill left.
    exec("insert into Member_Account (Member_ID, DJ_ID, U_Name, YS, Consumption_ZT, Chain_ID) "
         "values ('0000001', '20261216100001', 'cashier', 20, 2, '02')");
    const int other = scalar("select id from Member_Account").toInt();
    EXPECT_EQ(saveInTransaction(helper(), [&](data::Tx &tx) { voids::voidBill(tx, other, false); }).text, voids::OtherBranch);
    // A refused void deletes nothing.
    EXPECT_EQ(count("Member_Account"), 1);
}

TEST_F(VoidTest, APackageUseTakesItsPicksAloneAndNeedsOne)
{
    const int wash = package("00001", 10);
    const int bottles = package("00009", 5, 1);
    // An operator work line for one bottle. The package use must ignore it, as the check on `zt =
    // 2` below shows.
    exec("insert into T_Consumption (T_ID, T_Name, zt, dj, sl, U_Name) values ('00009', 'x', 2, 10, 1, 'cashier')");
    CheckoutInput none;
    none.packageUse = true;
    none.memberId = "0000001";
    // A package use without picks is refused with `NoPick` and writes no bill.
    const SaveOutcome o = saveInTransaction(helper(), [&](data::Tx &tx) { checkout(tx, none); });
    EXPECT_EQ(o.text, NoPick);
    EXPECT_EQ(count("Member_Account"), 0);

    CheckoutInput in = none;
    in.picks = {{wash, 2, ""}, {bottles, 3, ""}};
    ASSERT_TRUE(saveInTransaction(helper(), [&](data::Tx &tx) { checkout(tx, in); }).saved());
    // The wash package had 10 uses and 2 were taken, leaving 8.
    EXPECT_EQ(scalar("select Package_SYCS from Member_Package where id = :v0", {wash}).toInt(), 8);
    // The consumption line records the 2 used and the 8 left.
    EXPECT_EQ(scalar("select sl || '/' || sycs from Member_Consumption where T_ID = '00001'").toString(), "2.0000/8");
    // A package use carries no money and no points. It is marked in both `BZ` and `NR`.
    EXPECT_EQ(scalar("select YS + SS + YH + XJ + CZK || '/' || BZ || '/' || NR || '/' || Consumption_Integral "
                     "from Member_Account")
                  .toString(),
              "0.0000/会员消费套餐/会员消费套餐/0");
    // Only the 3 bottles picked leave stock, 20 − 3 = 17. The operator's line of one bottle is not
    // sold.
    EXPECT_EQ(Money::fromVariant(scalar("select P_SL from Stock")), m("17"));
    EXPECT_EQ(scalar("select zt || '/' || Ztsm || '/' || Dj from StockChange").toString(), "6/产品套餐消费/25.0000");
    // The operator's bill lines are no part of a package use.
    EXPECT_EQ(count("Member_Consumption", "zt = 2"), 0);
    // The member's balance stays 100.
    EXPECT_EQ(Money::fromVariant(scalar("select Member_Money from Member")), m("100"));
}

// Two desks void the same bill at once: one does, the other is told it is gone.
// A sale locks stock rows in product code order; so does a void, whatever the order of the
// bill's lines, or the two would wait for each other.
TEST_F(VoidTest, AVoidLocksStockRowsInProductCodeOrder)
{
    // Product 00005 has a lower code than 00009, so it must be locked first.
    exec("insert into Product (P_ID, P_Name, P_S_Price) values ('00005', '蜡', 40)");
    exec("insert into Stock (P_ID, Chain_ID, P_SL, P_CBJ) values ('00005', '', 10, 20)");
    exec("insert into Member_Account (Member_ID, DJ_ID, U_Name, YS, CZK, Consumption_ZT) "
         "values ('0000001', '20261216100000', 'cashier', 50, 50, 2)");
    // The higher code first in the bill.
    exec("insert into Member_Consumption (Member_ID, Consumption_id, U_name, T_ID, zt, dj, sl) values "
         "('0000001', '20261216100000', 'cashier', '00009', 2, 10, 1), "
         "('0000001', '20261216100000', 'cashier', '00005', 2, 40, 1)");
    const int bill = scalar("select id from Member_Account").toInt();
    // A second connection opens a transaction and holds the lock on 00005's stock row.
    QSqlDatabase holder = openSecond("holder");
    execScript(holder, "begin; select 1 from Stock where P_ID = '00005' for update");
    QProcess desk;
    // The desk runs its "void" command against this bill in a process of its own.
    desk.start(QStringLiteral(KV_SALE_DESK),
               {clusterServer(), databaseName(), "desk1", "void", QString::number(bill)});
    ASSERT_TRUE(desk.waitForStarted(test::PatienceMs));
    // Exactly one lock wait means the desk's void is blocked on 00005.
    ASSERT_TRUE(test::waitUntil(
        [&] { return count("pg_stat_activity", "datname = current_database() and wait_event_type = 'Lock'") == 1; }));
    // Waiting for the lowest code, the void has not taken the higher one.
    QSqlDatabase other = openSecond("other");
    // A `nowait` lock on 00009 succeeds, which shows the blocked void has not taken it.
    EXPECT_NO_THROW(execScript(other, "begin; select 1 from Stock where P_ID = '00009' for update nowait; rollback"));
    // Releasing 00005 lets the void go on and finish.
    execScript(holder, "rollback");
    ASSERT_TRUE(desk.waitForFinished(test::PatienceMs));
    EXPECT_EQ(QString::fromUtf8(desk.readAllStandardOutput()).trimmed(), "saved");
    // Ordered by `P_ID`, 00005 goes from 10 to 11 and 00009 from 20 to 21.
    EXPECT_EQ(scalar("select string_agg(trim_scale(P_SL)::text, ',' order by P_ID) from Stock").toString(), "11,21");
}

TEST_F(VoidTest, TwoDesksVoidingOneBillAtOnceVoidItOnce)
{
    // A bill of 30 paid wholly by card, to be voided by both desks.
    exec("insert into Member_Account (Member_ID, DJ_ID, U_Name, YS, CZK, Consumption_ZT) "
         "values ('0000001', '20261216100000', 'cashier', 30, 30, 2)");
    const int bill = scalar("select id from Member_Account").toInt();
    QList<QStringList> desks;
    for (const char *op : {"desk1", "desk2"})
        desks << QStringList{clusterServer(), databaseName(), op, "void", QString::number(bill)};
    // Both desks get the same void command and start it together at the gate.
    const QStringList answers = test::raceDesks(openSecond("gate"), desks);
    EXPECT_EQ(answers, QStringList({"saved", voids::AlreadyVoided}));
    // The 30 comes back once, 100 + 30 = 130. A double void would leave 160.
    EXPECT_EQ(Money::fromVariant(scalar("select Member_Money from Member")), m("130"));
}

// A bill whose debt was repaid, wholly, partly or by a discount, keeps the repayment's
// payment record: voiding it would count that money twice, so it is refused, with the
// amount repaid. A bill that paid nothing at the sale has no payment record; then only
// the money received since counts.
TEST_F(VoidTest, ARepaidBillIsNotVoided)
{
    // A null `repaid` means no repayment is made. An empty `answer` means the void is allowed.
    struct Case {
        const char *name;
        const char *paid, *discount;     // at the sale
        const char *repaid, *repaidOff; // by the repayment
        QString answer;
    };
    const Case cases[] = {
        {"not repaid", "20", "0", nullptr, nullptr, {}},
        {"partly repaid", "20", "0", "10", "0", voids::repaidText(m("10"))},
        {"wholly repaid", "20", "0", "30", "0", voids::repaidText(m("30"))},
        {"repaid by a discount alone", "20", "0", "0", "5", voids::repaidText(m("5"))},
        {"repaid, nothing paid at the sale", "0", "0", "15", "0", voids::repaidText(m("15"))},
        {"a discount at the sale, nothing paid", "0", "5", nullptr, nullptr, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no bills or payment records and zeroed member totals.
        exec("delete from Member_Account; delete from Member_Account_FKJL");
        exec("update Member set Member_YS = 0, Member_SS = 0, Member_YH = 0");
        // A sale of 50.00 with arrears, as the checkout writes it.
        Settlement w;
        w.due = m("50");
        w.discount = m(c.discount);
        w.cash = w.received = m(c.paid);
        // With 20 paid and no discount, 30 is owed, and the "wholly repaid" case repays that 30.
        w.arrears = w.due - w.received - w.discount;
        CheckoutInput in;
        in.memberId = "0000001";
        in.amounts = settle(SaleTender::Combined, m("50"), w);
        ASSERT_TRUE(saveInTransaction(helper(), [&](data::Tx &tx) { checkout(tx, in); }).saved());
        const int id = scalar("select id from Member_Account").toInt();
        if (c.repaid) {
            members::MemberMoneyStore money;
            members::Repayment r;
            r.memberId = "0000001";
            r.rows = {id};
            // The shown total is taken from `pickedTotal`, as the repayment window would show it.
            r.shownTotal = money.pickedTotal("0000001", r.rows);
            r.pay.received = r.pay.netCash = m(c.repaid);
            r.pay.discount = m(c.repaidOff);
            ASSERT_TRUE(saveInTransaction(helper(), [&](data::Tx &tx) { money.repay(tx, r); }).saved());
        }
        // The check on its own gives the same text the void refuses with.
        EXPECT_EQ(voids::repaidRefusal(id), c.answer);
        const SaveOutcome o = saveInTransaction(helper(), [&](data::Tx &tx) { voids::voidBill(tx, id, false); });
        EXPECT_EQ(o.text, c.answer);
        // The bill row goes only when the void is allowed.
        EXPECT_EQ(count("Member_Account"), c.answer.isEmpty() ? 0 : 1);
        // Whatever happened, the received total is what the payment records hold.
        EXPECT_EQ(Money::fromVariant(scalar("select Member_SS from Member")),
                  Money::fromVariant(scalar("select coalesce(sum(SS), 0) from Member_Account_FKJL")));
    }
}
