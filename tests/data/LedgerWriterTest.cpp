/*
 * Calls the ledger writers of data/Ledger.h inside saveInTransaction and reads the tables back,
 * checking that each field of ledger::Row and ledger::PaymentRecord reaches its own column. One
 * test puts a recording function of the same signature ahead on the search path. It captures the
 * arguments that never land in Member_Account and returns a known id.
 */
#include "ProcTestSupport.h"
#include "data/Ledger.h"
#include "data/SavePattern.h"

using namespace kv;
using namespace kv::test;
namespace ledger = kv::data::ledger;

namespace {
// Turns Latin-1 text into Money, so amounts can be written as literals.
Money m(const char *text)
{
    return Money::fromText(QString::fromLatin1(text));
}
} // namespace

// Every field carries a value of its own, so an argument bound to the wrong name shows
// in the column it lands in.
TEST_F(ProcTest, LedgerWriterPutsEveryFieldInItsOwnColumn)
{
    addMember(QStringLiteral("0000001"));
    ledger::Row r;
    r.memberId = QStringLiteral("0000001");
    r.dateTime = QStringLiteral("2024-03-01 10:00");
    r.chainId = QStringLiteral("02");
    r.chainName = QStringLiteral("二店");
    // Nine amounts. The first seven come back as YS, SS, YH, XJ, CZK, XYK and DJQ, in that order.
    r.amounts = {m("101"), m("102"), m("1.03"), m("104"), m("105"), m("106"), m("107"), m("500"), m("9")};
    r.orderNo = QStringLiteral("20240301100000");
    r.bz = QStringLiteral("备注BZ");
    r.cardMoney = m("108");
    r.packageMoney = m("109");
    r.operatorName = QStringLiteral("收银员");
    r.nr = QStringLiteral("内容NR");
    r.staffName = QStringLiteral("小王");
    r.tcje = m("1.1");
    r.tcbz = QStringLiteral("提成备注");
    r.consumptionZt = 2;
    r.consumptionIntegral = 33;
    r.cpNo = QStringLiteral("粤B12345");
    r.tempName = QStringLiteral("李四");
    r.tempTel = QStringLiteral("13800000000");
    r.tempAdd = QStringLiteral("深圳");
    r.knje = m("110");
    int id = 0;
    // insert returns the new row's id, which is compared with the id column below.
    ASSERT_TRUE(data::saveInTransaction([&](data::Tx &tx) { id = ledger::insert(tx, r); }).saved());

    EXPECT_EQ(rows("select id::text, Member_ID, Date_Time, Chain_ID, Chain_Name, trim_scale(YS)::text, "
                   "trim_scale(SS)::text, trim_scale(YH)::text, DJ_ID, BZ, trim_scale(Card_Money)::text, "
                   "trim_scale(Package_Money)::text, trim_scale(XJ)::text, trim_scale(CZK)::text, "
                   "trim_scale(XYK)::text, trim_scale(DJQ)::text, U_Name, NR, Staff_Name, trim_scale(tcje)::text, "
                   "tcbz, Consumption_ZT::text, Consumption_Integral::text, CpNO, Temp_M_Name, Temp_M_Tel, "
                   "Temp_M_Add from Member_Account"),
              (QList<QStringList>{{QString::number(id), "0000001", "2024-03-01 10:00", "02", "二店", "101", "102",
                                   "1.03", "20240301100000", "备注BZ", "108", "109", "104", "105", "106", "107",
                                   "收银员", "内容NR", "小王", "1.1", "提成备注", "2", "33", "粤B12345", "李四",
                                   "13800000000", "深圳"}}));
    // knje goes onto the balance.
    EXPECT_EQ(rows("select trim_scale(Member_Money)::text from Member"), (QList<QStringList>{{"110"}}));
}

// The three arguments the function passes on rather than writing to the ledger: a
// stand-in of the same signature, found first on the search path, keeps what it was given.
TEST_F(ProcTest, LedgerWriterBindsTheWalkInArgumentsByName)
{
    // The recording function keeps Temp_M_Bz, Temp_ZT, T_Name, Temp_M_Name and knje, and returns
    // 7, a value no fresh table would hand out as its first id.
    exec("create schema kv_spy");
    exec("create table kv_spy.args (bz text, zt integer, t_name text, temp_name text, knje numeric)");
    exec("create function kv_spy.p_Insert_Member_Account(a_Member_ID text, a_RQ text, a_Chain_ID text, "
         "a_Chain_Name text, a_YS numeric, a_SS numeric, a_YH numeric, a_DJ_ID text, a_BZ text, a_Card_Money numeric, "
         "a_Package_Money numeric, a_XJ numeric, a_CZK numeric, a_XYK numeric, a_DJQ numeric, a_U_Name text, "
         "a_NR text, a_Staff_Name text, a_tcje numeric, a_tcbz text, a_Consumption_ZT integer, "
         "a_Consumption_Integral integer, a_CpNO text, a_Temp_M_Name text, a_Temp_M_Tel text, a_Temp_M_Add text, "
         "a_Temp_M_Bz text, a_Temp_ZT integer, a_T_Name text, a_knje numeric) returns integer language sql as "
         "$$ insert into kv_spy.args values (a_Temp_M_Bz, a_Temp_ZT, a_T_Name, a_Temp_M_Name, a_knje); select 7 $$");
    // PostgreSQL resolves an unqualified function name along search_path, so the writer's call
    // reaches kv_spy before public.
    exec("set search_path = kv_spy, public");
    ledger::Row r = ledger::Row::ofSession();
    r.memberId = QStringLiteral("无");
    r.dateTime = QStringLiteral("2024-03-01 10:00");
    r.tempName = QStringLiteral("李四");
    r.tempBz = QStringLiteral("散客备注");
    r.tempZt = 1;
    r.tName = QStringLiteral("技师甲");
    r.knje = m("3");
    int id = 0;
    const bool saved = data::saveInTransaction([&](data::Tx &tx) { id = ledger::insert(tx, r); }).saved();
    // The path is reset, the arguments are read and the schema is dropped before any assertion. A
    // failed ASSERT returns at once and would otherwise leave kv_spy and the changed path behind.
    exec("reset search_path");
    const QList<QStringList> got = rows("select bz, zt::text, t_name, temp_name, trim_scale(knje)::text from kv_spy.args");
    exec("drop schema kv_spy cascade");
    ASSERT_TRUE(saved);
    // 7 can only come from the recording function, so insert passes the procedure's own result
    // back as the id.
    EXPECT_EQ(id, 7);
    EXPECT_EQ(got, (QList<QStringList>{{"散客备注", "1", "技师甲", "李四", "3"}}));
}

TEST_F(ProcTest, PaymentRecordWriterPutsEveryFieldInItsOwnColumn)
{
    ledger::PaymentRecord p;
    p.memberId = QStringLiteral("0000001");
    p.dateTime = QStringLiteral("2024-03-01 10:00");
    p.chainId = QStringLiteral("02");
    p.chainName = QStringLiteral("二店");
    // None of the checked columns shows the first amount, 999. The other amounts appear as SS, YH,
    // XJ, CZK, XYK and DJQ.
    p.amounts = {m("999"), m("102"), m("1.03"), m("104"), m("105"), m("106"), m("107"), m("500"), m("9")};
    p.orderNo = QStringLiteral("20240301100000");
    p.bz = QStringLiteral("会员还款");
    p.operatorName = QStringLiteral("收银员");
    p.nr = QStringLiteral("会员还款;");
    p.consumptionZt = 1;
    p.fkZt = 3;
    ASSERT_TRUE(data::saveInTransaction([&](data::Tx &tx) { ledger::insert(tx, p); }).saved());
    EXPECT_EQ(rows("select Member_ID, Date_Time, Chain_ID, Chain_Name, trim_scale(SS)::text, trim_scale(YH)::text, "
                   "DJ_ID, BZ, trim_scale(XJ)::text, trim_scale(CZK)::text, trim_scale(XYK)::text, "
                   "trim_scale(DJQ)::text, U_Name, NR, Consumption_ZT::text, Fk_zt::text from Member_Account_FKJL"),
              (QList<QStringList>{{"0000001", "2024-03-01 10:00", "02", "二店", "102", "1.03", "20240301100000",
                                   "会员还款", "104", "105", "106", "107", "收银员", "会员还款;", "1", "3"}}));
}
