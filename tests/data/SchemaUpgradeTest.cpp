/*
 * Tests the schema upgrade that runs at login. runUpgradeLoop applies each step from 1 to
 * LastUpgradeStep that Data_ver has not recorded, running the TF_Proc memo scripts tied to the
 * steps. The tests check the resulting tables, column types, defaults, shipped rows, functions and
 * indexes. FreshInstallTest starts each test from the shipped base template with no step applied
 * and reads results back through information_schema, pg_proc and pg_indexes. Other tests force
 * failures: a failing statement rolls its whole step back, leaves it unrecorded and logs it to
 * Sys_Log, and two logins at once apply each step only once. UpgradedTemplateTest confirms that
 * the default template is already at the last step.
 */
#include "util/AppPaths.h"
#include "data/ConnectionString.h"
#include "util/Dialogs.h"
#include "util/IniFile.h"
#include "data/DbError.h"
#include "data/SchemaUpgrade.h"
#include "data/TF_Proc.h"
#include "widgets/TF_SET_UpdateDB.h"
#include "CategoryLog.h"
#include "TestCluster.h"
#include "TestDb.h"
#include <QFile>
#include <QPushButton>
#include <QSqlError>
#include <thread>

using namespace kv;
using namespace kv::data;
using namespace kv::widgets;

namespace {

// A database where a fresh install starts: the shipped template, no step applied.
class FreshInstallTest : public test::DbTest {
protected:
    // Uses the base template, not the upgraded one that other DbTest fixtures start from, so the
    // first login has every step to apply.
    QString templateName() const override { return QString::fromLatin1(test::BaseTemplateDatabase); }

    // Runs the upgrade loop. A DbError becomes a test failure and a default result. The current
    // proc is cleared afterwards, whether the loop returned or threw, so the next login starts
    // with none set.
    UpgradeResult login(TF_Proc &proc)
    {
        UpgradeResult r;
        try {
            r = runUpgradeLoop(proc);
        } catch (const DbError &e) {
            ADD_FAILURE() << e.message().toStdString();
        }
        setCurrentProc(nullptr);
        return r;
    }
    // The step numbers recorded in Data_ver, in ascending order, so they can be compared with
    // steps().
    QList<int> recordedSteps()
    {
        QList<int> out;
        TMyADOQuery q;
        q.setSql("select D_VER from Data_ver order by D_VER");
        q.Open();
        for (; !q.Eof(); q.Next())
            out << q.Fields(0).AsInteger();
        return out;
    }
    // Inclusive range: steps(1, 3) gives {1, 2, 3}, and from > to gives an empty list.
    static QList<int> steps(int from, int to)
    {
        QList<int> out;
        for (int i = from; i <= to; ++i)
            out << i;
        return out;
    }
    // The column's type as information_schema reports it, in the schema's own words.
    QString typeOf(const QString &table, const QString &column)
    {
        // PostgreSQL folds unquoted names to lower case, so "Member_zt" is stored as "member_zt";
        // lower() lets callers pass the mixed-case names used in the SQL.
        TMyADOQuery q;
        q.setSql("select data_type, character_maximum_length, numeric_precision, numeric_scale "
                 "from information_schema.columns where table_schema = current_schema() "
                 "and table_name = lower(:v0) and column_name = lower(:v1)");
        q.setParams({table, column});
        q.Open();
        // A column that does not exist reads as "missing" rather than failing, so tests can assert
        // that a column is absent.
        if (q.Eof())
            return "missing";
        const QString t = q.Fields(0).AsString();
        // Builds the same notation used in Expected, such as "varchar(50)" or "numeric(19,4)". Any
        // other type is returned as reported, such as "integer", "smallint", "text" or "bytea".
        if (t == "character varying")
            return QStringLiteral("varchar(%1)").arg(q.Fields(1).AsInteger());
        if (t == "numeric")
            return QStringLiteral("numeric(%1,%2)").arg(q.Fields(2).AsInteger()).arg(q.Fields(3).AsInteger());
        return t;
    }
};

// Every table and column of the schema after the last step, with its type.
struct Column {
    // Table name, written as in the schema's SQL; typeOf lowers it before the lookup.
    const char *table;
    const char *columns; // "name type, name type, ..." (", " separates)
};
// The full schema after the last step. Each "name type" pair is split at ", " and then at the
// single space, so a type must not contain a space.
const Column Expected[] = {
    {"Data_ver", "D_VER integer"},
    {"Sys_Parameter", "Stock smallint, UseID smallint, SavePhoto smallint, FuzzySelect smallint, CreditCard smallint, "
                      "MemberClear smallint, MemberBirthday_Remind integer, MemberMaturity_Remind integer, "
                      "MemberReturn_Remind integer, MemberNursing_Remind integer, hf_Remind integer, by_Remind integer, "
                      "mrhm varchar(50), SelectTJ varchar(50), xsw integer, ygtc integer, SMS_TX smallint, jfbz_add text, "
                      "jfbz_dec text, IC smallint, IC_LX integer, IC_DK integer, IC_MM varchar(50), Telephone smallint"},
    {"jfsz", "Services_Jf numeric(19,4), Product_Jf numeric(19,4), Package_JF numeric(19,4), Member_Birthday smallint, "
             "Double_zt integer, Double_Begin varchar(50), Double_End varchar(50), Double_Week varchar(50)"},
    {"SMS_SYS", "SMS_Name varchar(100), SMS_Pass varchar(50), hysr smallint, hysr_nr text, hyjf smallint, hyjf_nr text, "
                "hyxf smallint, hyxf_nr text, Net integer, dhjf smallint, dhjf_nr text, Auto_dl smallint"},
    {"Users", "id varchar(50), U_Name varchar(50), U_Pass varchar(255), Chain_ID varchar(50), Chain_Name varchar(300), "
              "M_Consume varchar(100), Member varchar(100), Report varchar(100), Stock varchar(100), "
              "Basic_Settings varchar(100), System varchar(100)"},
    {"Sys_Log", "U_Name varchar(50), rq varchar(50), NR text, Chain_ID varchar(50)"},
    {"Chain", "Chain_id varchar(50), Chain_Name varchar(300)"},
    {"U_Jbtj", "Rq_Begin varchar(50), Rq_End varchar(50), XJ numeric(19,4), CZK numeric(19,4), XYK numeric(19,4), "
               "DJQ numeric(19,4), U_Name varchar(50), Chain_ID varchar(50)"},
    {"Member", "Member_ID varchar(50), Member_Name varchar(50), Member_Name_Code varchar(50), Member_Add varchar(300), "
               "Member_Tel varchar(50), Member_Birthday varchar(50), Member_Birthday_zt integer, "
               "Member_Card_Type varchar(50), Member_JoinDate varchar(50), Member_EndDate varchar(50), "
               "Member_zt integer, Member_Money numeric(19,4), Member_Integral integer, Member_YS numeric(19,4), "
               "Member_SS numeric(19,4), Member_YH numeric(19,4), Member_xfje numeric(19,4), Member_Staff varchar(50), "
               "Member_Skin text, Member_Nursing text, Member_bz text, Member_U_ID varchar(50), "
               "Member_Pass varchar(255), Member_XB varchar(50), SrSMS_ZT varchar(50), jsr_id varchar(50), "
               "jsr_name varchar(50), Chain_ID varchar(50), Chain_Name varchar(300)"},
    {"M_CarBasic", "M_ID varchar(50), M_CarNO varchar(50), CarType varchar(100), EngineNO varchar(100), "
                   "ShelfNO varchar(100), ProduceDate varchar(50), Mileage varchar(50), InsuranceDate varchar(50), "
                   "CensorDate varchar(50), bz varchar(300)"},
    {"Member_Account", "id integer, Member_ID varchar(50), Date_Time varchar(50), YS numeric(19,4), SS numeric(19,4), "
                       "YH numeric(19,4), Card_Money numeric(19,4), Package_Money numeric(19,4), XJ numeric(19,4), "
                       "CZK numeric(19,4), XYK numeric(19,4), DJQ numeric(19,4), DJ_ID varchar(50), BZ varchar(300), "
                       "NR text, U_Name varchar(50), Staff_Name varchar(300), tcje numeric(19,4), tcbz varchar(300), "
                       "Consumption_ZT integer, Consumption_Integral integer, CpNO varchar(50), Temp_M_Name varchar(50), "
                       "Temp_M_Tel varchar(50), Temp_M_Add varchar(300), hkzt integer, Chain_ID varchar(50), "
                       "Chain_Name varchar(300)"},
    {"Member_Account_FKJL", "id integer, Member_ID varchar(50), Date_Time varchar(50), SS numeric(19,4), "
                            "YH numeric(19,4), DJ_ID varchar(50), BZ varchar(300), XJ numeric(19,4), CZK numeric(19,4), "
                            "XYK numeric(19,4), DJQ numeric(19,4), NR text, U_Name varchar(50), "
                            "Consumption_ZT integer, Fk_zt integer, Chain_ID varchar(50), Chain_Name varchar(300)"},
    {"Member_Consumption", "id integer, Member_ID varchar(50), Date_Time varchar(50), T_ID varchar(50), "
                           "T_Name varchar(200), zt integer, dj numeric(19,4), sl numeric(19,4), tcyg varchar(300), "
                           "sycs integer, Consumption_id varchar(50), CpNO varchar(50), U_name varchar(50), "
                           "Member_Package_id integer, Chain_ID varchar(50), Chain_Name varchar(300)"},
    {"Member_Package", "id integer, Member_ID varchar(50), S_id varchar(50), Package_CS integer, Package_SYCS integer, "
                       "Package_XFCS integer, Package_TFCS integer, Package_DJ numeric(19,4), Package_ZQ integer, "
                       "BZ varchar(300), U_Name varchar(50), xzzt integer, ygtc varchar(300), Package_LX integer"},
    {"Member_Integral", "id integer, Member_ID varchar(50), Date_Time varchar(50), Integral_Add integer, "
                        "Integral_Dec integer, Integral integer, U_Name varchar(50), bz varchar(300)"},
    {"Member_Photo", "Member_ID varchar(50), Image bytea, Photo_Simple varchar(300), Photo_Detailed text"},
    {"Member_Remind", "id integer, Member_ID varchar(50), Remind_Type integer, Remind_DateTime varchar(50), "
                      "Remind_Content text, Remind_bz varchar(300)"},
    {"Member_Temp", "id integer, Member_Name varchar(50), Member_Name_Code varchar(50), Member_Tel varchar(50), "
                    "Member_Add varchar(300), Staff_Name varchar(50), bz varchar(300), Member_JoinDate varchar(50), "
                    "Chain_ID varchar(50)"},
    {"Reservation", "Member_ID varchar(50), Date_Time varchar(50), s_id varchar(50), Staff_Name varchar(50), "
                    "Bed_ID varchar(50), Reservation_bz varchar(300)"},
    {"SMS_Record", "id integer, Date_Time varchar(50), Tel text, nr text, M_Name varchar(100), zt text, "
                   "U_Name varchar(100), sl integer, bz varchar(200)"},
    {"Tel_Record", "id integer, Date_Time varchar(50), M_id varchar(50), M_Name varchar(100), Tel_HM varchar(50), "
                   "cp_hm varchar(100)"},
    {"StaffTC", "id integer, Staff_name varchar(50), T_ID varchar(50), T_Name varchar(200), tcje numeric(19,4), "
                "tcbz varchar(300), zt integer, Date_Time varchar(50), Member_ID varchar(50), DJ_ID varchar(50), "
                "dj numeric(19,4), sl numeric(19,4), U_Name varchar(50), Chain_ID varchar(50), Chain_Name varchar(300)"},
    {"StaffTC_QK", "id integer, Member_ID varchar(50), Date_Time varchar(50), Staff_Name varchar(100), "
                   "T_ID varchar(50), T_Name varchar(100), Account_ID integer, QK_zt integer, qk_je numeric(19,4)"},
    {"Services", "S_ID varchar(50), S_Name varchar(100), S_Name_Code varchar(50), Services_Lb varchar(50), "
                 "S_Price numeric(19,4), S_Time integer, S_HF integer, S_Hlzq integer, S_zt smallint, S_bz varchar(300), "
                 "s_jfzt smallint, s_jf integer"},
    {"Product", "P_ID varchar(50), P_Name varchar(100), P_Name_Code varchar(50), P_TM varchar(50), "
                "Product_Lb varchar(50), p_unit varchar(50), P_Specification varchar(100), p_p_price numeric(19,4), "
                "P_S_Price numeric(19,4), ZJ_Price numeric(19,4), p_zt smallint, p_bz varchar(300), p_set smallint, "
                "p_jfzt smallint, p_jf integer"},
    {"Services_Lb", "id integer, Services_Lb varchar(50), Father_Num varchar(50), Child_Num varchar(50), "
                    "NoteName varchar(50), Folder smallint, FileType integer"},
    {"Product_Lb", "id integer, Product_Lb varchar(50), Father_Num varchar(50), Child_Num varchar(50), "
                   "NoteName varchar(50), Folder smallint, FileType integer"},
    {"Product_Tz", "id integer, t_p_id varchar(50), p_id varchar(50), sl numeric(19,4), u_name varchar(50)"},
    {"P_Unit", "P_Unit varchar(50)"},
    {"P_Specification", "P_Specification varchar(100)"},
    {"Package", "Package_ID varchar(50), Package_Name varchar(100), Package_Name_Code varchar(50), "
                "Package_Price numeric(19,4), Package_Value numeric(19,4), Package_QX integer, Package_zt smallint, "
                "Package_bz varchar(300)"},
    {"Package_mx", "id integer, Package_id varchar(50), S_ID varchar(50), Package_CS integer, Package_DJ numeric(19,4), "
                   "Package_ZQ integer, BZ varchar(300), ZT integer, U_Name varchar(50), Package_LX integer"},
    {"Card_Type", "ID varchar(50), Card_Name varchar(50), Card_Name_Code varchar(50), Card_Money numeric(19,4), "
                  "Card_Price numeric(19,4), Services_DZL numeric(19,4), Product_DZL numeric(19,4), "
                  "Card_BZ varchar(300), Card_zt smallint"},
    {"Staff", "Staff_ID varchar(50), Staff_Name varchar(50), Staff_Name_Code varchar(50), Staff_LB varchar(50), "
              "Staff_zt smallint, Staff_bz varchar(300), Chain_ID varchar(50), Chain_Name varchar(300)"},
    {"Staff_LB", "id integer, Staff_LB varchar(50)"},
    {"Deduct_Program", "zt integer, T_ID varchar(50), Staff_LB varchar(50), Deduct_zt integer, Deduct_Type integer, "
                       "Deduct_Proportion numeric(19,4), Deduct_Money numeric(19,4), Deduct_bz varchar(300)"},
    {"Promotions", "zt integer, T_ID varchar(50), C_ID varchar(50), C_Name varchar(50), Promotions_zt integer, "
                   "Promotions_Type integer, Promotions_dzl numeric(19,4), Promotions_Money numeric(19,4), "
                   "Promotions_bz varchar(300), Date_Begin varchar(50), Date_End varchar(50), Promotions_RQ varchar(50)"},
    {"Bed", "Bed_ID varchar(50), Bed_bz varchar(300), Chain_ID varchar(50)"},
    {"ProvideBasic", "Provide_id varchar(50), Provide_Name varchar(200), Provide_NameShort varchar(200), "
                     "Provide_Linkman varchar(50), Provide_Tel varchar(50), Provide_Address varchar(250), "
                     "Provide_Money numeric(19,4), Provide_BZ varchar(200), Provide_Stop smallint, "
                     "Provide_Qcje numeric(19,4)"},
    {"Nursing", "id integer"},
    {"Stock", "P_ID varchar(50), P_SL numeric(19,4), P_CBJ numeric(19,4), Chain_ID varchar(50), Chain_Name varchar(300)"},
    {"StockChange", "id varchar(50), zt integer, Ztsm varchar(50), P_ID varchar(50), Dj numeric(19,4), sl numeric(19,4), "
                    "cb numeric(19,4), KC_sl numeric(19,4), Date_Time varchar(50), U_Name varchar(50), "
                    "DW_ID varchar(50), Chain_ID varchar(50), Chain_Name varchar(300)"},
    {"Stock_Exchange", "id integer, p_id varchar(50), sl numeric(19,4), U_Name varchar(50), Chain_ID_C varchar(50), "
                       "Chain_Name_C varchar(300), Chain_ID_R varchar(50), Chain_Name_R varchar(300), zt integer"},
    {"T_Stock_Exchange", "id integer, p_id varchar(50), sl numeric(19,4), U_Name varchar(50)"},
    {"T_Consumption", "id integer, T_ID varchar(50), T_Name varchar(200), zt integer, dj numeric(19,4), "
                      "sl numeric(19,4), tcbz varchar(300), U_Name varchar(50)"},
    {"T_StaffTC", "id integer, Staff_name varchar(50), T_id varchar(50), zt integer, tclx integer, tcbl numeric(19,4), "
                  "tcje numeric(19,4), bz varchar(300), T_Save integer, Member_Package_Id integer, U_Name varchar(50)"},
    {"T_Insert_Package", "id integer, Package_id varchar(50), S_ID varchar(50), Package_CS integer, "
                         "Package_DJ numeric(19,4), Package_ZQ integer, BZ varchar(300), U_Name varchar(50), "
                         "Package_LX integer"},
    {"T_Deduct_Program", "id integer, Staff_LB varchar(50), Deduct_Type integer, Deduct_Type_bz varchar(50), "
                         "Deduct_Proportion numeric(19,4), Deduct_Money numeric(19,4), Deduct_bz varchar(300), "
                         "U_Name varchar(50)"},
    {"T_Promotions", "id integer, C_ID varchar(50), C_Name varchar(50), Promotions_Type integer, "
                     "Promotions_Type_BZ varchar(50), Promotions_dzl numeric(19,4), Promotions_Money numeric(19,4), "
                     "Promotions_bz varchar(300), U_Name varchar(50)"},
    {"TempSave_Consumption", "T_ID varchar(50), zt integer, dj numeric(19,4), sl numeric(19,4), tcbz varchar(300), "
                             "U_name varchar(50), Member_ID varchar(50), T_Name varchar(200), Date_Time varchar(50), "
                             "Claim_ID integer"},
    {"TempSave_StaffTC", "id integer, TempSave_id integer, Staff_name varchar(50), T_id varchar(50), zt integer, "
                         "tclx integer, tcbl numeric(19,4), tcje numeric(19,4), bz varchar(300), "
                         "Member_Package_Id integer"},
    {"TempTable", "id integer, p_id varchar(50), sl numeric(19,4), dj numeric(19,4), U_Name varchar(50), "
                  "Chain_ID varchar(50), Chain_Name varchar(300)"},
};

// Columns that only an upgrade step brings: the shipped template must not have them.
const char *const AddedBySteps[] = {
    "Product.ZJ_Price", "Member_Account.Temp_M_Name", "Product_Lb.Father_Num", "Services_Lb.NoteName",
    "Sys_Parameter.SelectTJ", "Member.SrSMS_ZT", "Sys_Parameter.xsw", "StockChange.DW_ID", "Sys_Parameter.ygtc",
    "Sys_Parameter.SMS_TX", "Member_Account_FKJL.Fk_zt", "Member_Consumption.Member_Package_id",
    "Sys_Parameter.jfbz_add", "T_StaffTC.Member_Package_Id", "Sys_Parameter.IC_MM", "Member.jsr_id",
    "Sys_Parameter.Telephone", "Package_mx.Package_LX", "T_Insert_Package.Package_LX", "Member_Package.Package_LX",
    "Sys_Parameter.hf_Remind", "TempSave_Consumption.Claim_ID",
};

} // namespace

TEST_F(FreshInstallTest, FirstLoginBringsEveryTableAndColumnOfTheSchema)
{
    // Before the login, the template must lack every step-added column; otherwise the later checks
    // could pass without any step running.
    for (const char *tc : AddedBySteps) {
        const QStringList p = QString::fromLatin1(tc).split(u'.');
        EXPECT_EQ(typeOf(p[0], p[1]), "missing") << tc << " is in the shipped template";
    }
    // These tables come only from steps, so none of them may exist yet.
    for (const char *t : {"SMS_SYS", "SMS_Record", "ProvideBasic", "StaffTC_QK", "Tel_Record", "TempSave_StaffTC"})
        EXPECT_EQ(count("information_schema.tables", "table_name = lower(:v0)", {QString::fromLatin1(t)}), 0) << t;
    // Member_zt starts as smallint here; Expected requires integer after the login, so a step
    // changes its type.
    EXPECT_EQ(typeOf("Member", "Member_zt"), "smallint");

    TF_Proc proc;
    const UpgradeResult r = login(proc);
    EXPECT_TRUE(r.failed.isEmpty()) << r.errors.join("\n").toStdString();
    // Both what the loop reports and what Data_ver records must list every step in order.
    EXPECT_EQ(r.applied, steps(1, LastUpgradeStep));
    EXPECT_EQ(recordedSteps(), steps(1, LastUpgradeStep));

    for (const Column &c : Expected) {
        for (const QString &part : QString::fromLatin1(c.columns).split(QStringLiteral(", "))) {
            const QStringList nt = part.trimmed().split(u' ');
            // A malformed Expected entry stops the test here rather than being read with a wrong
            // type.
            ASSERT_EQ(nt.size(), 2) << part.toStdString();
            EXPECT_EQ(typeOf(c.table, nt[0]), nt[1]) << c.table << "." << nt[0].toStdString();
        }
    }
    // Step 11 left the state without its old default.
    EXPECT_TRUE(scalar("select column_default from information_schema.columns where table_name = 'member' "
                       "and column_name = 'member_zt'").isNull());
}

TEST_F(FreshInstallTest, FirstLoginLeavesTheShippedRowsAndFilledSettings)
{
    TF_Proc proc;
    login(proc);
    // The admin's password is an empty text, not null.
    EXPECT_EQ(scalar("select U_Pass from Users where U_Name = 'admin'"), QVariant(QString()));
    // The six permission columns joined together must form 348 ones (6 × 58), with no other
    // character.
    EXPECT_EQ(scalar("select M_Consume || Member || Report || Stock || Basic_Settings || System from Users "
                     "where U_Name = 'admin'").toString(), QString(6 * 58, u'1'));
    EXPECT_EQ(count("Chain", "Chain_id = '01'"), 1);
    // Each category table holds exactly one root row, with Father_Num '0' and Child_Num
    // '00000001'. The "%1 = '0'" clause uses the table's own category column, which shares the
    // table's name.
    for (const auto &[table, name] : {std::pair{"Product_Lb", "所有产品"}, std::pair{"Services_Lb", "所有服务"}}) {
        EXPECT_EQ(count(table), 1) << table;
        EXPECT_EQ(count(table, QStringLiteral("Father_Num = '0' and Child_Num = '00000001' and NoteName = :v0 "
                                              "and Folder = 0 and FileType = 0 and %1 = '0'").arg(table),
                        {QString::fromUtf8(name)}), 1) << table;
    }
    EXPECT_EQ(count("Sys_Parameter"), 1);
    EXPECT_EQ(count("Sys_Parameter", "xsw = 2 and ygtc = 0 and SMS_TX = 1 and IC = 0 and IC_LX = 0 and IC_DK = 0 "
                                     "and IC_MM = '' and Telephone = 0 and hf_Remind = 0 and by_Remind = 0"), 1);
    EXPECT_EQ(count("jfsz"), 1);
    EXPECT_EQ(count("SMS_SYS"), 1);
    EXPECT_EQ(count("SMS_SYS", "hysr = 0 and hyjf = 0 and hyxf = 0 and Net = 0 and dhjf = 0 and Auto_dl = 0"), 1);
}

TEST_F(FreshInstallTest, OldCategoriesBecomeATreeAndKeepTheirItems)
{
    // Old-style data: categories without tree codes, and items that name their category by its
    // text.
    exec("insert into Product_Lb (Product_Lb) values ('洗车用品'), ('配件')");
    exec("insert into Product (P_ID, P_Name, Product_Lb) values ('00001', '蜡', '配件')");
    exec("insert into Services_Lb (Services_Lb) values ('美容')");
    exec("insert into Services (S_ID, S_Name, Services_Lb) values ('00001', '打蜡', '美容')");
    exec("insert into Member (Member_ID, Member_zt) values ('0000001', 1)");
    TF_Proc proc;
    login(proc);
    // After the login, the category carries a Child_Num code under the root '00000001', and its
    // items refer to that code instead of the name.
    const QString code = scalar("select Child_Num from Product_Lb where NoteName = '配件'").toString();
    EXPECT_FALSE(code.isEmpty());
    EXPECT_EQ(scalar("select Father_Num from Product_Lb where NoteName = '配件'"), QVariant("00000001"));
    EXPECT_EQ(scalar("select Product_Lb from Product where P_ID = '00001'"), QVariant(code));
    EXPECT_EQ(scalar("select Services_Lb from Services where S_ID = '00001'"),
              scalar("select Child_Num from Services_Lb where NoteName = '美容'"));
    // Old categories join the existing root, so there is still only one root row.
    EXPECT_EQ(count("Product_Lb", "Father_Num = '0'"), 1);
    // The member's state survives the change of Member_zt's type.
    EXPECT_EQ(scalar("select Member_zt from Member").toInt(), 1);
}

TEST_F(FreshInstallTest, EveryInstalledFunctionHasItsScriptAndIsInstalled)
{
    TF_Proc proc;
    QStringList names;
    // Collects each procedure named by memos 1 to MemoCount once. Each one must have a
    // ":/sql/functions" resource script and must exist in pg_proc after the login.
    for (int n = 1; n <= TF_Proc::MemoCount; ++n)
        for (const QString &p : TF_Proc::procedures(n))
            if (!names.contains(p))
                names << p;
    for (const QString &p : names)
        EXPECT_TRUE(QFile::exists(":/sql/functions/" + p + ".sql")) << p.toStdString();
    login(proc);
    for (const QString &p : names)
        EXPECT_GE(count("pg_proc", "proname = lower(:v0)", {p}), 1) << p.toStdString();
}

TEST_F(FreshInstallTest, SecondLoginDoesNothing)
{
    TF_Proc first;
    login(first);
    // A setting changed after the first login; the second login must leave it as it is.
    exec("update Sys_Parameter set xsw = 0");
    TF_Proc second;
    const UpgradeResult r = login(second);
    EXPECT_TRUE(r.applied.isEmpty());
    EXPECT_TRUE(r.failed.isEmpty());
    EXPECT_EQ(recordedSteps(), steps(1, LastUpgradeStep));
    // Nothing is pending, so no memo runs and each keeps the text composeMemo gives it.
    for (int n = 1; n <= TF_Proc::MemoCount; ++n) {
        EXPECT_EQ(second.runCount(n), 0) << n;
        EXPECT_EQ(second.Memo(n), TF_Proc::composeMemo(n)) << n;
    }
    EXPECT_EQ(scalar("select xsw from Sys_Parameter").toInt(), 0);
}

// A database from before the search indexes (an old backup restored) gets them at the
// next login, although every numbered step is done.
TEST_F(FreshInstallTest, ALoginBringsBackTheSearchIndexesAnOldDatabaseLacks)
{
    TF_Proc first;
    login(first);
    // These indexes are dropped after a complete upgrade. They come back although no numbered step
    // is applied, so they are not tied to Data_ver.
    const char *const names[] = {"product_search", "member_consumption_chain_time_items", "m_carbasic_insurance",
                                 "stockchange_time"};
    for (const char *n : names)
        exec(QStringLiteral("drop index %1").arg(QString::fromLatin1(n)));
    TF_Proc second;
    const UpgradeResult r = login(second);
    EXPECT_TRUE(r.applied.isEmpty());
    for (const char *n : names)
        EXPECT_EQ(count("pg_indexes", "indexname = :v0", {QString::fromLatin1(n)}), 1) << n;
}

// A login that finds every index as the scripts left it runs none of them; one that finds
// an index gone or replaced runs them, and the next finds it whole again.
TEST_F(FreshInstallTest, ALoginRunsTheIndexScriptsOnlyWhenAnIndexDiffersFromThem)
{
    // Captures the "kv.sql" log category during one login and reports whether it logged "index
    // scripts run".
    const auto scriptsRun = [this] {
        test::CategoryLog log("kv.sql");
        TF_Proc proc;
        login(proc);
        return log.lines().contains("index scripts run");
    };
    EXPECT_TRUE(scriptsRun()); // the first login after the upgrade
    EXPECT_FALSE(scriptsRun());
    exec("drop index member_search");
    EXPECT_TRUE(scriptsRun());
    EXPECT_EQ(count("pg_indexes", "indexname = 'member_search'"), 1);
    EXPECT_FALSE(scriptsRun());
    // The index is recreated on the date alone; a definition that differs from the script's counts
    // as changed, just like a missing index.
    exec("drop index member_account_date_time");
    exec("create index member_account_date_time on Member_Account (Date_Time)");
    EXPECT_TRUE(scriptsRun());
    EXPECT_FALSE(scriptsRun());
}

// A database that still carries the plain (Chain_ID, Date_Time) index beside the covering
// one loses it at the next login: the planner picked it and read the table rows.
TEST_F(FreshInstallTest, ALoginDropsTheDuplicateIndexOfConsumedItems)
{
    TF_Proc first;
    login(first);
    // Recreates the plain index beside the covering one; the next login must drop it and keep the
    // covering index.
    exec("create index member_consumption_chain_id_time on Member_Consumption (Chain_ID, Date_Time)");
    TF_Proc second;
    login(second);
    EXPECT_EQ(count("pg_indexes", "indexname = 'member_consumption_chain_id_time'"), 0);
    EXPECT_EQ(count("pg_indexes", "indexname = 'member_consumption_chain_time_items'"), 1);
}

// The order indexes of the large lists come the same way, and the ledger's date index of
// an old database (on the date alone) is built again in the list's order.
TEST_F(FreshInstallTest, ALoginBringsTheListOrderIndexesAndRebuildsTheOldDateIndex)
{
    TF_Proc first;
    login(first);
    const char *const names[] = {"product_order_name", "product_order_sale_price", "product_order_purchase_price",
                                 "member_account_order_member", "member_account_order_due", "member_account_order_paid"};
    for (const char *n : names)
        exec(QStringLiteral("drop index %1").arg(QString::fromLatin1(n)));
    // Recreates the old form of the ledger's date index; the login must rebuild it as (date_time
    // DESC, id DESC).
    exec("drop index member_account_date_time");
    exec("create index member_account_date_time on Member_Account (Date_Time)");
    TF_Proc second;
    login(second);
    for (const char *n : names)
        EXPECT_EQ(count("pg_indexes", "indexname = :v0", {QString::fromLatin1(n)}), 1) << n;
    EXPECT_EQ(scalar("select indexdef from pg_indexes where indexname = 'member_account_date_time'").toString(),
              "CREATE INDEX member_account_date_time ON public.member_account USING btree (date_time DESC, id DESC)");
}

// A step run again adds nothing that is there and fills only what it has just added.
TEST_F(FreshInstallTest, StepsFillOnlyColumnsTheyJustAdded)
{
    TF_Proc proc;
    login(proc);
    struct Case {
        int step;
        const char *table;
        const char *column;
        const char *changed; // a value set by the shop
        const char *filled;  // what the step writes into a column it adds
    };
    // For each case, a value the shop changed survives a rerun of its step. When the column is
    // dropped, the rerun adds it back and writes the "filled" value. Step 5 fills SrSMS_ZT with an
    // empty text.
    const Case cases[] = {
        {5, "Member", "SrSMS_ZT", "2023", ""},
        {7, "Sys_Parameter", "xsw", "0", "2"},
        {11, "Sys_Parameter", "ygtc", "1", "0"},
        {12, "SMS_SYS", "Net", "3", "0"},
        {12, "SMS_SYS", "Auto_dl", "1", "0"},
        {12, "Sys_Parameter", "SMS_TX", "0", "1"},
        {24, "Sys_Parameter", "IC", "1", "0"},
        {27, "Sys_Parameter", "Telephone", "1", "0"},
        {30, "Sys_Parameter", "by_Remind", "9", "0"},
    };
    // One member row, so that reading Member.SrSMS_ZT returns exactly one value.
    exec("insert into Member (Member_ID) values ('0000001')");
    // Non-default values in the card reader group, so the last check can show that step 24 refills
    // the whole group when it adds IC back.
    exec("update Sys_Parameter set IC_LX = 5, IC_DK = 5, IC_MM = 'x'");
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        const QString read = QStringLiteral("select %1::text from %2").arg(c.column, c.table);
        // The value is written as a quoted literal, which PostgreSQL also accepts for the integer
        // columns.
        exec(QStringLiteral("update %1 set %2 = '%3'").arg(c.table, c.column, c.changed));
        TF_Proc again;
        // First rerun with the column present: the shop's value must stay.
        ApplyUpgradeStep(again, c.step);
        EXPECT_EQ(scalar(read).toString(), c.changed);
        // Dropping the column makes the step add it again on the next run, which is the only case
        // where it fills the column.
        exec(QStringLiteral("alter table %1 drop column %2").arg(c.table, c.column));
        ApplyUpgradeStep(again, c.step);
        // What was prepared before the step may return other columns now.
        EXPECT_EQ(preparedStatementCount(again.database()), 0);
        EXPECT_EQ(scalar(read).toString(), c.filled);
    }
    // The card reader group is filled as a whole when IC comes back.
    EXPECT_EQ(count("Sys_Parameter", "IC_LX = 0 and IC_DK = 0 and IC_MM = ''"), 1);
}

TEST_F(FreshInstallTest, UpgradeDatabaseWindowKeepsSettingsAndReinstallsScripts)
{
    {
        TF_Proc first;
        login(first);
    }
    // Non-default settings that the upgrade window must keep.
    exec("update Sys_Parameter set IC = 1, IC_LX = 1, IC_DK = 3, IC_MM = 'a1b2', xsw = 0, SMS_TX = 0");
    exec("update SMS_SYS set hysr = 1, hyjf = 1, hyxf = 1, dhjf = 1, Auto_dl = 1, Net = 2");
    // Grid.ini sections: the window must remove F_Member_Basic and keep F_Other.
    IniFile grid(paths::configFile("Grid.ini"));
    grid.writeString("F_Member_Basic", "Width", "10");
    grid.writeString("F_Other", "Width", "20");

    TF_Proc login2; // a later login: nothing to apply, every script still full
    login(login2);
    TF_SET_UpdateDB window(login2);
    EXPECT_EQ(window.windowTitle(), "升级数据库");
    auto *button = window.findChild<QPushButton *>("Button1");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), "开始升级数据库");
    ui::seam::expectMessage("升级数据库完成！");
    // The message is expected before the click, so the dialog seam records it instead of blocking
    // the test.
    button->click();

    ASSERT_EQ(ui::seam::shown().size(), 1);
    EXPECT_EQ(ui::seam::shown()[0].text, "升级数据库完成！");
    EXPECT_EQ(ui::seam::shown()[0].caption, "系统信息");
    EXPECT_EQ(count("Sys_Parameter", "IC = 1 and IC_LX = 1 and IC_DK = 3 and IC_MM = 'a1b2' and xsw = 0 and SMS_TX = 0"), 1);
    EXPECT_EQ(count("SMS_SYS", "hysr = 1 and hyjf = 1 and hyxf = 1 and dhjf = 1 and Auto_dl = 1 and Net = 2"), 1);
    EXPECT_EQ(count("SMS_SYS"), 1);
    EXPECT_EQ(count("Product_Lb"), 1);
    EXPECT_EQ(recordedSteps(), steps(1, LastUpgradeStep)); // the window records nothing
    EXPECT_FALSE(grid.sectionExists("F_Member_Basic"));
    EXPECT_TRUE(grid.sectionExists("F_Other"));
    for (int n = 1; n <= TF_Proc::MemoCount; ++n) {
        // Each memo with procedures and a non-empty script ran exactly once; memos without either
        // did not run. Afterwards every memo is empty.
        EXPECT_EQ(login2.runCount(n), login2.procedures(n).isEmpty() || TF_Proc::composeMemo(n).isEmpty() ? 0 : 1) << n;
        EXPECT_TRUE(login2.Memo(n).isEmpty()) << n;
    }
    // Pressed again on the same login, the scripts have run and stay empty.
    ui::seam::expectMessage("升级数据库完成！");
    button->click();
    // A second press on the same login finds the memos empty, so no script runs again.
    for (int n = 1; n <= TF_Proc::MemoCount; ++n)
        EXPECT_LE(login2.runCount(n), 1) << n;
}

// The script shared by steps 2, 6 and 7 runs once per login: at the first of them the
// database still lacks.
TEST_F(FreshInstallTest, SharedScriptRunsOncePerLoginAtTheFirstPendingStep)
{
    struct Case {
        int version; // steps applied before this login
        int ranAt;   // the step whose turn ran the script
    };
    // With no step applied, the shared script runs at step 2. After 5 steps it runs at step 6, and
    // after 6 steps at step 7.
    for (const Case c : {Case{0, 2}, Case{5, 6}, Case{6, 7}}) {
        SCOPED_TRACE(c.version);
        exec("drop table if exists probe_runs");
        exec("create table probe_runs (at_step integer)");
        // Data_ver is emptied and rebuilt up to c.version, so each case starts from a known step.
        exec("delete from Data_ver");
        {
            TF_Proc older;
            // Applies and records the earlier steps directly, the way an older database would have
            // them.
            for (int s = 1; s <= c.version; ++s) {
                ApplyUpgradeStep(older, s);
                exec("insert into Data_ver values (:v0)", {s});
            }
        }
        TF_Proc proc;
        // Data_ver holds the steps before the one running now.
        proc.setMemo(2, "insert into probe_runs select coalesce(max(D_VER), 0) + 1 from Data_ver\nGO\n");
        const UpgradeResult r = login(proc);
        EXPECT_EQ(r.applied, steps(c.version + 1, LastUpgradeStep));
        EXPECT_EQ(proc.runCount(2), 1);
        EXPECT_EQ(count("probe_runs"), 1);
        EXPECT_EQ(scalar("select at_step from probe_runs").toInt(), c.ranAt);
    }
}

// A database at step 30 gets the held-bill step at its next login: the held commission
// table, the claim column, and the holding function again, now keeping the staff.
TEST_F(FreshInstallTest, ADatabaseAtStepThirtyGetsTheHeldBillStep)
{
    {
        TF_Proc older;
        for (int s = 1; s <= 30; ++s) {
            ASSERT_TRUE(ApplyUpgradeStep(older, s)) << s;
            exec("insert into Data_ver values (:v0)", {s});
        }
    }
    // The older holding function, which copies no staff; the login must replace it.
    exec("create or replace function p_Inset_TempSave_Consumption(a_U_name text, a_Member_ID text, a_Date_Time text) "
         "returns void language sql as $$ insert into TempSave_Consumption (T_ID, zt, tcbz, U_name, Member_ID) "
         "select T_ID, zt, '''', U_Name, a_Member_ID from T_Consumption where U_Name = a_U_name $$");
    EXPECT_EQ(typeOf("TempSave_Consumption", "Claim_ID"), "missing");
    TF_Proc proc;
    const UpgradeResult r = login(proc);
    // Only the four steps after 30 are pending.
    EXPECT_EQ(r.applied, (QList<int>{31, 32, 33, 34}));
    EXPECT_EQ(typeOf("TempSave_Consumption", "Claim_ID"), "integer");
    EXPECT_EQ(typeOf("TempSave_StaffTC", "TempSave_id"), "integer");
    // A held line with one staff member: the new holding function must copy both the tcbz text and
    // the staff row.
    exec("insert into T_Consumption (T_ID, zt, tcbz, U_Name) values ('00001', 1, '老张;', 'admin')");
    exec("insert into T_StaffTC (Staff_name, T_id, zt, T_Save, U_Name) values ('老张', '00001', 1, 1, 'admin')");
    exec("select p_Inset_TempSave_Consumption('admin', '0000001', '2026-12-16 10:00')");
    EXPECT_EQ(scalar("select tcbz from TempSave_Consumption").toString(), "老张;");
    EXPECT_EQ(count("TempSave_StaffTC"), 1);
}

TEST_F(FreshInstallTest, FailingScriptRollsBackAndItsStepRunsAgainAtTheNextLogin)
{
    TF_Proc proc;
    // The third statement refers to a column that does not exist, so memo 1 fails after its first
    // two statements ran.
    proc.setMemo(1, "create table probe_a (a integer)\nGO\n"
                    "insert into probe_a values (1)\nGO\n"
                    "select no_such_column from probe_a\nGO\n");
    const UpgradeResult r = login(proc);
    EXPECT_EQ(r.failed, QList<int>{1});
    ASSERT_EQ(r.errors.size(), 1);
    EXPECT_TRUE(r.errors[0].contains("no_such_column")) << r.errors[0].toStdString();
    // After the failure the test expects the memo empty, as after a successful run.
    EXPECT_TRUE(proc.Memo(1).isEmpty());
    EXPECT_EQ(count("information_schema.tables", "table_name = 'probe_a'"), 0);
    // Step 1 failing does not stop the later steps: 2 to the last are recorded.
    EXPECT_EQ(recordedSteps(), steps(2, LastUpgradeStep));
    EXPECT_EQ(typeOf("Product", "ZJ_Price"), "missing"); // the whole step rolled back
    // The failure is written to Sys_Log once, naming the step as "第1步".
    EXPECT_EQ(count("Sys_Log", "NR like '%第1步%'"), 1);

    TF_Proc next;
    // The statement after the last GO is never run, as the probe_after_last_go check below shows.
    next.setMemo(1, "create table probe_a (a integer)\nGO\ncreate table probe_after_last_go (a integer)\n");
    const UpgradeResult again = login(next);
    EXPECT_EQ(again.applied, QList<int>{1});
    EXPECT_EQ(recordedSteps(), steps(1, LastUpgradeStep));
    EXPECT_EQ(typeOf("Product", "ZJ_Price"), "numeric(19,4)");
    EXPECT_EQ(count("information_schema.tables", "table_name = 'probe_a'"), 1);
    EXPECT_EQ(count("information_schema.tables", "table_name = 'probe_after_last_go'"), 0);
}

TEST_F(FreshInstallTest, ScriptsRunUnpreparedAndAnEmptyScriptSucceeds)
{
    TF_Proc proc;
    // The body holds ":v0" and a blank line. Run unprepared, ":v0" is not taken as a parameter, so
    // the function returns ":v0 x".
    proc.setMemo(3, "create function probe_f(v0 text) returns text language plpgsql as $$\n"
                    "begin\n\n  return ':v0 ' || v0;\nend $$\nGO\n");
    EXPECT_TRUE(proc.RunMemoScript(3));
    EXPECT_EQ(scalar("select probe_f('x')"), QVariant(":v0 x"));
    // Running the emptied memo again succeeds but does not count as a run.
    EXPECT_TRUE(proc.RunMemoScript(3)); // now empty
    EXPECT_EQ(proc.runCount(3), 1);
}

TEST_F(FreshInstallTest, TwoLoginsAtOnceApplyEachStepOnce)
{
    // Each memo records its number here, so a script run twice would show up as a duplicate row.
    exec("create table probe_runs (memo integer)");
    // Each thread opens its own named connection. removeDatabase is called after the block, once
    // no QSqlDatabase handle to that connection remains, as Qt requires.
    auto desk = [&](const QString &name, UpgradeResult *out) {
        {
            ConnectionSettings s;
            s.server = clusterServer();
            s.database = databaseName();
            QSqlDatabase db = makeConnection(name, s);
            if (!db.open())
                return;
            TF_Proc proc(db);
            // Replaces every memo with an insert of its number, so the table shows which scripts
            // ran and how often.
            for (int n = 1; n <= TF_Proc::MemoCount; ++n)
                proc.setMemo(n, QStringLiteral("insert into probe_runs values (%1)\nGO\n").arg(n));
            try {
                *out = runUpgradeLoop(proc);
            } catch (const DbError &) {
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    };
    UpgradeResult a, b;
    std::thread t1(desk, QStringLiteral("desk_a"), &a);
    std::thread t2(desk, QStringLiteral("desk_b"), &b);
    t1.join();
    t2.join();
    setCurrentProc(nullptr);
    // One desk applied every step and the other applied none; each memo ran exactly once.
    EXPECT_EQ(a.applied.size() + b.applied.size(), LastUpgradeStep);
    EXPECT_TRUE(a.applied.isEmpty() || b.applied.isEmpty());
    EXPECT_EQ(recordedSteps(), steps(1, LastUpgradeStep));
    EXPECT_EQ(count("probe_runs"), TF_Proc::MemoCount);
    EXPECT_EQ(scalar("select count(distinct memo) from probe_runs").toInt(), TF_Proc::MemoCount);
}

// A statement that fails in the database (here a fill refused by a trigger) fails its
// whole step: nothing of it stays, it is not recorded, and the next login applies it.
TEST_F(FreshInstallTest, AFillThatFailsLeavesItsStepUnrecordedAndTheNextLoginAppliesIt)
{
    exec("insert into Member (Member_ID) values ('0000001')");
    // A trigger that refuses any update of Member, so the fill that step 5 makes to its new column
    // fails in the database.
    exec("create function probe_refuse() returns trigger language plpgsql as $$ "
         "begin raise exception 'probe refuses'; end $$");
    exec("create trigger probe_refuse before update on Member for each row execute function probe_refuse()");
    {
        TF_Proc proc;
        const UpgradeResult r = login(proc);
        EXPECT_TRUE(r.failed.contains(5));
        EXPECT_FALSE(recordedSteps().contains(5));
        EXPECT_EQ(typeOf("Member", "SrSMS_ZT"), "missing");
        // The test also expects no sms_sys table after this login.
        EXPECT_EQ(count("information_schema.tables", "table_name = 'sms_sys'"), 0);
        EXPECT_EQ(count("Sys_Log", "NR like '%第5步%' and NR like '%probe refuses%'"), 1);
    }
    exec("drop trigger probe_refuse on Member");
    TF_Proc next;
    login(next);
    EXPECT_EQ(recordedSteps(), steps(1, LastUpgradeStep));
    // Once the trigger is gone, the next login applies step 5 and the existing member's SrSMS_ZT
    // reads as an empty text.
    EXPECT_EQ(scalar("select SrSMS_ZT from Member where Member_ID = '0000001'"), QVariant(QString()));
    EXPECT_EQ(count("SMS_SYS"), 1);
}

namespace {
// What a step may change, as one text: every column with its type and default, every
// function with its body, and the rows the steps add or fill.
QString schemaPrint(QSqlDatabase db)
{
    // Builds one text in three parts separated by " | ": each column with its type and default;
    // each function with the md5 of its body; then the category counts and the Sys_Parameter and
    // Member rows. The empty-text fallbacks keep a missing part from turning the whole text null.
    const QString sql = QStringLiteral(
        "select coalesce((select string_agg(table_name || '.' || column_name || ' ' || data_type || ' ' "
        "  || coalesce(column_default, '-'), ', ' order by table_name, column_name) "
        "  from information_schema.columns where table_schema = current_schema()), '') || ' | ' || "
        "coalesce((select string_agg(proname || ':' || md5(prosrc), ', ' order by proname) from pg_proc p "
        "  join pg_namespace n on n.oid = p.pronamespace where n.nspname = current_schema()), '') || ' | ' || "
        "(select count(*) from Product_Lb) || ' ' || (select count(*) from Services_Lb) || ' ' || "
        "coalesce((select string_agg(t::text, ', ') from Sys_Parameter t), '') || ' ' || "
        "coalesce((select string_agg(t::text, ', ') from Member t), '')");
    TMyADOQuery q(db);
    q.setSql(sql);
    q.Open();
    return q.Fields(0).AsString();
}
} // namespace

// Each statement of each step made to fail in turn: the step rolls back whole, is not
// recorded and is logged; once nothing fails, the schema is the one a clean upgrade
// makes.
TEST_F(FreshInstallTest, EachStatementThatFailsRollsItsWholeStepBack)
{
    exec("insert into Member (Member_ID) values ('0000001')");
    // Clears the statement hook when the test ends, even when an ASSERT returns early.
    struct HookOff {
        ~HookOff() { setStatementHook(nullptr); }
    } off;
    int failures = 0;
    for (int step = 1; step <= LastUpgradeStep; ++step) {
        // failAt picks which statement of the step fails on this attempt. The loop ends once a
        // login goes through with no injection and the step is recorded.
        for (int failAt = 0; !recordedSteps().contains(step); ++failAt) {
            SCOPED_TRACE(QStringLiteral("step %1, statement %2").arg(step).arg(failAt).toStdString());
            // Stops the test if a step never gets through, instead of looping without end.
            ASSERT_LT(failAt, 40);
            const QString before = schemaPrint(sharedConnection());
            const int logged = count("Sys_Log", "NR like :v0", {QStringLiteral("%第%1步%").arg(step)});
            const int injectedLogged =
                count("Sys_Log", "NR like :v0", {QStringLiteral("%第%1步%injected failure%").arg(step)});
            int seen = 0;
            bool injected = false;
            // The hook sees each statement's step number. Later steps throw "not yet" so they stay
            // pending, and earlier steps are already recorded.
            setStatementHook([&](int s, const QString &) {
                if (s > step) // later steps wait for their turn
                    throw DbError(QStringLiteral("not yet"));
                // seen counts this step's statements during this login; the one at index failAt
                // throws.
                if (s == step && seen++ == failAt) {
                    injected = true;
                    throw DbError(QStringLiteral("injected failure"));
                }
            });
            TF_Proc proc;
            const UpgradeResult r = login(proc);
            setStatementHook(nullptr);
            // No statement was injected, which means the step has fewer than failAt + 1
            // statements, so it ran whole and must be recorded.
            if (!injected) {
                EXPECT_FALSE(r.failed.contains(step));
                EXPECT_TRUE(recordedSteps().contains(step)); // else the loop would not end
                break;
            }
            ++failures;
            EXPECT_TRUE(r.failed.contains(step));
            EXPECT_FALSE(recordedSteps().contains(step));
            // The whole schema, with functions and rows, matches its state before the attempt, so
            // nothing of the failed step stayed.
            EXPECT_EQ(schemaPrint(sharedConnection()), before);
            EXPECT_EQ(count("Sys_Log", "NR like :v0", {QStringLiteral("%第%1步%injected failure%").arg(step)}),
                      injectedLogged + 1);
            EXPECT_EQ(count("Sys_Log", "NR like :v0", {QStringLiteral("%第%1步%").arg(step)}), logged + 1);
        }
    }
    // At least 60 injected failures across all steps, so the test does not pass with a hook that
    // never fires.
    EXPECT_GE(failures, 60);
    EXPECT_EQ(recordedSteps(), steps(1, LastUpgradeStep));

    // The same schema as the upgraded template, and the member's step-added texts filled.
    ConnectionSettings s;
    s.server = clusterServer();
    s.database = QString::fromLatin1(test::TemplateDatabase);
    {
        QSqlDatabase clean = makeConnection("clean_template", s);
        ASSERT_TRUE(clean.open());
        const QString mine = schemaPrint(sharedConnection());
        const QString theirs = schemaPrint(clean);
        // Compares only the columns and the functions; the rows differ, because this database
        // holds a member row that the template lacks.
        EXPECT_EQ(mine.section(u'|', 0, 1), theirs.section(u'|', 0, 1));
        clean.close();
    }
    QSqlDatabase::removeDatabase("clean_template");
    EXPECT_EQ(count("Member", "SrSMS_ZT = '' and jsr_id = '' and jsr_name = ''"), 1);
    EXPECT_EQ(count("Sys_Parameter", "xsw = 2 and ygtc = 0 and SMS_TX = 1 and IC = 0 and IC_MM = '' and hf_Remind = 0"), 1);
    EXPECT_EQ(count("Product_Lb", "Child_Num = '00000001'"), 1);
}

// Text columns that the steps add take the base tables' default '': rows there before are
// filled, and rows written later without them (p_Insert_Member leaves SrSMS_ZT out) too.
TEST_F(FreshInstallTest, TextColumnsAddedByStepsAreNeverNull)
{
    // Lists the text columns of the base template before the login, so the columns added later can
    // be told apart.
    const QString textColumns = "select table_name || '.' || column_name from information_schema.columns "
                                "where table_schema = current_schema() and data_type in ('text', 'character varying')";
    QStringList base;
    {
        TMyADOQuery q;
        q.setSql(textColumns);
        q.Open();
        for (; !q.Eof(); q.Next())
            base << q.Fields(0).AsString();
    }
    // Rows from before the login, which the added text columns must fill.
    exec("insert into Member (Member_ID) values ('0000001')");
    exec("insert into Member_Account (Member_ID) values ('0000001')");
    exec("insert into StockChange (id) values ('1')");
    TF_Proc proc;
    login(proc);
    // A member written after the login through p_Insert_Member, which leaves SrSMS_ZT out.
    exec("select * from p_Insert_Member('0000002', '李四', 'LS', '', '05-06', 0, 0, 0, '', '', 0, '', '', '', '', '', "
         "0, '', '', '', '', '2024-03-01', '', '')");

    TMyADOQuery q;
    // Key columns are always written.
    q.setSql(textColumns + " and table_name || '.' || column_name <> all(:v0::text[]) and (table_name, column_name) "
                           "not in (select k.table_name, k.column_name from information_schema.key_column_usage k) "
                           "order by 1");
    // The base names are passed as one array literal "{a,b,…}" and cast with :v0::text[] in the
    // query.
    q.setParams({QStringLiteral("{") + base.join(u',') + u'}'});
    q.Open();
    QStringList added;
    for (; !q.Eof(); q.Next())
        added << q.Fields(0).AsString();
    EXPECT_TRUE(added.contains("member.srsms_zt"));
    EXPECT_TRUE(added.contains("member_account.temp_m_name"));
    for (const QString &tc : added) {
        SCOPED_TRACE(tc.toStdString());
        const QString table = tc.section(u'.', 0, 0), column = tc.section(u'.', 1);
        // The default must start with "''", for example "''::character varying".
        EXPECT_TRUE(scalar("select column_default from information_schema.columns where table_schema = current_schema() "
                           "and table_name = :v0 and column_name = :v1", {table, column})
                        .toString()
                        .startsWith("''"));
        EXPECT_EQ(count(table, column + " is null"), 0);
    }
    // Both the member from before the login and the member inserted after it read "".
    EXPECT_EQ(count("Member", "SrSMS_ZT = ''"), 2);
}

// The default template every other test starts from is already at the current step.
class UpgradedTemplateTest : public test::DbTest {};

TEST_F(UpgradedTemplateTest, IsAtTheLastStep)
{
    // schemaVersion reports the last step, and Data_ver holds one row for each step.
    EXPECT_EQ(schemaVersion(sharedConnection()), LastUpgradeStep);
    EXPECT_EQ(count("Data_ver"), LastUpgradeStep);
}
