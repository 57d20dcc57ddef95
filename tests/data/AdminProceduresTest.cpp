/*
 * Checks the shop's database functions on a fresh test database through the ProcTest fixture.
 * p_Initialization is run in each of its modes against seeded rows, and the tests check which
 * tables are emptied and which survive. Two extra connections check that the p_LineData name lock
 * works per session and is released by p_ExitUse or by the session ending. The installed function
 * set is checked against a fixed list and parameter counts. Each function script must also install
 * again cleanly, batch by batch, as split by TF_Proc::memoBatches.
 */
#include "data/DbError.h"
#include "Patience.h"
#include "ProcTestSupport.h"
#include "data/TF_Proc.h"
#include <QDir>
#include <QFile>
#include <QThread>

using namespace kv;
using namespace kv::test;

namespace {

// The dated business tables and their date column.
const std::pair<const char *, const char *> datedTables[] = {
    {"Member_Account", "Date_Time"}, {"Member_Account_FKJL", "Date_Time"}, {"Member_Consumption", "Date_Time"},
    {"Member_Integral", "Date_Time"}, {"StaffTC", "Date_Time"},           {"StaffTC_QK", "Date_Time"},
    {"StockChange", "Date_Time"},     {"U_Jbtj", "Rq_End"},
};
// Working tables, each seeded with one 'admin' row; every clearing mode tested below expects all
// of them empty afterwards.
const char *const workTables[] = {"T_Consumption", "T_StaffTC",  "T_Insert_Package", "TempTable",
                                  "T_Deduct_Program", "T_Promotions", "TempSave_Consumption"};
// Kept by every mode.
const char *const untouched[] = {"Sys_Parameter", "jfsz", "SMS_SYS", "SMS_Record", "Tel_Record"};

// Seeds every table p_Initialization may touch. It also records the row counts of the settings
// tables so each test can confirm they never change.
class Initialization : public ProcTest {
protected:
    void SetUp() override
    {
        ProcTest::SetUp();
        // Each dated table gets three rows. One is a minute before 2024-01-01, one is the last
        // minute of 2024-01-31, and one is the first minute of 2024-02-01. A January range must
        // therefore delete only the middle row, which shows the end date covers its whole day.
        for (const auto &[table, column] : datedTables)
            for (const char *when : {"2023-12-31 23:59", "2024-01-31 23:59", "2024-02-01 00:00"})
                exec(QStringLiteral("insert into %1 (%2) values (:v0)").arg(QLatin1String(table), QLatin1String(column)),
                     {when});
        for (const char *table : workTables)
            exec(QStringLiteral("insert into %1 (U_Name) values ('admin')").arg(QLatin1String(table)));
        // One row in each exchange table, one member with a balance of 500, one product with stock
        // 12, a second branch '02', a non-admin user and a child category under each root. These
        // are the rows that modes 1 and 2 treat differently.
        exec("insert into Stock_Exchange (p_id) values ('00001')");
        exec("insert into T_Stock_Exchange (p_id) values ('00001')");
        exec("insert into Member (Member_ID, Member_Money) values ('0000001', 500)");
        exec("insert into Product (P_ID) values ('00001')");
        exec("insert into Stock (P_ID, P_SL) values ('00001', 12)");
        exec("insert into Chain (Chain_id, Chain_Name) values ('02', '分店')");
        exec("insert into Users (id, U_Name) values ('9', 'cashier')");
        exec("insert into Product_Lb (Father_Num, Child_Num, NoteName, Product_Lb) "
             "values ('00000001', '00000002', '机油', '00000002')");
        exec("insert into Services_Lb (Father_Num, Child_Num, NoteName, Services_Lb) "
             "values ('00000001', '00000002', '洗车', '00000002')");
        exec("insert into SMS_Record (Date_Time, Tel, nr) values ('2024-01-31 10:00:00', '138', '您好')");
        // Counts are taken after seeding, so the SMS_Record row added above is part of the
        // baseline.
        for (const char *t : untouched)
            m_untouched << count(QLatin1String(t));
    }
    void expectSettingsKept()
    {
        // i walks m_untouched in the same order the SetUp loop filled it, so both loops must
        // iterate the same untouched array.
        int i = 0;
        for (const char *t : untouched) {
            SCOPED_TRACE(t);
            EXPECT_EQ(count(QLatin1String(t)), m_untouched.value(i++));
        }
    }
    QList<int> m_untouched;
};

} // namespace

TEST_F(Initialization, DateRangeDeletesTheLastMinuteOfTheRangeAndKeepsTheNextDay)
{
    call("p_Initialization", {3, "2024-01-01", "2024-01-31"});
    for (const auto &[table, column] : datedTables) {
        SCOPED_TRACE(table);
        EXPECT_EQ(rows(QStringLiteral("select %2 from %1 order by %2").arg(QLatin1String(table), QLatin1String(column))),
                  (QList<QStringList>{{"2023-12-31 23:59"}, {"2024-02-01 00:00"}}));
    }
    for (const char *table : workTables)
        EXPECT_EQ(count(QLatin1String(table)), 0) << table;
    EXPECT_EQ(count("Stock_Exchange"), 0);
    EXPECT_EQ(count("T_Stock_Exchange"), 0);
    EXPECT_EQ(scalar("select trim_scale(Member_Money)::text from Member").toString(), "500");
    EXPECT_EQ(scalar("select trim_scale(P_SL)::text from Stock").toString(), "12");
    expectSettingsKept();
}

// Mode 2 clears every dated, work and exchange row but keeps master data. Users stays at 2, so the
// seeded cashier survives alongside the one other user row.
TEST_F(Initialization, AllTransactionsKeepMembersAndStock)
{
    call("p_Initialization", {2, "", ""});
    for (const auto &[table, column] : datedTables)
        EXPECT_EQ(count(QLatin1String(table)), 0) << table;
    for (const char *table : workTables)
        EXPECT_EQ(count(QLatin1String(table)), 0) << table;
    EXPECT_EQ(count("Stock_Exchange") + count("T_Stock_Exchange"), 0);
    EXPECT_EQ(count("Member"), 1);
    EXPECT_EQ(count("Stock"), 1);
    EXPECT_EQ(count("Product"), 1);
    EXPECT_EQ(count("Users"), 2);
    expectSettingsKept();
}

// Mode 1 removes everything except one admin user, branch '01' (the seeded '02' goes), and the
// root '00000001' of each category tree.
TEST_F(Initialization, AllDataKeepsTheHeadOfficeTheRootsAndAdmin)
{
    call("p_Initialization", {1, "", ""});
    for (const auto &[table, column] : datedTables)
        EXPECT_EQ(count(QLatin1String(table)), 0) << table;
    for (const char *table : {"Member", "Stock", "Product", "Stock_Exchange", "T_Stock_Exchange"})
        EXPECT_EQ(count(QLatin1String(table)), 0) << table;
    EXPECT_EQ(rows("select U_Name from Users"), (QList<QStringList>{{"admin"}}));
    EXPECT_EQ(rows("select Chain_id from Chain"), (QList<QStringList>{{"01"}}));
    EXPECT_EQ(rows("select Child_Num from Product_Lb"), (QList<QStringList>{{"00000001"}}));
    EXPECT_EQ(rows("select Child_Num from Services_Lb"), (QList<QStringList>{{"00000001"}}));
    expectSettingsKept();
}

// The range spans every seeded date, so any deletion would show. Modes 0, 4 and -1 must leave all
// three rows in each dated table.
TEST_F(Initialization, OtherModesDoNothing)
{
    for (int zt : {0, 4, -1}) {
        call("p_Initialization", {zt, "2000-01-01", "2099-12-31"});
        for (const auto &[table, column] : datedTables)
            EXPECT_EQ(count(QLatin1String(table)), 3) << table << " zt " << zt;
    }
}

namespace {
// Returns the server process id behind db, used to watch pg_stat_activity and pg_locks until that
// session is gone.
int backendPid(QSqlDatabase db)
{
    data::TMyADOQuery q(db);
    q.setSql(QStringLiteral("select pg_backend_pid()"));
    q.Open();
    return q.Fields(0).AsInteger();
}
} // namespace

// In p_LineData's answer, 0 means the name was granted and 1 means it is already held; the name
// lock belongs to the server session that took it.
TEST_F(ProcTest, SessionLockAcrossTwoDesks)
{
    const QString name = QStringLiteral("veskcaradmin");
    auto lineData = [&](QSqlDatabase db, const QString &who) {
        const QList<QStringList> r = rows("select LineData from p_LineData(:v0)", {who}, db);
        // Anything but exactly one row maps to -1, so a broken function never looks like a grant
        // or a refusal.
        return r.size() == 1 ? r.first().value(0).toInt() : -1;
    };
    // Two separate connections act as two desks; the fixture's own connection stays free for the
    // checks.
    QSqlDatabase first = openSecond(QStringLiteral("desk1"));
    QSqlDatabase second = openSecond(QStringLiteral("desk2"));
    EXPECT_EQ(lineData(first, name), 0);
    EXPECT_EQ(lineData(first, name), 1);   // the same desk asking again
    EXPECT_EQ(lineData(second, name), 1);  // another desk while the first holds it
    EXPECT_EQ(lineData(second, QStringLiteral("veskcarcashier")), 0);
    // Any text is a name.
    EXPECT_EQ(lineData(second, QStringLiteral("veskcar'; drop table Member; --")), 0);

    // Released by the holder: the other desk gets it.
    call("p_ExitUse", {name}, second); // not the holder: changes nothing
    // The release by the desk that did not hold the name left it held.
    EXPECT_EQ(lineData(second, name), 1);
    call("p_ExitUse", {name}, first);
    EXPECT_EQ(lineData(second, name), 0);
    EXPECT_EQ(lineData(first, name), 1);

    // The lock lapses with the session that holds it.
    const int pid = backendPid(second);
    // Closing the connection ends its server session, but the server may drop the process and its
    // locks a little later. The test therefore polls until neither pg_stat_activity nor pg_locks
    // shows the pid.
    second.close();
    ASSERT_TRUE(test::waitUntil([&] {
        return rows("select 1 from pg_stat_activity where pid = :v0", {pid}, first).isEmpty()
               && rows("select 1 from pg_locks where pid = :v0", {pid}, first).isEmpty();
    }));
    EXPECT_EQ(lineData(first, name), 0);
    // Member still exists and is empty after the quote-laden name was passed as a lock name.
    EXPECT_EQ(count("Member"), 0);
}

namespace {
// The full set of functions a fresh install must contain. The arity test checks only a sample of
// their parameter counts.
const char *const allFunctions[] = {
    // installed by the upgrade steps
    "p_Insert_Member_Account", "p_Insert_Member_Account_FKJL", "p_Inset_StaffTC", "p_Select_StaffTC",
    "p_Inset_MemberConsumption", "p_Inset_TempSave_Consumption", "p_Insert_Member", "p_Update_Member",
    "p_Update_MemberChange", "p_Delete_Member", "p_T_Insert_Package", "p_Insert_MemberPackage", "p_LineData",
    "p_ExitUse", "p_Initialization", "p_Insert_Stock", "p_Update_StockExchange", "p_Select_ServicesMoney",
    "p_Select_ProductMoney", "p_Select_PackageMoney", "p_Update_Deduct_Program", "p_Update_Deduct_Program1",
    "p_Update_Promotions", "p_Update_Promotions1",
    // shipped with the template
    "p_Insert_rz", "p_Insert_JB", "p_Inset_Member_Integral", "p_Inset_T_Consumption", "p_Select_Stafftc_Hyxf",
    "p_Insert_CarBasic", "p_Insert_Member_Temp", "p_Insert_StockBegin", "p_Select_TempTableStock",
    "p_Insert_Product", "p_Update_Product", "p_Insert_Services", "p_Update_Services", "p_Insert_Package",
    "p_Update_Package", "p_Insert_Staff", "p_Update_Staff"};

// Adds nothing to ProcTest; the name marks tests that inspect the freshly installed database.
class FreshInstall : public ProcTest {};
} // namespace

// Names are compared through lower() because PostgreSQL folds unquoted names to lower case. A
// count of exactly one also rules out overloads with other parameter lists.
TEST_F(FreshInstall, EveryFunctionExistsOnceWithItsParameterCount)
{
    const std::pair<const char *, int> arity[] = {
        {"p_Insert_Member_Account", 30}, {"p_Insert_Member_Account_FKJL", 16}, {"p_Insert_Stock", 11},
        {"p_Insert_Member", 24},          {"p_Update_Member", 22},              {"p_Update_Promotions", 11},
        {"p_Update_Deduct_Program", 8},   {"p_Inset_StaffTC", 6},               {"p_LineData", 1}};
    for (const char *f : allFunctions) {
        SCOPED_TRACE(f);
        EXPECT_EQ(count("pg_proc", "proname = lower(:v0)", {QString::fromLatin1(f)}), 1);
    }
    for (const auto &[f, n] : arity)
        EXPECT_EQ(scalar("select pronargs from pg_proc where proname = lower(:v0)", {QString::fromLatin1(f)}).toInt(), n)
            << f;
}

// Each script from the resource folder is run again over the installed function. It must split
// into at least two batches, run without error and leave exactly one function of its name.
TEST_F(FreshInstall, EveryFunctionScriptInstallsAgainBatchByBatch)
{
    const QStringList files = QDir(QStringLiteral(":/sql/functions")).entryList({QStringLiteral("*.sql")});
    ASSERT_GE(files.size(), 23);
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        QFile f(QStringLiteral(":/sql/functions/") + file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString script = QString::fromUtf8(f.readAll());
        // Lines after the last GO would be lost.
        const QStringList lines = script.trimmed().split(u'\n');
        // Also true of a script that is a single GO line, which the batch count check below then
        // catches.
        EXPECT_EQ(lines.last().trimmed().toUpper(), "GO");
        const QStringList batches = data::TF_Proc::memoBatches(script);
        EXPECT_GE(batches.size(), 2);
        try {
            for (const QString &b : batches)
                data::execScript(data::sharedConnection(), b);
        } catch (const data::DbError &e) {
            ADD_FAILURE() << e.message().toStdString();
        }
        // chopped(4) drops ".sql", so a file must be named after the function it creates.
        const QString name = file.chopped(4);
        EXPECT_EQ(count("pg_proc", "proname = lower(:v0)", {name}), 1);
    }
}
