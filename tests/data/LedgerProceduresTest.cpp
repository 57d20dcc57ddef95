/*
 * Runs the ledger procedure through the shared ProcTest fixture and reads back what it writes: the
 * bill row in Member_Account, the payment records in Member_Account_FKJL split into a card part
 * and a package part, the member totals, and a prospect in Member_Temp. The parameterised suite
 * pushes every SplitCase through the same assertions. The remaining tests seed their own rows and
 * call once or more. Numbers are compared as text through trim_scale, so 500.00 reads as 500.
 */
#include "ProcTestSupport.h"

using namespace kv::test;

namespace {

// One ledger call and the payment records it must leave. ss also serves as ys, and the tenders
// other than xj are fixed inside the test.
struct SplitCase {
    const char *name;
    const char *card;    // Card_Money
    const char *package; // Package_Money
    const char *ss;
    const char *xj;
    int consumptionZt;
    // Expected payment records, in order: "SS|XJ|Fk_zt".
    QStringList records;
};
// Lets gtest show a failing case by its name instead of its raw bytes.
inline void PrintTo(const SplitCase &c, std::ostream *os) { *os << c.name; }


class LedgerSplit : public ProcTest, public ::testing::WithParamInterface<SplitCase> {};

} // namespace

TEST_P(LedgerSplit, WritesThePaymentRecordsOfTheParts)
{
    const SplitCase &c = GetParam();
    addMember(QStringLiteral("0000001"));
    Ledger l;
    l.ys = c.ss;
    l.ss = c.ss;
    l.cardMoney = c.card;
    l.packageMoney = c.package;
    l.xj = c.xj;
    // Each tender has a distinct value, so the checks below can tell a record holding the whole
    // tender from one holding a share.
    l.czk = "7";
    l.xyk = "8";
    l.djq = "9";
    l.yh = "1.5";
    l.consumptionZt = c.consumptionZt;
    const int id = ledger(l);

    // The answer is the ledger row just written.
    EXPECT_EQ(rows("select id, trim_scale(ss)::text, trim_scale(card_money)::text from Member_Account"),
              (QList<QStringList>{{QString::number(id), QString::fromLatin1(c.ss), QString::fromLatin1(c.card)}}));

    // Records are joined as "ss|xj|fk_zt" in id order, so the order of the card part and the
    // package part is checked as well.
    QStringList got;
    for (const QStringList &r : rows("select trim_scale(ss)::text || '|' || trim_scale(xj)::text || '|' || fk_zt "
                                     "from Member_Account_FKJL order by id"))
        got << r.first();
    EXPECT_EQ(got, c.records);

    // Every record carries the call's own values.
    EXPECT_EQ(count("Member_Account_FKJL",
                    "Member_ID = '0000001' and Date_Time = '2024-03-01 10:00' and DJ_ID = '20240301100000' "
                    "and BZ = '储值卡交费;' and NR = '储值卡交费;' and U_Name = 'admin' and YH = 1.5 "
                    "and Consumption_ZT = :v0",
                    {c.consumptionZt}),
              c.records.size());
    // A record of one part carries the call's tenders; the card and the package record
    // share them, together the call's.
    const bool bothParts = QString::fromLatin1(c.card) != "0" && QString::fromLatin1(c.package) != "0";
    // With one part, each record must hold the full 7, 8 and 9. With two parts only the sums are
    // fixed: PartPaymentCoversTheCardFirst splits xj 600 into 500 and 100.
    if (!bothParts) {
        EXPECT_EQ(count("Member_Account_FKJL", "CZK = 7 and XYK = 8 and DJQ = 9"), c.records.size());
    } else if (!c.records.isEmpty()) {
        EXPECT_EQ(rows("select trim_scale(sum(xj))::text, trim_scale(sum(czk))::text, trim_scale(sum(xyk))::text, "
                       "trim_scale(sum(djq))::text from Member_Account_FKJL"),
                  (QList<QStringList>{{QString::fromLatin1(c.xj), "7", "8", "9"}}));
    }
}

// Fk_zt is 0 for a card top-up, 4 for a card refund, 1 for a package payment, 5 for a package
// refund and 2 for a sale. A short payment fills the card first: 600 against card 500 and package
// 300 gives 500 and 100, and 300 against a card of 500 gives one record of 300. Nothing received
// writes no record.
INSTANTIATE_TEST_SUITE_P(
    Parts, LedgerSplit,
    ::testing::Values(
        SplitCase{"TopUp", "500", "0", "500", "500", 1, {"500|500|0"}},
        SplitCase{"CardRefund", "-200", "0", "-200", "-200", 1, {"-200|-200|4"}},
        SplitCase{"PackagePayment", "0", "300", "300", "300", 1, {"300|300|1"}},
        SplitCase{"PackageRefund", "0", "-300", "-300", "-300", 1, {"-300|-300|5"}},
        SplitCase{"NewMemberCardAndPackage", "500", "300", "800", "800", 1, {"500|500|0", "300|300|1"}},
        SplitCase{"PartPaymentCoversTheCardFirst", "500", "300", "600", "600", 1, {"500|500|0", "100|100|1"}},
        SplitCase{"CardPartNeverAboveReceived", "500", "0", "300", "300", 1, {"300|300|0"}},
        SplitCase{"NothingReceivedForACard", "500", "0", "0", "0", 1, {}},
        SplitCase{"NothingReceivedForBoth", "500", "300", "0", "0", 1, {}},
        SplitCase{"Sale", "0", "0", "120", "100", 2, {"120|100|2"}},
        SplitCase{"SaleOnAccount", "0", "0", "0", "0", 2, {}}),
    [](const ::testing::TestParamInfo<SplitCase> &i) { return std::string(i.param.name); });

// Two identical calls must both add up. YS becomes 10 + 2×500 = 1010, SS 10 + 2×450 = 910 and YH 0
// + 2×20 = 40. knje goes onto the balance, 20 + 2×600 = 1220. Member_xfje and Member_Integral keep
// 30 and 40.
TEST_F(ProcTest, LedgerAddsToTheMemberTotalsButNotToSpendingOrPoints)
{
    addMember(QStringLiteral("0000001"));
    exec("update Member set Member_YS = 10, Member_SS = 10, Member_YH = 0, Member_Money = 20, "
         "Member_xfje = 30, Member_Integral = 40 where Member_ID = '0000001'");
    Ledger l;
    l.ys = "500";
    l.ss = "450";
    l.yh = "20";
    l.cardMoney = "500";
    l.xj = "450";
    l.knje = "600";
    const int first = ledger(l);
    const int second = ledger(l);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(rows("select trim_scale(Member_YS)::text, trim_scale(Member_SS)::text, trim_scale(Member_YH)::text, "
                   "trim_scale(Member_Money)::text, trim_scale(Member_xfje)::text, Member_Integral::text from Member"),
              (QList<QStringList>{{"1010", "910", "40", "1220", "30", "40"}}));
}

// The temporary fields go to Member_Temp, not to columns of the bill. The prospect's join date is
// the bill's time, and its name code and staff stay empty although the bill names a staff.
TEST_F(ProcTest, LedgerStoresTheBillAndItsWalkInCustomer)
{
    Ledger l;
    l.memberId = QStringLiteral("无");
    l.consumptionZt = 2;
    l.ys = l.ss = l.xj = "88";
    l.staff = QStringLiteral("小王");
    l.tcje = "8.8";
    l.tcbz = QStringLiteral("按比例");
    l.points = 8;
    l.cpno = QStringLiteral("粤B12345");
    l.tempName = QStringLiteral("李四");
    l.tempTel = QStringLiteral("13800000000");
    l.tempAdd = QStringLiteral("深圳");
    l.tempBz = QStringLiteral("洗车客户");
    l.tempZt = 1;
    ledger(l);
    EXPECT_EQ(rows("select Member_ID, Staff_Name, trim_scale(tcje)::text, tcbz, Consumption_ZT::text, "
                   "Consumption_Integral::text, CpNO, Temp_M_Name, Temp_M_Tel, Temp_M_Add from Member_Account"),
              (QList<QStringList>{{"无", "小王", "8.8", "按比例", "2", "8", "粤B12345", "李四", "13800000000", "深圳"}}));
    // The walk-in customer who left a name becomes a prospect.
    EXPECT_EQ(rows("select Member_Name, Member_Name_Code, Member_Tel, Member_Add, Staff_Name, bz, Member_JoinDate "
                   "from Member_Temp"),
              (QList<QStringList>{{"李四", "", "13800000000", "深圳", "", "洗车客户", "2024-03-01 10:00"}}));
}

// Each of the three calls misses one condition for a prospect: tempZt 0, an empty name, or a real
// member number. All three still write their bill.
TEST_F(ProcTest, NoProspectWithoutTheFlagANameOrForAMember)
{
    Ledger l;
    l.memberId = QStringLiteral("无");
    l.consumptionZt = 2;
    l.tempName = QStringLiteral("李四");
    l.tempZt = 0;
    ledger(l);
    l.tempName.clear();
    l.tempZt = 1;
    ledger(l);
    addMember(QStringLiteral("0000001"));
    l.memberId = QStringLiteral("0000001");
    l.tempName = QStringLiteral("李四");
    ledger(l);
    EXPECT_EQ(count("Member_Temp"), 0);
    EXPECT_EQ(count("Member_Account"), 3);
}

// All sixteen positional arguments are needed. Positions 4 and 8 become the record's ss and xj,
// and the last one becomes its fk_zt. With ss 0 nothing is written.
TEST_F(ProcTest, PaymentRecordOfZeroWritesNothing)
{
    const QVariantList base{"0000001", "2024-03-01 10:00", "", "", "0", "0", "", "会员还款", "0", "0", "0", "0",
                            "admin", "会员还款;", 1, 3};
    call("p_Insert_Member_Account_FKJL", base);
    EXPECT_EQ(count("Member_Account_FKJL"), 0);
    QVariantList paid = base;
    paid[4] = "250";
    paid[8] = "250";
    call("p_Insert_Member_Account_FKJL", paid);
    EXPECT_EQ(rows("select trim_scale(ss)::text, trim_scale(xj)::text, fk_zt::text, bz from Member_Account_FKJL"),
              (QList<QStringList>{{"250", "250", "3", "会员还款"}}));
}
