/*
 * Exercises the member, bill, package, points, operation log, shift, staff and catalogue stored
 * procedures through the ProcTest fixture. Each test seeds rows with exec, runs call or callError
 * with positional arguments, and reads the tables back as text. Seeded rows often include another
 * operator's, another member's or an unpicked one, so the checks show which rows a procedure may
 * touch as well as what it writes. The MemberTables fixture seeds one row per member table, so a
 * card change or a deletion can be checked table by table.
 */
#include "ProcTestSupport.h"

using namespace kv::test;

namespace {
// Twenty-four positional arguments of p_Insert_Member. Position 0 is the member number, and the
// insert test shows where each other value lands.
QVariantList memberArgs(const QString &id)
{
    return {id, "张三", "ZS", "深圳", "05-06", 1, 0, 0, "13800000000", "2025-12-31", "500", "金卡", "老张",
            "皮肤", "护理", "备注", "0", "", "", "440301", "hash", "2024-03-01", "0000002", "李四"};
}
} // namespace

TEST_F(ProcTest, InsertMemberStoresEveryValue)
{
    call("p_Insert_Member", memberArgs("0000001"));
    EXPECT_EQ(rows("select Member_Name, Member_Name_Code, Member_Add, Member_Birthday, Member_Birthday_zt::text, "
                   "Member_Tel, Member_EndDate, trim_scale(Member_Money)::text, Member_Card_Type, Member_Staff, "
                   "Member_Skin, Member_Nursing, Member_bz, Member_U_ID, Member_Pass, Member_JoinDate, jsr_id, jsr_name "
                   "from Member"),
              (QList<QStringList>{{"张三", "ZS", "深圳", "05-06", "1", "13800000000", "2025-12-31", "500", "金卡", "老张",
                                   "皮肤", "护理", "备注", "440301", "hash", "2024-03-01", "0000002", "李四"}}));
    // A second member under the same number is refused.
    EXPECT_FALSE(callError("p_Insert_Member", memberArgs("0000001")).isEmpty());
}

TEST_F(ProcTest, UpdateMemberLeavesMoneyCardStaffAndJoinDate)
{
    call("p_Insert_Member", memberArgs("0000001"));
    QVariantList a = memberArgs("0000001");
    // p_Update_Member takes 22 arguments, so the last two, the introducer's number and name, are
    // dropped.
    a.resize(22);
    a[1] = "张三丰";
    a[6] = 12;                 // points
    a[7] = 1;                  // state
    a[10] = "9999";            // balance: not written
    a[11] = "银卡";            // card type: not written
    a[12] = "小李";            // staff: not written
    a[16] = "777";             // total spent: not written
    a[17] = "B";               // branch: not written
    a[21] = "2030-01-01";      // join date: not written
    call("p_Update_Member", a);
    // Only name, points and state change. Balance 500, card type, staff, total spent "0", the
    // empty branch and the join date keep their inserted values.
    EXPECT_EQ(rows("select Member_Name, Member_Integral::text, Member_zt::text, trim_scale(Member_Money)::text, "
                   "Member_Card_Type, Member_Staff, trim_scale(Member_xfje)::text, Chain_ID, Member_JoinDate from Member"),
              (QList<QStringList>{{"张三丰", "12", "1", "500", "金卡", "老张", "0", "", "2024-03-01"}}));
    // A number of no member updates nothing and is no error.
    a[0] = "0000404";
    EXPECT_EQ(callError("p_Update_Member", a), "");
}

namespace {
// Every table that records a member number, with its member column.
const std::pair<const char *, const char *> memberTables[] = {
    {"Member", "Member_ID"},
    {"Member_Account", "Member_ID"},
    {"Member_Account_FKJL", "Member_ID"},
    {"Member_Package", "Member_ID"},
    {"Member_Photo", "Member_ID"},
    {"M_CarBasic", "M_ID"},
    {"Member_Consumption", "Member_ID"},
    {"Member_Integral", "Member_ID"},
    {"Member_Remind", "Member_ID"},
    {"StaffTC", "Member_ID"},
    {"StaffTC_QK", "Member_ID"},
    {"TempSave_Consumption", "Member_ID"},
    {"Reservation", "Member_ID"},
};

// Fixture that seeds one bare row, holding only the member column, into each table of
// memberTables.
class MemberTables : public ProcTest {
protected:
    void seed(const QString &id)
    {
        // Insert statements are built from the table list, so adding a table to memberTables
        // brings it into every test below.
        for (const auto &[table, column] : memberTables)
            exec(QStringLiteral("insert into %1 (%2) values (:v0)").arg(QLatin1String(table), QLatin1String(column)),
                 {id});
    }
    int rowsOf(const char *table, const char *column, const QString &id)
    {
        return count(QLatin1String(table), QStringLiteral("%1 = :v0").arg(QLatin1String(column)), {id});
    }
};
} // namespace

TEST_F(MemberTables, CardChangeLeavesNothingUnderTheOldNumber)
{
    seed(QStringLiteral("0000001"));
    seed(QStringLiteral("0000002"));
    exec("update Member set jsr_id = '0000001' where Member_ID = '0000002'");
    // 0000002 was introduced by 0000001, so its jsr_id must follow the change to 0000009.
    call("p_Update_MemberChange", {"0000001", "0000009"});
    // Each table must end with one row for the new number, none for the old number, and its own
    // untouched row for 0000002.
    for (const auto &[table, column] : memberTables) {
        SCOPED_TRACE(table);
        EXPECT_EQ(rowsOf(table, column, "0000001"), 0);
        EXPECT_EQ(rowsOf(table, column, "0000009"), 1);
        EXPECT_EQ(rowsOf(table, column, "0000002"), 1);
    }
    // The members this one introduced follow the new number.
    EXPECT_EQ(count("Member", "jsr_id = '0000009'"), 1);
    EXPECT_EQ(count("Member", "jsr_id = '0000001'"), 0);
}

TEST_F(MemberTables, CardChangeToANumberInUseFails)
{
    seed(QStringLiteral("0000001"));
    seed(QStringLiteral("0000002"));
    // The failing call runs inside an explicit transaction that is then rolled back. This lets the
    // connection go on, and the read below finds the old number still owning its row.
    helper().BeginTrans();
    EXPECT_FALSE(callError("p_Update_MemberChange", {"0000001", "0000002"}).isEmpty());
    helper().RollbackTrans();
    EXPECT_EQ(rowsOf("Member_Account", "Member_ID", "0000001"), 1);
}

TEST_F(MemberTables, DeleteMemberKeepsTheConsumedItems)
{
    seed(QStringLiteral("0000001"));
    seed(QStringLiteral("0000002"));
    call("p_Delete_Member", {"0000001"});
    // These four tables keep the deleted member's rows. Every other table loses them, and 0000002
    // keeps all of its own in every table.
    const QStringList kept{"Member_Consumption", "StaffTC_QK", "TempSave_Consumption", "Reservation"};
    for (const auto &[table, column] : memberTables) {
        SCOPED_TRACE(table);
        EXPECT_EQ(rowsOf(table, column, "0000001"), kept.contains(QLatin1String(table)) ? 1 : 0);
        EXPECT_EQ(rowsOf(table, column, "0000002"), 1);
    }
}

TEST_F(ProcTest, PackageWorkLinesBecomeTheMembersItems)
{
    exec("insert into Package_mx (Package_id, S_ID, Package_CS, Package_DJ, Package_ZQ, BZ, Package_LX) values "
         "('00001', '00010', 10, 30, 7, '洗车', 0), ('00001', '00020', 2, 45, 0, '机油', 1), "
         "('00002', '00030', 1, 99, 0, '别的', 0)");
    // One earlier work line belongs to admin and one to another operator, so the check shows that
    // the call replaces only its own operator's lines.
    exec("insert into T_Insert_Package (Package_id, S_ID, Package_CS, U_Name) values ('', 'OLD', 1, 'admin'), "
         "('', 'KEEP', 1, 'other')");
    // With index 1, admin's lines become the Package_mx lines of package 00001. The line of
    // package 00002 is not taken, and OLD is gone.
    call("p_T_Insert_Package", {"admin", 1, "00001"});
    EXPECT_EQ(rows("select Package_id, S_ID, Package_CS::text, trim_scale(Package_DJ)::text, Package_ZQ::text, BZ, "
                   "Package_LX::text from T_Insert_Package where U_Name = 'admin' order by id"),
              (QList<QStringList>{{"00001", "00010", "10", "30", "7", "洗车", "0"},
                                  {"00001", "00020", "2", "45", "0", "机油", "1"}}));
    // Each member item copies its work line, with Package_SYCS equal to Package_CS, Package_XFCS
    // and xzzt at 0, and the operator in U_Name.
    call("p_Insert_MemberPackage", {"admin", "0000001"});
    EXPECT_EQ(rows("select Member_ID, S_id, Package_CS::text, Package_SYCS::text, Package_XFCS::text, xzzt::text, "
                   "trim_scale(Package_DJ)::text, Package_ZQ::text, BZ, U_Name, Package_LX::text "
                   "from Member_Package order by id"),
              (QList<QStringList>{{"0000001", "00010", "10", "10", "0", "0", "30", "7", "洗车", "admin", "0"},
                                  {"0000001", "00020", "2", "2", "0", "0", "45", "0", "机油", "admin", "1"}}));
    // A custom package (index 0) only empties the work lines.
    call("p_T_Insert_Package", {"admin", 0, "00001"});
    EXPECT_EQ(count("T_Insert_Package", "U_Name = 'admin'"), 0);
    EXPECT_EQ(count("T_Insert_Package", "U_Name = 'other'"), 1);
}

TEST_F(ProcTest, BillLinesBecomeConsumedItems)
{
    // The other operator's line shows that only admin's lines are copied.
    exec("insert into T_Consumption (T_ID, T_Name, zt, dj, sl, tcbz, U_Name) values "
         "('00001', '精洗', 1, 50, 2, '老张;', 'admin'), ('00009', '机油', 2, 33.5, 1, '', 'admin'), "
         "('00002', '打蜡', 1, 80, 1, '', 'other')");
    // Each copied line takes the member, time, bill number D1 and plate from the call. Its tcbz
    // lands in tcyg, and Member_Package_id is 0.
    call("p_Inset_MemberConsumption", {"admin", "0000001", "2024-03-01 10:00", "", "", "D1", "粤B1"});
    EXPECT_EQ(rows("select Member_ID, Date_Time, T_ID, T_Name, zt::text, trim_scale(dj)::text, trim_scale(sl)::text, "
                   "tcyg, Consumption_id, CpNO, U_name, Member_Package_id::text from Member_Consumption order by id"),
              (QList<QStringList>{
                  {"0000001", "2024-03-01 10:00", "00001", "精洗", "1", "50", "2", "老张;", "D1", "粤B1", "admin", "0"},
                  {"0000001", "2024-03-01 10:00", "00009", "机油", "2", "33.5", "1", "", "D1", "粤B1", "admin", "0"}}));
}

// The held rows keep each line's staff (the pick's for a package use) and its kept
// commission lines; lines still pending, and those of rows not picked, are not held.
TEST_F(ProcTest, HoldingABillReplacesTheHeldRows)
{
    exec("insert into Services (S_ID, S_Name, S_Price) values ('00002', '打蜡', 80)");
    exec("insert into Product (P_ID, P_Name) values ('00008', '蜡膏')");
    exec("insert into T_Consumption (T_ID, T_Name, zt, dj, sl, tcbz, U_Name) values "
         "('00001', '精洗', 1, 50, 2, '老张;', 'admin')");
    // The picked package item has xzzt 1 and Package_XFCS 2. Of the next rows, three each miss one
    // condition: XFCS 0, xzzt 0, or another member. The last is held and, with Package_LX 1, takes
    // its name from Product.
    const int picked = scalar("insert into Member_Package (Member_ID, S_id, Package_XFCS, xzzt, ygtc) values "
                              "('0000001', '00002', 2, 1, '小王;') returning id").toInt();
    exec("insert into Member_Package (Member_ID, S_id, Package_XFCS, xzzt, Package_LX) values "
         "('0000001', '00002', 0, 1, 0), ('0000001', '00003', 1, 0, 0), ('0000002', '00002', 1, 1, 0), "
         "('0000001', '00008', 1, 1, 1)");
    // a is kept (T_Save 1), b is pending, c is tied to the picked item, d to an id no held row
    // has, and e belongs to another operator. Only a and c may be held.
    exec("insert into T_StaffTC (Staff_name, T_id, zt, tclx, tcbl, tcje, bz, T_Save, U_Name, Member_Package_Id) values "
         "('老张', '00001', 1, 1, 10, 0, 'a', 1, 'admin', null), ('老李', '00001', 1, 1, 10, 0, 'b', 0, 'admin', null), "
         "('小王', '00002', 3, 2, 0, 5, 'c', 1, 'admin', :v0), ('小李', '00002', 3, 2, 0, 5, 'd', 1, 'admin', :v1), "
         "('老张', '00001', 1, 1, 10, 0, 'e', 1, 'other', null)",
         {picked, picked + 100});
    exec("insert into TempSave_Consumption (T_ID, U_name, Member_ID) values ('OLD', 'admin', '0000001'), "
         "('KEEP', 'admin', '0000002'), ('KEEP', 'other', '0000001')");
    // Every earlier held row gets a staff line named old, so deleting a held row can be seen to
    // take its staff lines along.
    exec("insert into TempSave_StaffTC (TempSave_id, Staff_name) select id, 'old' from TempSave_Consumption");
    call("p_Inset_TempSave_Consumption", {"admin", "0000001", "2024-03-01 10:00"});
    // The bill line keeps its price. Each package item comes back with zt 3, dj 0, sl from
    // Package_XFCS, its name from Services or Product by Package_LX, and tcbz from ygtc, or empty
    // where ygtc was never set.
    EXPECT_EQ(rows("select T_ID, zt::text, trim_scale(dj)::text, trim_scale(sl)::text, T_Name, tcbz, Date_Time "
                   "from TempSave_Consumption where U_name = 'admin' and Member_ID = '0000001' order by id"),
              (QList<QStringList>{{"00001", "1", "50", "2", "精洗", "老张;", "2024-03-01 10:00"},
                                  {"00002", "3", "0", "2", "打蜡", "小王;", "2024-03-01 10:00"},
                                  {"00008", "3", "0", "1", "蜡膏", "", "2024-03-01 10:00"}}));
    // Held rows of another member or another operator stay.
    EXPECT_EQ(count("TempSave_Consumption", "T_ID = 'KEEP'"), 2);
    EXPECT_EQ(rows("select t.T_ID, s.Staff_name, s.zt::text, s.tclx::text, trim_scale(s.tcbl)::text, "
                   "trim_scale(s.tcje)::text, s.bz, (coalesce(s.Member_Package_Id, 0) = :v0)::text "
                   "from TempSave_StaffTC s join TempSave_Consumption t on t.id = s.TempSave_id "
                   "where t.U_name = 'admin' and t.Member_ID = '0000001' order by s.id",
                   {picked}),
              (QList<QStringList>{{"00001", "老张", "1", "1", "10", "0", "a", "false"},
                                  {"00002", "小王", "3", "2", "0", "5", "c", "true"}}));
    EXPECT_EQ(count("TempSave_StaffTC", "Staff_name = 'old'"), 2); // the replaced rows took theirs along
}

TEST_F(ProcTest, PointsChangeTheMemberAndTheHistory)
{
    addMember(QStringLiteral("0000001"));
    exec("update Member set Member_Integral = 10");
    // Points go 10 + 8 = 18, then 18 − 18 = 0. The Integral column of each history row holds the
    // balance after that change.
    call("p_Inset_Member_Integral", {"admin", "0000001", "2024-03-01 10:00", "会员消费时积分", 8.0, 0.0});
    call("p_Inset_Member_Integral", {"admin", "0000001", "2024-03-01 11:00", "", 0.0, 18.0});
    // An unknown member still gets a history row, with balance 0, and the call raises no error.
    call("p_Inset_Member_Integral", {"admin", "0000404", "2024-03-01 12:00", "无此会员", 5.0, 0.0});
    EXPECT_EQ(scalar("select Member_Integral from Member").toInt(), 0);
    EXPECT_EQ(rows("select Member_ID, Date_Time, Integral_Add::text, Integral_Dec::text, Integral::text, U_Name, bz "
                   "from Member_Integral order by id"),
              (QList<QStringList>{{"0000001", "2024-03-01 10:00", "8", "0", "18", "admin", "会员消费时积分"},
                                  {"0000001", "2024-03-01 11:00", "0", "18", "0", "admin", ""},
                                  {"0000404", "2024-03-01 12:00", "5", "0", "0", "admin", "无此会员"}}));
}

TEST_F(ProcTest, OperationLogAndCars)
{
    call("p_Insert_rz", {"admin", "2024-03-01 10:00:05", "登录程序", ""});
    EXPECT_EQ(rows("select U_Name, rq, NR, Chain_ID from Sys_Log"),
              (QList<QStringList>{{"admin", "2024-03-01 10:00:05", "登录程序", ""}}));
    call("p_Insert_CarBasic", {"粤B12345", "丰田", "E1", "S1", "2020-01-01", "5000", "2024-06-01", "2024-07-01", "备注",
                               "0000001"});
    EXPECT_EQ(rows("select M_CarNO, CarType, EngineNO, ShelfNO, ProduceDate, Mileage, InsuranceDate, CensorDate, bz, "
                   "M_ID from M_CarBasic"),
              (QList<QStringList>{{"粤B12345", "丰田", "E1", "S1", "2020-01-01", "5000", "2024-06-01", "2024-07-01",
                                   "备注", "0000001"}}));
}

TEST_F(ProcTest, ProspectAddedThenChanged)
{
    // The last argument is the row id: 0 inserts, and an existing id updates that row.
    call("p_Insert_Member_Temp", {"王五", "WW", "139", "广州", "老张", "想办卡", "2024-03-01", "", 0});
    const int id = scalar("select id from Member_Temp").toInt();
    call("p_Insert_Member_Temp", {"王五五", "WWW", "137", "佛山", "无", "再联系", "2024-03-09", "B", id});
    // The update keeps the first call's join date and the empty branch, although a later date and
    // B were passed.
    EXPECT_EQ(rows("select id::text, Member_Name, Member_Name_Code, Member_Tel, Member_Add, Staff_Name, bz, "
                   "Member_JoinDate, Chain_ID from Member_Temp"),
              (QList<QStringList>{{QString::number(id), "王五五", "WWW", "137", "佛山", "无", "再联系", "2024-03-01", ""}}));
}

TEST_F(ProcTest, ShiftHandoverSumsTheOperatorsTakings)
{
    // Date_Time, U_Name, Consumption_ZT, Fk_zt, XJ, CZK, XYK, DJQ
    const QVariantList records[] = {
        {"2024-03-01 09:00", "admin", 1, 0, "500", "0", "0", "0"},    // top-up in cash
        {"2024-03-01 10:00", "admin", 2, 2, "20", "100", "30", "10"}, // sale
        {"2024-03-01 11:00", "admin", 1, 4, "-50", "0", "0", "0"},    // refund
        {"2024-03-01 12:00", "admin", 1, 3, "0", "0", "40", "0"},     // repayment by credit card
        {"2024-03-01 08:59", "admin", 2, 2, "999", "999", "0", "0"},  // before the shift
        {"2024-03-01 18:01", "admin", 2, 2, "999", "999", "0", "0"},  // after it
        {"2024-03-01 10:30", "other", 2, 2, "999", "999", "0", "0"},  // another operator
        {"2024-03-01 10:30", "admin", 1, 0, "0", "300", "0", "0"},    // card money of a top-up is no takings
    };
    for (const QVariantList &r : records)
        exec("insert into Member_Account_FKJL (Date_Time, U_Name, Consumption_ZT, Fk_zt, XJ, CZK, XYK, DJQ, SS) "
             "values (:v0, :v1, :v2, :v3, :v4, :v5, :v6, :v7, 1)",
             r);
    // Only admin's records from 09:00 to 18:00 count. XJ is 500 + 20 − 50 = 470, CZK is 100 from
    // the sale alone, XYK is 30 + 40 = 70 and DJQ is 10. The record at 09:00 counts, so the start
    // is inclusive.
    call("p_Insert_JB", {"admin", "2024-03-01 09:00", "2024-03-01 18:00", ""});
    EXPECT_EQ(rows("select U_Name, Rq_Begin, Rq_End, Chain_ID, trim_scale(XJ)::text, trim_scale(CZK)::text, "
                   "trim_scale(XYK)::text, trim_scale(DJQ)::text from U_Jbtj"),
              (QList<QStringList>{{"admin", "2024-03-01 09:00", "2024-03-01 18:00", "", "470", "100", "70", "10"}}));
}

TEST_F(ProcTest, BillLineWrittenAndItsCommissionKept)
{
    // Of these three lines, only admin's line for item 00001 with zt 1 matches the bill line
    // written next. The other item and the other operator's line must stay unsaved.
    exec("insert into T_StaffTC (Staff_name, T_id, zt, T_Save, U_Name) values ('老张', '00001', 1, 0, 'admin'), "
         "('小李', '00009', 2, 0, 'admin'), ('小王', '00001', 1, 0, 'other')");
    // The arguments are T_ID, zt, dj, sl, tcbz, U_Name, line id and T_Name. Id 0 inserts a new
    // line and sets T_Save to 1 on the matching commission lines.
    call("p_Inset_T_Consumption", {"00001", 1, 85.0, 2.0, "老张;", "admin", 0, "精洗"});
    EXPECT_EQ(rows("select T_ID, zt::text, trim_scale(dj)::text, trim_scale(sl)::text, tcbz, U_Name, T_Name "
                   "from T_Consumption"),
              (QList<QStringList>{{"00001", "1", "85", "2", "老张;", "admin", "精洗"}}));
    EXPECT_EQ(rows("select Staff_name, T_Save::text from T_StaffTC order by id"),
              (QList<QStringList>{{"老张", "1"}, {"小李", "0"}, {"小王", "0"}}));
    const int id = scalar("select id from T_Consumption").toInt();
    // The same operator with the line's id rewrites that line in place rather than adding one.
    call("p_Inset_T_Consumption", {"00001", 1, 90.0, 3.0, "老张;小李;", "admin", id, "精洗"});
    call("p_Inset_T_Consumption", {"00001", 1, 1.0, 1.0, "", "other", id, "别人的"}); // not the operator's line
    EXPECT_EQ(rows("select id::text, trim_scale(dj)::text, trim_scale(sl)::text, tcbz, T_Name from T_Consumption "
                   "where U_Name = 'admin'"),
              (QList<QStringList>{{QString::number(id), "90", "3", "老张;小李;", "精洗"}}));
}

TEST_F(ProcTest, CatalogueWriters)
{
    call("p_Insert_Product", {"00001", "机油", "JY", "690", "00000002", "瓶", "1L", 20.0, 35.5, 0, "备注", 0, "admin"});
    call("p_Update_Product", {"00001", "全合成机油", "QHCJY", "691", "00000003", "桶", "4L", 80.0, 120.0, 1, "", 0, 1});
    EXPECT_EQ(rows("select P_Name, P_Name_Code, P_TM, Product_Lb, p_unit, P_Specification, trim_scale(p_p_price)::text, "
                   "trim_scale(P_S_Price)::text, p_zt::text, p_bz, p_set::text from Product"),
              (QList<QStringList>{{"全合成机油", "QHCJY", "691", "00000003", "桶", "4L", "80", "120", "1", "", "0"}}));
    // A second product under an existing code is refused.
    EXPECT_FALSE(callError("p_Insert_Product", {"00001", "重复", "", "", "", "", "", 0.0, 0.0, 0, "", 0, "admin"})
                     .isEmpty());

    call("p_Insert_Services", {"00001", "精洗", "JX", "00000002", 0, 100.0, 30, "", 15, 30});
    call("p_Update_Services", {"00001", "精致洗车", "JZXC", "00000003", 1, 120.0, 40, "改", 0, 60, 1});
    EXPECT_EQ(rows("select S_Name, S_Name_Code, Services_Lb, S_zt::text, trim_scale(S_Price)::text, S_Time::text, "
                   "S_bz, S_HF::text, S_Hlzq::text from Services"),
              (QList<QStringList>{{"精致洗车", "JZXC", "00000003", "1", "120", "40", "改", "0", "60"}}));

    // A new package adopts the operator's staged lines; an edit settles the lines added during it.
    exec("insert into Package_mx (Package_id, S_ID, ZT, U_Name) values ('', 'A', 0, 'admin'), ('', 'B', 0, 'other')");
    // The insert gives 00001 to admin's staged line A, which had an empty Package_id. The other
    // operator's line B keeps its empty id.
    call("p_Insert_Package", {"00001", "洗车十次", "XCSC", 500.0, 300.0, 0, "精洗;", "", 90, "admin"});
    exec("insert into Package_mx (Package_id, S_ID, ZT, U_Name) values ('00001', 'C', 1, 'admin')");
    // The edit turns line C, added with ZT 1, to ZT 0. Its ninth argument, 0, replaces Package_QX
    // 90.
    call("p_Update_Package", {"00001", "洗车十二次", "XCSEC", 600.0, 350.0, 1, "精洗;打蜡;", "改", 0, "admin"});
    EXPECT_EQ(rows("select Package_Name, trim_scale(Package_Value)::text, trim_scale(Package_Price)::text, "
                   "Package_zt::text, Package_mx, Package_bz, Package_QX::text from Package"),
              (QList<QStringList>{{"洗车十二次", "600", "350", "1", "精洗;打蜡;", "改", "0"}}));
    EXPECT_EQ(rows("select S_ID, Package_id, ZT::text from Package_mx order by id"),
              (QList<QStringList>{{"A", "00001", "0"}, {"B", "", "0"}, {"C", "00001", "0"}}));
}

TEST_F(ProcTest, StaffRenameReachesTheRowsThatNameThem)
{
    call("p_Insert_Staff", {"00001", "老张", "LZ", "技师", 0, "", "", ""});
    exec("insert into StaffTC (Staff_name) values ('老张'), ('老张三')");
    exec("insert into StaffTC_QK (Staff_Name) values ('老张')");
    exec("insert into T_StaffTC (Staff_name) values ('老张')");
    exec("insert into Member_Account (Staff_Name) values ('老张')");
    exec("insert into Member (Member_ID, Member_Staff) values ('0000001', '老张')");
    exec("insert into Member_Temp (Staff_Name) values ('老张')");
    // An unmarked change of the name moves nothing else.
    call("p_Update_Staff", {"00001", "张师傅", "ZSF", "技师", 0, "", "", "", 0, "老张"});
    // The first call's ninth argument is 0, so only the staff record was renamed and StaffTC still
    // holds the old name.
    EXPECT_EQ(count("StaffTC", "Staff_name = '老张'"), 1);
    // With flag 1 and the old name, every listed table's rows naming exactly that name are
    // renamed. A name that merely begins with it stays as it was.
    call("p_Update_Staff", {"00001", "张师傅", "ZSF", "学徒", 1, "调岗", "", "", 1, "老张"});
    EXPECT_EQ(rows("select Staff_Name, Staff_Name_Code, Staff_LB, Staff_zt::text, Staff_bz from Staff"),
              (QList<QStringList>{{"张师傅", "ZSF", "学徒", "1", "调岗"}}));
    EXPECT_EQ(count("StaffTC", "Staff_name = '张师傅'"), 1);
    EXPECT_EQ(count("StaffTC", "Staff_name = '老张三'"), 1);
    EXPECT_EQ(count("StaffTC_QK", "Staff_Name = '张师傅'"), 1);
    EXPECT_EQ(count("T_StaffTC", "Staff_name = '张师傅'"), 1);
    EXPECT_EQ(count("Member_Account", "Staff_Name = '张师傅'"), 1);
    EXPECT_EQ(count("Member", "Member_Staff = '张师傅'"), 1);
    EXPECT_EQ(count("Member_Temp", "Staff_Name = '张师傅'"), 1);
}
