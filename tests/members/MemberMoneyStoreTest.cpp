/*
 * Runs the member money operations of MemberMoneyStore (top-up, stored-value refund, package
 * purchase, package refund and debt repayment) against a real database through the MoneyFixture
 * helpers. The tests check the rows each save writes and the refusal text each bad input returns.
 * Every save goes through saveInTransaction, so a refusal or a failure comes back as a SaveOutcome
 * that the test inspects. Desk opens a second connection with its own transaction helper and
 * store, so a test can stage two cashiers saving for the same member, either one after the other
 * or from two threads. markLines and tickRows record what a window chose and the total it showed,
 * and later saves pass both back so the store can see whether the data changed in between.
 */
#include "MoneyFixture.h"
#include "data/SavePattern.h"
#include "data/TRmoHelper.h"
#include <latch>
#include <thread>

using namespace kv;
using namespace kv::data;
using namespace kv::members;

// Fixture for every test below; the cases use Id, m, cash, member, service, memberLine and debtRow
// from MoneyFixture, and the default store records the operator as "cashier".
class MemberMoneyStoreTest : public test::MoneyFixture {
public:
    // Another desk: its own connection and transaction helper.
    struct Desk {
        // Connection opened by openSecond, separate from the fixture's own, so saves on it run in
        // their own transactions.
        QSqlDatabase db;
        // Transaction helper bound to db; run(Desk&, ...) saves through it rather than through the
        // fixture's helper.
        std::unique_ptr<TRmoHelper> helper;
        // Store built on this desk's connection and operator name; it replaces the
        // default-constructed one in desk().
        MemberMoneyStore store;
    };
    // Builds a desk step by step: open the connection, bind a new helper to it, then build the
    // store on the same connection, so all three share one session; the unique_ptr keeps the desk
    // alive while threads or saves use it.
    std::unique_ptr<Desk> desk(const char *name, const QString &op = QStringLiteral("cashier2"))
    {
        auto d = std::make_unique<Desk>();
        d->db = openSecond(QString::fromLatin1(name));
        d->helper = std::make_unique<TRmoHelper>();
        d->helper->setConnection(d->db);
        d->store = MemberMoneyStore(d->db, op);
        return d;
    }
    // A window's operator marks these refund lines (id -> count), or ticks these debt rows:
    // the window keeps what it chose and the total it shows.
    static void markLines(MemberMoneyStore &s, const RefundMarks &lines, RefundMarks &kept, Money &shown)
    {
        // The kept marks and the shown total travel together into a later PackageRefund, which
        // refuses the save if the lines no longer price to the shown total.
        kept = lines;
        shown = s.refundTotal(Id, lines);
    }
    // Same as markLines for debt rows: pickedTotal sums what the ticked rows still owe at this
    // moment, and that figure later becomes Repayment::shownTotal.
    static void tickRows(MemberMoneyStore &s, const QSet<int> &rows, QSet<int> &kept, Money &shown)
    {
        kept = rows;
        shown = s.pickedTotal(Id, rows);
    }
    // Saves body in one transaction on the fixture's own connection; the outcome tells whether it
    // saved or holds the refusal text.
    SaveOutcome run(const data::SaveBody &body) { return saveInTransaction(helper(), body); }
    // Same, but on a desk's connection, which is how the second cashier's save runs after or
    // beside the first.
    SaveOutcome run(Desk &d, const data::SaveBody &body) { return saveInTransaction(*d.helper, body); }

    // trim_scale drops trailing zeros, so a balance of 120.00 compares as "120" against the case
    // tables.
    QString balance() { return text("select trim_scale(Member_Money)::text from Member where Member_ID = :v0", {Id}); }
    QString debt()
    {
        // What the member still owes: amount due minus amount received minus discount; e.g. 100
        // due with 60 received and no discount gives "40".
        return text("select trim_scale(Member_YS - Member_SS - Member_YH)::text from Member where Member_ID = :v0",
                    {Id});
    }
    int rows(const char *table) { return count(QString::fromLatin1(table)); }
    // Set inside the failure test's loop before each save, because the stored save lambdas take
    // the fixture by reference and read these ids from it.
    int markedLine = 0, tickedRow = 0; // what the failing saves' windows chose

    // Keeps both the parsed amounts and the typed text, because the saved remark is built from the
    // text (e.g. "100.00"), not from the Money value.
    TopUp topUp(const char *stored, const char *charged, const Payment &p)
    {
        TopUp t;
        t.memberId = Id;
        t.stored = m(stored);
        t.charged = m(charged);
        t.storedText = QString::fromLatin1(stored);
        t.chargedText = QString::fromLatin1(charged);
        t.pay = p;
        return t;
    }
    // taken is what leaves the card and returned is what is handed back; the cases show the
    // balance drops by taken while the records show the negated returned amount.
    CardRefund cardRefund(const char *taken, const char *returned, const Payment &p)
    {
        CardRefund r;
        r.memberId = Id;
        r.taken = m(taken);
        r.returned = m(returned);
        r.takenText = QString::fromLatin1(taken);
        r.returnedText = QString::fromLatin1(returned);
        r.pay = p;
        return r;
    }

    // A package "P01" of 10 washes at 50.00, adviser "小王" earning 10% on packages.
    void packageCatalogue()
    {
        service("00001", "洗车", "50");
        exec("insert into Package (Package_ID, Package_Name, Package_Price) values ('P01', '洗车套餐', 500)");
        exec("insert into Package_mx (Package_id, S_ID, Package_CS, Package_DJ, Package_LX) "
             "values ('P01', '00001', 10, 50, 0)");
        exec("insert into Staff (Staff_ID, Staff_Name, Staff_LB) values ('00001', '小王', '顾问')");
        // zt 4 with T_ID 'P01' gives the adviser's staff category 10% of what is paid for the
        // package; Deduct_bz is the text later copied into StaffTC.tcbz.
        exec("insert into Deduct_Program (zt, T_ID, Staff_LB, Deduct_Type, Deduct_Proportion, Deduct_bz) "
             "values (4, 'P01', '顾问', 1, 10, '套餐提成10%')");
    }
    // The price is taken from p.due, so the caller's Payment decides what the package costs; ygtc
    // is passed through unchanged.
    PackagePurchase purchase(const Payment &p, int ygtc = 0)
    {
        PackagePurchase b;
        b.memberId = Id;
        b.packageId = QStringLiteral("P01");
        b.packageName = QStringLiteral("洗车套餐");
        b.price = p.due;
        b.priceText = p.due.toString(2);
        b.adviser = QStringLiteral("小王");
        b.ygtc = ygtc;
        b.pay = p;
        return b;
    }
};

// ---- Top-up ------------------------------------------------------------------------------

TEST_F(MemberMoneyStoreTest, TopUpCases)
{
    // One row per top-up case: the inputs, then the expected balance, the expected YS/SS/XJ of the
    // account row, the debt, and how many payment records it writes.
    const struct {
        const char *name, *stored, *charged, *cashIn, *balance, *ys, *ss, *xj, *debt;
        int records;
    } cases[] = {
        {"120 stored for 100", "120", "100", "100", "120", "100", "100", "100", "0", 1},
        {"cash 150 for 100", "100", "100", "150", "100", "100", "100", "100", "0", 1},
        {"60 received, 40 owed", "100", "100", "60", "100", "100", "60", "60", "40", 1},
        {"nothing charged", "50", "0", "0", "50", "0", "0", "0", "0", 0},
    };
    // Each case clears the three tables and recreates the member at zero, so no case sees
    // another's rows.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        exec("delete from Member");
        exec("delete from Member_Account");
        exec("delete from Member_Account_FKJL");
        member(Id, Money());
        // With nothing charged there is no payment at all; otherwise cash pays cashIn against a
        // due of charged, e.g. cash 60 against 100 leaves SS 60 and a debt of 40.
        const Payment p = QByteArray(c.charged) == "0" ? Payment() : cash(m(c.charged), m(c.cashIn));
        ASSERT_TRUE(run([&](data::Tx &tx) { MemberMoneyStore().topUp(tx, topUp(c.stored, c.charged, p)); }).saved());
        EXPECT_EQ(balance(), c.balance);
        EXPECT_EQ(debt(), c.debt);
        // Card_Money holds what was charged, not what was stored: storing 120 for 100 gives a
        // balance of 120 but Card_Money 100. XJ never exceeds the due, so 150 cash for 100 still
        // books 100.
        EXPECT_EQ(row("select trim_scale(YS)::text, trim_scale(SS)::text, trim_scale(XJ)::text, "
                      "trim_scale(Card_Money)::text, U_Name from Member_Account"),
                  QStringList({c.ys, c.ss, c.xj, c.charged, "cashier"}));
        // A payment record is written only when something was charged; the "nothing charged" case
        // expects none.
        EXPECT_EQ(rows("Member_Account_FKJL"), c.records);
        if (c.records) {
            // Top-ups are recorded with Fk_zt 0 and SS equal to what was received.
            EXPECT_EQ(row("select Fk_zt::text, trim_scale(SS)::text from Member_Account_FKJL"),
                      QStringList({"0", c.ss}));
        }
    }
}

TEST_F(MemberMoneyStoreTest, TopUpTextsAndNothingAtAll)
{
    member(Id, Money());
    TopUp t = topUp("100.00", "100.00", cash(m("100"), m("100")));
    t.remark = QStringLiteral("首充");
    ASSERT_TRUE(run([&](data::Tx &tx) { MemberMoneyStore().topUp(tx, t); }).saved());
    // The remark joins the two typed amounts and the operator's remark exactly as entered.
    EXPECT_EQ(text("select NR from Member_Account"), QStringLiteral("卡内存入：100.00 ;实际存入：100.00;首充"));

    // Storing 0 is refused with a message, and the earlier top-up's single account row is
    // untouched.
    const SaveOutcome o = run([&](data::Tx &tx) { MemberMoneyStore().topUp(tx, topUp("0", "0", Payment())); });
    EXPECT_EQ(o.text, QStringLiteral("请输入卡内存入金额！"));
    EXPECT_EQ(rows("Member_Account"), 1);
}

// ---- Stored-value refund -------------------------------------------------------------------

TEST_F(MemberMoneyStoreTest, CardRefundCases)
{
    // Member starts with 150; record and cardMoney are the negated returned amount, and refused is
    // empty for a save that should succeed.
    const struct {
        const char *name, *taken, *returned, *balance, *record, *cardMoney, *refused;
    } cases[] = {
        {"all back", "100", "100", "50", "-100", "-100", ""},
        {"shop keeps 10", "100", "90", "50", "-90", "-90", ""},
        {"the whole balance", "150", "150", "0", "-150", "-150", ""},
        {"nothing taken", "0", "20", "150", "", "", "请输入卡内扣除金额！"},
        {"more back than taken", "50", "60", "150", "", "", "实际退回金额不能大于卡内扣除金额！"},
        {"more than the balance", "150.01", "100", "150", "", "", "会员储值退费金额大于卡内金额，请重新输入！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        exec("delete from Member");
        exec("delete from Member_Account");
        exec("delete from Member_Account_FKJL");
        member(Id, m("150"));
        // The cash handed back equals the returned amount, so received and due match in every
        // case.
        const Payment p = cash(m(c.returned), m(c.returned));
        const SaveOutcome o = run([&](data::Tx &tx) { MemberMoneyStore().cardRefund(tx, cardRefund(c.taken, c.returned, p)); });
        EXPECT_EQ(o.text, QString::fromUtf8(c.refused));
        EXPECT_EQ(balance(), c.balance);
        // A refused refund leaves the balance at 150 and writes no account row, whichever check
        // refused it.
        if (*c.refused) {
            EXPECT_EQ(rows("Member_Account"), 0);
            continue;
        }
        EXPECT_EQ(row("select trim_scale(YS)::text, trim_scale(SS)::text, trim_scale(XJ)::text, "
                      "trim_scale(Card_Money)::text from Member_Account"),
                  QStringList({c.record, c.record, c.record, c.cardMoney}));
        // Stored-value refunds are recorded with Fk_zt 4 and the negative amount handed back.
        EXPECT_EQ(row("select Fk_zt::text, trim_scale(SS)::text from Member_Account_FKJL"),
                  QStringList({"4", c.record}));
    }
}

TEST_F(MemberMoneyStoreTest, TwoDesksRefundingTheSameBalanceTakeItOnce)
{
    member(Id, m("100"));
    auto b = desk("deskB");
    // Both windows opened on a balance of 100.00.
    MemberMoneyStore::checkCardRefund(m("80"), m("80"), m("100"));
    ASSERT_TRUE(run([&](data::Tx &tx) { MemberMoneyStore().cardRefund(tx, cardRefund("80", "80", cash(m("80"), m("80")))); }).saved());
    // Desk B's refund of 80 meets a balance of 20 inside its transaction and is refused, so the
    // balance stays 20 with one account row and one payment record.
    const SaveOutcome o = run(*b, [&](data::Tx &tx) { b->store.cardRefund(tx, cardRefund("80", "80", cash(m("80"), m("80")))); });
    EXPECT_EQ(o.text, QStringLiteral("会员储值退费金额大于卡内金额，请重新输入！"));
    EXPECT_EQ(balance(), "20");
    EXPECT_EQ(rows("Member_Account"), 1);
    EXPECT_EQ(rows("Member_Account_FKJL"), 1);
}

// Two desks on their own connections and threads, at one moment: exactly one saves.
TEST_F(MemberMoneyStoreTest, TwoDesksAtOnceFromTwoThreadsRefundOnce)
{
    member(Id, m("100"));
    auto a = desk("deskA", QStringLiteral("cashier1"));
    auto b = desk("deskB");
    // Both threads block on the latch until the other arrives, so the two transactions start as
    // close together as the test can make them.
    std::latch start(2);
    SaveOutcome outcomes[2];
    auto go = [&](Desk *d, SaveOutcome *out) {
        start.arrive_and_wait();
        *out = saveInTransaction(*d->helper, [&](data::Tx &tx) {
            d->store.cardRefund(tx, cardRefund("80", "80", cash(m("80"), m("80"))));
        });
    };
    std::thread t1(go, a.get(), &outcomes[0]);
    std::thread t2(go, b.get(), &outcomes[1]);
    t1.join();
    t2.join();
    // Sorting makes the check independent of which thread won: one empty text (saved) and one
    // refusal.
    QStringList texts{outcomes[0].text, outcomes[1].text};
    texts.sort();
    EXPECT_EQ(texts, QStringList({"", "会员储值退费金额大于卡内金额，请重新输入！"}));
    EXPECT_EQ(balance(), "20");
    EXPECT_EQ(rows("Member_Account"), 1);
}

// ---- Package purchase ------------------------------------------------------------------------

TEST_F(MemberMoneyStoreTest, PackagePaidInPartPaysCommissionOnWhatCameAndKeepsTheRestPending)
{
    packageCatalogue();
    member(Id, Money());
    MemberMoneyStore s;
    // Each purchase test fills the work list for package P01 before buyPackage is called.
    s.fillWorkList(1, QStringLiteral("P01"));
    // 300 cash against a due of 500 with ygtc 1: the 10% commission is paid on the 300 received
    // (30), and the unpaid 200 is kept as a pending row.
    PackagePurchase b = purchase(cash(m("500"), m("300")), 1);
    b.points = 50;
    int account = 0;
    // buyPackage returns the new account id, which the pending commission row must point at.
    ASSERT_TRUE(run([&](data::Tx &tx) { account = s.buyPackage(tx, b); }).saved());
    EXPECT_EQ(row("select Staff_name, trim_scale(tcje)::text, trim_scale(dj)::text, tcbz from StaffTC"),
              QStringList({"小王", "30", "300", "套餐提成10%[洗车套餐]"}));
    // QK_zt 1 marks the commission still pending for the 200 not yet paid.
    EXPECT_EQ(row("select Account_ID::text, trim_scale(qk_je)::text, QK_zt::text, T_ID from StaffTC_QK"),
              QStringList({QString::number(account), "200", "1", "P01"}));
    EXPECT_EQ(row("select trim_scale(Package_Money)::text, trim_scale(SS)::text, Staff_Name, "
                  "trim_scale(tcje)::text, Consumption_Integral::text from Member_Account"),
              QStringList({"500", "300", "小王", "30", "50"}));
    // The member's package line starts with all 10 washes unused.
    EXPECT_EQ(row("select Package_CS::text, Package_SYCS::text from Member_Package"), QStringList({"10", "10"}));
    EXPECT_EQ(text("select NR from Member_Account"),
              QStringLiteral("套餐类型：洗车套餐;套餐售价：500.00\r护理次数：10;合计金额：500元\r"));
    // The unpaid 200 becomes member debt, and the 50 points go to Member_Integral.
    EXPECT_EQ(debt(), "200");
    EXPECT_EQ(text("select Member_Integral::text from Member"), "50");
}

TEST_F(MemberMoneyStoreTest, TwoDesksBuyingWithTheSameCardMoneySpendItOnce)
{
    packageCatalogue();
    member(Id, m("100"));
    auto b = desk("deskB");
    MemberMoneyStore a;
    a.fillWorkList(1, QStringLiteral("P01"));
    b->store.fillWorkList(1, QStringLiteral("P01"));
    Payment p;
    // Paid fully from the card: 60 due, 60 received, 60 by card, with a balance of 100.
    p.due = p.received = p.card = m("60");
    PackagePurchase buy = purchase(p);
    buy.adviser = QStringLiteral("无");
    ASSERT_TRUE(run([&](data::Tx &tx) { a.buyPackage(tx, buy); }).saved());
    // Desk B repeats the same purchase after A left 40 on the card, so the card check inside the
    // save refuses it and only one account row and one package line exist.
    const SaveOutcome o = run(*b, [&](data::Tx &tx) { b->store.buyPackage(tx, buy); });
    EXPECT_EQ(o.text, QStringLiteral("卡内金额小于储值卡收费，请重新输入！"));
    EXPECT_EQ(balance(), "40");
    EXPECT_EQ(rows("Member_Account"), 1);
    EXPECT_EQ(rows("Member_Package"), 1);
}

// ---- Package refund ----------------------------------------------------------------------------

TEST_F(MemberMoneyStoreTest, PackageRefundCases)
{
    const struct {
        const char *name, *amount;
    } cases[] = {{"the proposed amount", "120"}, {"less by hand", "100"}, {"nothing back", "0"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        exec("delete from Member");
        exec("delete from Member_Account");
        exec("delete from Member_Account_FKJL");
        exec("delete from Member_Package");
        exec("delete from Services");
        member(Id, Money());
        service("00001", "洗车", "30");
        // memberLine returns the id of the new Member_Package line, which the refund marks map to
        // a count.
        const int line = memberLine(Id, "00001", 10, "30");
        MemberMoneyStore s;
        // refundTotal prices the marked counts at the line's unit price: 4 × 30 = 120.
        EXPECT_EQ(s.refundTotal(Id, {{line, 4}}), m("120"));
        PackageRefund r;
        r.memberId = Id;
        r.lines = {{line, 4}};
        r.shownTotal = m("120");
        r.amount = m(c.amount);
        r.amountText = r.amount.toString(2);
        // A zero refund carries no payment, and the checks below expect no payment record for it.
        if (!r.amount.isZero())
            r.pay = cash(r.amount, r.amount);
        ASSERT_TRUE(run([&](data::Tx &tx) { s.refundPackage(tx, r); }).saved());
        // Counts go back whatever the amount: 10 remaining minus 4 refunded leaves 6.
        EXPECT_EQ(text("select Package_SYCS::text from Member_Package"), "6");
        const QString neg = QStringLiteral("-") + QString::fromLatin1(c.amount);
        // Package_Money is the negated amount, or 0 when nothing was handed back.
        EXPECT_EQ(text("select trim_scale(Package_Money)::text from Member_Account"),
                  r.amount.isZero() ? QStringLiteral("0") : neg);
        EXPECT_EQ(text("select NR from Member_Account"),
                  QStringLiteral("退回金额：") + r.amountText + QStringLiteral("\r退回次数：4\r"));
        // Package refunds are recorded with Fk_zt 5, and only when money was actually returned.
        EXPECT_EQ(rows("Member_Account_FKJL"), r.amount.isZero() ? 0 : 1);
        if (!r.amount.isZero()) {
            EXPECT_EQ(row("select Fk_zt::text, trim_scale(SS)::text from Member_Account_FKJL"),
                      QStringList({"5", neg}));
        }
    }
}

TEST_F(MemberMoneyStoreTest, PackageRefundRefusals)
{
    member(Id, Money());
    service("00001", "洗车", "30");
    const int line = memberLine(Id, "00001", 5, "30");
    MemberMoneyStore s;
    // A line with the same service and price but belonging to another member, so it exists yet
    // must not be refundable for Id.
    const int elsewhere = memberLine(QStringLiteral("0000002"), "00001", 5, "30");
    PackageRefund r;
    r.memberId = Id;
    r.shownTotal = m("120");
    r.amount = m("120");
    // No lines marked at all is refused first.
    EXPECT_EQ(run([&](data::Tx &tx) { s.refundPackage(tx, r); }).text, QStringLiteral("请选择要退费的项目！"));
    r.lines = {{line, 4}, {elsewhere, 1}}; // a line that is not the member's
    // Including another member's line makes the marked set differ from what the store finds for
    // Id, so it is refused as changed.
    EXPECT_EQ(run([&](data::Tx &tx) { s.refundPackage(tx, r); }).text, QStringLiteral("退费项目已经改变，请重新选择！"));
    r.lines = {{line, 4}};
    exec("update Member_Package set Package_DJ = 25"); // the price changed since the total was shown
    // With the unit price at 25 the marks now price to 100, not the shown 120, so the save is
    // refused as changed.
    EXPECT_EQ(run([&](data::Tx &tx) { s.refundPackage(tx, r); }).text, QStringLiteral("退费项目已经改变，请重新选择！"));
    exec("update Member_Package set Package_DJ = 30");
    r.amount = m("120.01");
    // Handing back more than the shown total is refused; after all four refusals no account row
    // exists and the line still has 5 counts.
    EXPECT_EQ(run([&](data::Tx &tx) { s.refundPackage(tx, r); }).text, QStringLiteral("退费金额不能大于退费总值！"));
    EXPECT_EQ(rows("Member_Account"), 0);
    EXPECT_EQ(text("select Package_SYCS::text from Member_Package where id = :v0", {line}), "5");
}

TEST_F(MemberMoneyStoreTest, TwoDesksRefundingTheSameCountsGiveThemBackOnce)
{
    member(Id, Money());
    service("00001", "洗车", "30");
    const int line = memberLine(Id, "00001", 5, "30");
    auto b = desk("deskB");
    MemberMoneyStore a;
    // Each window asks to give back 4 of the line's 5 counts, with the same shown total.
    PackageRefund r; // both windows marked the same line
    r.memberId = Id;
    r.lines = {{line, 4}};
    r.shownTotal = r.amount = m("120");
    r.pay = cash(r.amount, r.amount);
    ASSERT_TRUE(run([&](data::Tx &tx) { a.refundPackage(tx, r); }).saved());
    // After A's refund the line has 1 count left, so B's 4 are refused and the count stays 1.
    const SaveOutcome o = run(*b, [&](data::Tx &tx) { b->store.refundPackage(tx, r); });
    EXPECT_EQ(o.text, QStringLiteral("退回次数不能大于可用次数！"));
    EXPECT_EQ(text("select Package_SYCS::text from Member_Package"), "1");
    EXPECT_EQ(rows("Member_Account"), 1);
}

// Two windows refund packages of one member at once. Whatever the other window marks,
// this one's marks stay as its operator left them: each save gives back exactly the lines
// its own operator marked.
TEST_F(MemberMoneyStoreTest, TwoWindowsMarkingOneMembersLinesEachGiveBackOnlyTheirOwn)
{
    // Three lines of 10 counts each: x and y at 20, z at 25, so a count on x cannot be told from
    // one on y by price.
    struct Lines {
        int x, y, z; // x and y at the same price
    };
    struct Race {
        RefundMarks aLines, bLines;
        Money aShown, bShown;
    };
    const struct {
        const char *name;
        std::function<Race(const Lines &, MemberMoneyStore &, MemberMoneyStore &)> marks;
        // Counts left on x, y, z after both saves, e.g. "8,10,9" when A gives back 2 of x and B
        // gives back 1 of z.
        const char *left; // x, y, z after both saves
    } cases[] = {
        {"the other window marks a line before this one reads its total",
         [](const Lines &l, MemberMoneyStore &a, MemberMoneyStore &b) {
             Race r;
             // B's marks are read before A's total; A must still show 2 × 20 = 40, not a total
             // that includes B's line.
             markLines(b, {{l.z, 1}}, r.bLines, r.bShown);
             markLines(a, {{l.x, 2}}, r.aLines, r.aShown);
             return r;
         },
         "8,10,9"},
        {"the other window marks a line of the same price",
         [](const Lines &l, MemberMoneyStore &a, MemberMoneyStore &b) {
             Race r;
             markLines(a, {{l.x, 2}}, r.aLines, r.aShown);
             markLines(b, {{l.y, 2}}, r.bLines, r.bShown);
             return r;
         },
         "8,8,10"},
        {"the other window marks this one's line with another count, and one more",
         [](const Lines &l, MemberMoneyStore &a, MemberMoneyStore &b) {
             Race r;
             markLines(a, {{l.x, 2}}, r.aLines, r.aShown);
             // B marks 1 on A's own line x plus 3 on z: x ends at 10 − 2 − 1 = 7, z at 10 − 3 = 7,
             // and B shows 20 + 75 = 95.
             markLines(b, {{l.x, 1}, {l.z, 3}}, r.bLines, r.bShown);
             return r;
         },
         "7,10,7"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        exec("delete from Member");
        exec("delete from Member_Account");
        exec("delete from Member_Account_FKJL");
        exec("delete from Member_Package");
        exec("delete from Services");
        member(Id, Money());
        service("00001", "洗车", "30");
        // The line ids are new in each case, because Member_Package is cleared first.
        const Lines l{memberLine(Id, "00001", 10, "20"), memberLine(Id, "00001", 10, "20"),
                      memberLine(Id, "00001", 10, "25")};
        auto b = desk("deskB");
        MemberMoneyStore a;
        // The case lambda decides the order in which the two windows mark their lines and read
        // their totals.
        const Race race = c.marks(l, a, b->store);
        // Each refund hands back exactly the shown total in cash, so a save succeeds only when its
        // marks still price to what its window showed.
        auto refund = [](const RefundMarks &lines, Money shown) {
            PackageRefund r;
            r.memberId = Id;
            r.lines = lines;
            r.shownTotal = r.amount = shown;
            r.amountText = shown.toString(2);
            r.pay = cash(shown, shown);
            return r;
        };
        // A always marked 2 counts of x, so whatever B did, A's shown total must be 40.
        EXPECT_EQ(race.aShown, m("40"));
        ASSERT_TRUE(run([&](data::Tx &tx) { a.refundPackage(tx, refund(race.aLines, race.aShown)); }).saved());
        const SaveOutcome o = run(*b, [&](data::Tx &tx) { b->store.refundPackage(tx, refund(race.bLines, race.bShown)); });
        EXPECT_TRUE(o.saved()) << o.text.toStdString();
        EXPECT_EQ(text("select string_agg(Package_SYCS::text, ',' order by id) from Member_Package"),
                  QString::fromLatin1(c.left));
        // A's account row shows −40 and B's shows its own negated total, in id order, so neither
        // save took the other's lines.
        EXPECT_EQ(text("select string_agg(trim_scale(Package_Money)::text, ',' order by id) from Member_Account"),
                  QStringLiteral("-40,-") + race.bShown.toString());
    }
}

// ---- Debt repayment ----------------------------------------------------------------------------

TEST_F(MemberMoneyStoreTest, RepaymentCases)
{
    const struct {
        const char *name, *discount, *received;
        const char *cashIn, *card;
        // Each string lists YH, SS, XJ and CZK of a ticked row after the save, separated by
        // spaces.
        const char *first, *second; // yh, ss, xj, czk of each row after
    } cases[] = {
        {"discount 10, received 70", "10", "70", "70", "0", "10 20 20 0", "0 50 50 0"},
        {"discount 40 settles the first alone", "40", "40", "40", "0", "30 0 0 0", "10 40 40 0"},
        {"received 40, the rest stays owed", "0", "40", "40", "0", "0 30 30 0", "0 10 10 0"},
        {"cash 100 against 80", "0", "80", "100", "0", "0 30 30 0", "0 50 50 0"},
        {"cash 50 and card 30", "0", "80", "50", "30", "0 30 30 0", "0 50 20 30"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        exec("delete from Member");
        exec("delete from Member_Account");
        exec("delete from Member_Account_FKJL");
        member(Id, m("100"));
        // Three debts of 30, 20 and 50; only the oldest and newest are ticked, so the one in the
        // middle must stay untouched.
        const int older = debtRow(Id, "2024-03-01 10:00", "30");
        const int unticked = debtRow(Id, "2024-03-02 10:00", "20");
        const int newer = debtRow(Id, "2024-03-03 10:00", "50");
        MemberMoneyStore s;
        // The ticked rows owe 30 + 50 = 80.
        EXPECT_EQ(s.pickedTotal(Id, {older, newer}), m("80"));
        Repayment r;
        r.memberId = Id;
        r.rows = {older, newer};
        r.shownTotal = m("80");
        r.pay.due = m("80");
        r.pay.discount = m(c.discount);
        r.pay.received = m(c.received);
        r.pay.card = m(c.card);
        r.pay.cashEntered = m(c.cashIn);
        // netCash is what cash actually covers; with 80 received and 30 by card it is 50.
        r.pay.netCash = r.pay.received - r.pay.card;
        ASSERT_TRUE(run([&](data::Tx &tx) { s.repay(tx, r); }).saved());
        auto figures = [&](int id) {
            return row("select trim_scale(YH)::text || ' ' || trim_scale(SS)::text || ' ' || trim_scale(XJ)::text "
                       "|| ' ' || trim_scale(CZK)::text from Member_Account where id = :v0",
                       {id})
                .value(0);
        };
        // Discount is spread first, oldest row first, then the money received: discount 10 and
        // received 70 give the older row YH 10 and SS 20, the newer row SS 50. A discount of 40
        // covers the older 30 and 10 of the newer. Cash fills rows before the card, so card 30
        // lands on the newer row as CZK 30 beside XJ 20. Cash 100 against 80 still books only 80.
        EXPECT_EQ(figures(older), c.first);
        EXPECT_EQ(figures(newer), c.second);
        EXPECT_EQ(figures(unticked), "0 0 0 0");
        // One repayment record per save, with Fk_zt 3, the full amount received and the full
        // discount.
        EXPECT_EQ(row("select Fk_zt::text, trim_scale(SS)::text, trim_scale(YH)::text from Member_Account_FKJL"),
                  QStringList({"3", c.received, c.discount}));
        // The member's totals grow by what was received and discounted, and the card balance drops
        // only by the part paid by card.
        EXPECT_EQ(row("select trim_scale(Member_SS)::text, trim_scale(Member_YH)::text, "
                      "trim_scale(Member_Money)::text from Member"),
                  QStringList({c.received, c.discount, (m("100") - m(c.card)).toString()}));
    }
}

TEST_F(MemberMoneyStoreTest, TickAllTicksOnlyTheListedRows)
{
    member(Id, Money());
    const int owing = debtRow(Id, "2024-03-01 10:00", "30");
    // The fourth argument marks the row already paid in full, so it owes nothing.
    const int paid = debtRow(Id, "2024-03-02 10:00", "20", "20");
    MemberMoneyStore s;
    // repayRowIds returns only rows that still owe, so "tick all" cannot pick up the paid row.
    EXPECT_EQ(s.repayRowIds(Id), QSet<int>({owing}));
    // pickedTotal counts only what listed rows still owe (30 + 0), and an empty list gives zero.
    EXPECT_EQ(s.pickedTotal(Id, {owing, paid}), m("30"));
    EXPECT_EQ(s.pickedTotal(Id, {}), Money());
}

TEST_F(MemberMoneyStoreTest, RepaymentPaysThePendingCommissionOfWhatCame)
{
    packageCatalogue();
    // The rate now reads 5 while Deduct_bz still says 10%; the check below shows the amount
    // follows the rate and the note follows the text.
    exec("update Deduct_Program set Deduct_Proportion = 5");
    member(Id, Money());
    // A row of 500 due with 300 already paid, owing 200, and a pending commission of 200 tied to
    // it.
    const int row_ = debtRow(Id, "2024-03-01 10:00", "500", "300");
    exec("insert into StaffTC_QK (Member_ID, Staff_Name, T_ID, Account_ID, QK_zt, T_Name, qk_je) "
         "values (:v0, '小王', 'P01', :v1, 1, '洗车套餐', 200)",
         {Id, row_});
    MemberMoneyStore s;
    Repayment r;
    r.memberId = Id;
    r.rows = {row_};
    r.shownTotal = m("200");
    r.ygtc = 1;
    // 120 cash against 200 due with ygtc 1 pays 5% of the 120 received: a commission of 6.
    r.pay = cash(m("200"), m("120"));
    ASSERT_TRUE(run([&](data::Tx &tx) { s.repay(tx, r); }).saved());
    EXPECT_EQ(row("select Staff_name, trim_scale(tcje)::text, trim_scale(dj)::text, tcbz from StaffTC"),
              QStringList({"小王", "6", "120", "还款时提成;套餐提成10%"}));
    // The pending row keeps its 200 after this partial repayment.
    EXPECT_EQ(text("select trim_scale(qk_je)::text from StaffTC_QK"), "200"); // one pending row stays
}

TEST_F(MemberMoneyStoreTest, TwoDesksRepayingTheSameRowsBookThemOnce)
{
    member(Id, Money());
    const int a1 = debtRow(Id, "2024-03-01 10:00", "30");
    const int a2 = debtRow(Id, "2024-03-02 10:00", "50");
    auto b = desk("deskB");
    MemberMoneyStore a;
    // Both windows ticked the same two rows, together owing 80.
    Repayment r; // both windows ticked the same rows
    r.memberId = Id;
    r.rows = {a1, a2};
    r.shownTotal = m("80");
    r.pay = cash(m("80"), m("80"));
    ASSERT_TRUE(run([&](data::Tx &tx) { a.repay(tx, r); }).saved());
    // After A paid both rows in full, B's ticked rows no longer owe what B showed, so it is
    // refused; Member_SS stays 80 with a single record.
    const SaveOutcome o = run(*b, [&](data::Tx &tx) { b->store.repay(tx, r); });
    EXPECT_EQ(o.text, QStringLiteral("欠款记录已经改变，请重新选择！"));
    EXPECT_EQ(text("select trim_scale(Member_SS)::text from Member"), "80");
    EXPECT_EQ(rows("Member_Account_FKJL"), 1);
}

// Two windows repay debts of one member at once. Whatever the other window ticks or
// unticks, this one's ticks stay as its operator left them: each save repays exactly the
// rows its own operator ticked.
TEST_F(MemberMoneyStoreTest, TwoWindowsTickingOneMembersDebtsEachRepayOnlyTheirOwn)
{
    struct Rows {
        // Debts of 20, 20 and 25, so A's row x cannot be told from y by amount.
        int x, y, z; // x and y owe the same
    };
    struct Race {
        QSet<int> aRows, bRows;
        Money aShown, bShown;
    };
    const struct {
        const char *name;
        std::function<Race(const Rows &, MemberMoneyStore &, MemberMoneyStore &)> ticks;
        // What each row still owes after both saves, e.g. "0,20,0" when A pays x and B pays z.
        const char *left; // what x, y, z owe after both saves
    } cases[] = {
        {"the other window ticks a row owing the same",
         [](const Rows &l, MemberMoneyStore &a, MemberMoneyStore &b) {
             Race r;
             tickRows(a, {l.x}, r.aRows, r.aShown);
             tickRows(b, {l.y}, r.bRows, r.bShown);
             return r;
         },
         "0,0,25"},
        {"the other window's tick comes before this one reads its total",
         [](const Rows &l, MemberMoneyStore &a, MemberMoneyStore &b) {
             Race r;
             tickRows(b, {l.z}, r.bRows, r.bShown);
             tickRows(a, {l.x}, r.aRows, r.aShown);
             return r;
         },
         "0,20,0"},
        {"the other window ticks every row but this one's",
         [](const Rows &l, MemberMoneyStore &a, MemberMoneyStore &b) {
             Race r;
             tickRows(a, {l.x}, r.aRows, r.aShown);
             // repayRowIds is read after A's tick; removing x leaves B with y and z, owing 45
             // together.
             QSet<int> all = b.repayRowIds(Id);
             all.remove(l.x);
             tickRows(b, all, r.bRows, r.bShown);
             return r;
         },
         "0,0,0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        exec("delete from Member");
        exec("delete from Member_Account");
        exec("delete from Member_Account_FKJL");
        member(Id, Money());
        const Rows l{debtRow(Id, "2024-03-01 10:00", "20"), debtRow(Id, "2024-03-02 10:00", "20"),
                     debtRow(Id, "2024-03-03 10:00", "25")};
        auto b = desk("deskB");
        MemberMoneyStore a;
        const Race race = c.ticks(l, a, b->store);
        // Each repayment pays its shown total exactly in cash, so either save succeeds only if its
        // own ticked rows still owe what was shown.
        auto repayment = [](const QSet<int> &rows, Money shown) {
            Repayment r;
            r.memberId = Id;
            r.rows = rows;
            r.shownTotal = shown;
            r.pay = cash(shown, shown);
            return r;
        };
        // A always ticked only x, so its shown total must be 20 whatever B did first.
        EXPECT_EQ(race.aShown, m("20"));
        ASSERT_TRUE(run([&](data::Tx &tx) { a.repay(tx, repayment(race.aRows, race.aShown)); }).saved());
        const SaveOutcome o = run(*b, [&](data::Tx &tx) { b->store.repay(tx, repayment(race.bRows, race.bShown)); });
        EXPECT_TRUE(o.saved()) << o.text.toStdString();
        EXPECT_EQ(text("select string_agg(trim_scale(YS - SS - YH)::text, ',' order by id) from Member_Account"),
                  QString::fromLatin1(c.left));
        // Both saves succeed and book one record each, and Member_SS is the sum of the two shown
        // totals.
        EXPECT_EQ(rows("Member_Account_FKJL"), 2);
        EXPECT_EQ(text("select trim_scale(coalesce(Member_SS, 0))::text from Member"),
                  (race.aShown + race.bShown).toString());
    }
}

// ---- A failure at the last statement leaves every table as it was ---------------------------

TEST_F(MemberMoneyStoreTest, AFailureAtTheLastStepWritesNothing)
{
    packageCatalogue();
    // Each case names a save, the table and event where an injected failure is raised, and the
    // save itself; the failure is set on a step the save reaches late.
    const struct {
        const char *name, *table, *event;
        std::function<void(MemberMoneyStoreTest &, data::Tx &)> save;
    } cases[] = {
        {"top-up", "Member", "update",
         [](MemberMoneyStoreTest &t, data::Tx &tx) { MemberMoneyStore().topUp(tx, t.topUp("100", "100", cash(m("100"), m("100")))); }},
        {"card refund", "Member_Account_FKJL", "insert",
         [](MemberMoneyStoreTest &t, data::Tx &tx) {
             MemberMoneyStore().cardRefund(tx, t.cardRefund("50", "50", cash(m("50"), m("50"))));
         }},
        {"package purchase", "Member_Integral", "insert",
         [](MemberMoneyStoreTest &t, data::Tx &tx) {
             Payment p;
             p.due = p.received = p.card = m("60");
             PackagePurchase b = t.purchase(p, 1);
             b.points = 6;
             MemberMoneyStore().buyPackage(tx, b);
         }},
        {"package refund", "Member_Integral", "insert",
         [](MemberMoneyStoreTest &t, data::Tx &tx) {
             PackageRefund r;
             r.memberId = Id;
             // The lambdas capture nothing, so they read the line and row ids for this iteration
             // through the fixture fields set in the loop.
             r.lines = {{t.markedLine, 2}};
             r.shownTotal = r.amount = m("100");
             r.points = 10;
             r.pay = cash(r.amount, r.amount);
             MemberMoneyStore().refundPackage(tx, r);
         }},
        {"repayment", "Member", "update",
         [](MemberMoneyStoreTest &t, data::Tx &tx) {
             Repayment r;
             r.memberId = Id;
             r.rows = {t.tickedRow};
             r.shownTotal = m("30");
             r.ygtc = 1;
             r.pay = cash(m("30"), m("30"));
             MemberMoneyStore().repay(tx, r);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        exec("delete from Member");
        exec("delete from Member_Account");
        exec("delete from Member_Package");
        member(Id, m("100"));
        MemberMoneyStore s;
        s.fillWorkList(1, QStringLiteral("P01"));
        // A line of 10 counts at 50 for the package refund; refunding 2 of them gives the 100
        // shown in that case.
        markedLine = memberLine(Id, "00001", 10, "50");
        const int owed = debtRow(Id, "2024-03-01 10:00", "30");
        tickedRow = owed;
        // A pending commission on the ticked debt, so the repayment case also has a pending
        // commission to pay.
        exec("insert into StaffTC_QK (Member_ID, Staff_Name, T_ID, Account_ID, QK_zt, qk_je) "
             "values (:v0, '小王', 'P01', :v1, 1, 30)",
             {Id, owed});
        // Snapshot is taken after all setup and before the failure is installed, so any write that
        // outlives the rollback would show as a difference.
        const QStringList before = snapshot();
        // failOn installs a trigger that raises an error on that table and event; the save must
        // report Failed with that error text.
        failOn(c.table, c.event);
        const SaveOutcome o = run([&](data::Tx &tx) { c.save(*this, tx); });
        EXPECT_EQ(o.status, SaveOutcome::Failed);
        EXPECT_TRUE(o.text.contains(QStringLiteral("injected failure"))) << o.text.toStdString();
        // The trigger and its function are dropped inside the loop, so the next case runs with no
        // failure installed.
        exec(QStringLiteral("drop trigger kv_fail on %1").arg(QLatin1String(c.table)));
        exec("drop function kv_fail()");
        EXPECT_EQ(snapshot(), before);
        // StaffTC_QK is not among the tables cleared at the top of the loop, so its pending row is
        // removed here before the next case inserts one again.
        exec("delete from StaffTC_QK");
    }
}
