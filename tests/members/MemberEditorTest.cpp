/*
 * Drives the member editor and its store against a database filled in SetUp. The store functions
 * AutoID, birthdayText and insertMember are called directly, and the TF_Member_Basic_Add window is
 * worked through its named child widgets by the Editor helper. The payment window is replaced by a
 * function set through setPaymentOpener: payWith records each due it is asked for in dues, then
 * answers with a Settlement built by paid or cancels. A window must be prepared before use, and an
 * edit needs setModify before prepare. Results are checked by querying the tables a save writes.
 */
#include "data/SavePattern.h"
#include "data/Session.h"
#include "data/Settlement.h"
#include "data/TDM.h"
#include "members/MemberEditorStore.h"
#include "members/TF_Member_Basic_Add.h"
#include "util/DateFormats.h"
#include "util/Dialogs.h"
#include "util/PasswordHash.h"
#include "widgets/CatalogueOpeners.h"
#include "widgets/DataGrid.h"
#include "widgets/MoneyEdit.h"
#include "WindowTest.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

using namespace kv;
using namespace kv::data;
using namespace kv::members;
using kv::test::WindowTest;
namespace seam = kv::ui::seam;

namespace {
// What the payment window hands back when the operator pays `received` of the due in
// cash and `credit` by credit card.
Settlement paid(Money due, Money cash, Money credit = Money())
{
    // paid(800, 600) yields received 600 and arrears 200, which is the shape of a partial payment;
    // netCash is the cash part alone, so credit card money is left out of it.
    Settlement s;
    s.due = due;
    s.cash = cash;
    s.credit = credit;
    s.received = cash + credit;
    s.arrears = due - s.received;
    s.netCash = cash;
    return s;
}

class MemberEditorTest : public WindowTest {
protected:
    // Seeds two card types, a gold card priced 500 that credits 600 and a free one that credits
    // 50. It also seeds two services, one package of two lines, one adviser, and commission rules
    // of 10% and 5%. The worked sums in the tests rest on these numbers.
    void SetUp() override
    {
        WindowTest::SetUp();
        session().CurrentUser = "cashier";
        session().MemberRights = QString(11, u'1');
        exec("insert into Card_Type (ID, Card_Name, Card_Money, Card_Price, Services_DZL, Product_DZL, Card_BZ, Card_zt) "
             "values ('00001', '金卡', 600, 500, 0.8, 0.9, '八折', 0), ('00002', '免费卡', 50, 0, 1, 1, '', 0)");
        exec("insert into Services (S_ID, S_Name, S_Price) values ('00001', '精洗', 50), ('00002', '打蜡', 100)");
        exec("insert into Package (Package_ID, Package_Name, Package_Price, Package_zt) values ('00001', '保养套餐', 300, 0)");
        // Package lines are service 00001 ten times at 20 and service 00002 once at 100, so the
        // package holds 11 uses worth 10×20 + 1×100 = 300.
        exec("insert into Package_mx (Package_id, S_ID, Package_CS, Package_DJ, Package_ZQ) values "
             "('00001', '00001', 10, 20, 1), ('00001', '00002', 1, 100, 0)");
        exec("insert into Staff_LB (Staff_LB) values ('顾问')");
        exec("insert into Staff (Staff_ID, Staff_Name, Staff_LB, Staff_zt) values ('00001', '小王', '顾问', 0)");
        exec("insert into Deduct_Program (zt, T_ID, Staff_LB, Deduct_Type, Deduct_Proportion, Deduct_bz) values "
             "(3, '00001', '顾问', 1, 10, '卡提成10%'), (4, '00001', '顾问', 1, 5, '套餐提成5%')");
        dm().SystemParams.Package_JF = Money::fromInt(10);
        // Starts each test without a scripted payment window; a test that needs one calls payWith.
        setPaymentOpener({});
    }
    void TearDown() override
    {
        // The opener captures this fixture, so it is dropped before the fixture goes away.
        setPaymentOpener({});
        WindowTest::TearDown();
    }
    // A payment window that answers as given and records the due it was asked for.
    void payWith(std::function<Settlement(Money)> answer)
    {
        setPaymentOpener([this, answer](const PaymentRequest &r, QWidget *) -> std::optional<Settlement> {
            dues << r.due;
            // An empty answer stands for the operator cancelling the payment window. The due is
            // recorded either way, so a test can tell whether the window was asked at all.
            if (!answer)
                return std::nullopt;
            return answer(r.due);
        });
    }
    Money money(const QString &sql, const QVariantList &p = {}) { return Money::fromVariant(scalar(sql, p)); }
    int count(const QString &sql, const QVariantList &p = {}) { return scalar(sql, p).toInt(); }
    // The entry of a new member with the gold card and the maintenance package.
    editor::Entry goldWithPackage()
    {
        editor::setWorkLines(1, "00001");
        // Card price 500 plus package price 300 make the 800 due that the store tests pay.
        editor::Entry e;
        e.id = "0000100";
        e.name = "张三";
        e.tel = "13800000000";
        e.cardType = "金卡";
        e.cardTypeId = "00001";
        e.adviser = "小王";
        e.cardAmount = Money::fromInt(600);
        e.cardPrice = Money::fromInt(500);
        e.packageIndex = 1;
        e.packageId = "00001";
        e.packageText = "保养套餐";
        e.packagePrice = Money::fromInt(300);
        e.openingPoints = 5;
        return e;
    }
    // Each due the payment window was opened with, in order; empty means the save never asked for
    // payment.
    QVector<Money> dues;
};

// The editor as the operator sees it.
struct Editor {
    TF_Member_Basic_Add w;
    QLineEdit *edit(const char *name) { return WindowTest::child<QLineEdit>(&w, name); }
    widgets::MoneyEdit *amount(const char *name) { return WindowTest::child<widgets::MoneyEdit>(&w, name); }
    QComboBox *combo(const char *name) { return WindowTest::child<QComboBox>(&w, name); }
    // The car grid: the save test reads column 0 back as the plate, column 3 as ShelfNO and column
    // 6 as InsuranceDate.
    QTableWidget *cars() { return WindowTest::child<QTableWidget>(&w, "AdvStringGrid1"); }
    void type(const char *name, const char *text)
    {
        QLineEdit *e = edit(name);
        // Cleared first so the text replaces, rather than extends, what the field holds.
        e->clear();
        const QString t = QString::fromUtf8(text);
        // Typed where the keys exist; other scripts arrive as an input method's text.
        if (std::all_of(t.begin(), t.end(), [](QChar c) { return c.unicode() < 128; }))
            QTest::keyClicks(e, t);
        else
            e->setText(t);
    }
    void car(int row, int column, const QString &text) { cars()->setItem(row, column, new QTableWidgetItem(text)); }
    // Clicks Button1, the save; if a payment is due, the scripted opener runs within this click.
    void save() { QTest::mouseClick(WindowTest::child<QPushButton>(&w, "Button1"), Qt::LeftButton); }
};
} // namespace

TEST_F(MemberEditorTest, AutoIdTakesTheLargestNumericCardNumberPlusOne)
{
    // Numbers are padded to seven digits and may grow past them (9999999 gives 10000000).
    // Non-numeric numbers such as VIP01 are ignored, and an eleven-digit number outranks the
    // seven-digit ones, giving 13800138001.
    const struct {
        QStringList held;
        const char *next;
    } cases[] = {
        {{}, "0000001"},
        {{"0000099"}, "0000100"},
        {{"9999999"}, "10000000"},
        {{"VIP01", "0000007"}, "0000008"},
        {{"VIP01"}, "0000001"},
        {{"13800138000", "0000005"}, "13800138001"},
    };
    for (const auto &c : cases) {
        // Each case starts from an empty Member table so only its held numbers count.
        exec("delete from Member");
        for (const QString &id : c.held)
            exec("insert into Member (Member_ID) values (:v0)", {id});
        EXPECT_EQ(editor::AutoID(), c.next) << c.next;
    }
}

TEST_F(MemberEditorTest, BirthdaysAreMonthAndDayOfARealDateAndFebruaryTheTwentyNinthIsOne)
{
    const struct {
        const char *month, *day;
        std::optional<QString> text;
    } cases[] = {
        {"0", "0", QString()}, {"", "", QString()},     {"2", "29", "02-29"}, {"12", "5", "12-05"},
        {"2", "30", std::nullopt}, {"13", "1", std::nullopt}, {"0", "5", std::nullopt}, {"4", "31", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(editor::birthdayText(c.month, c.day), c.text) << c.month << "-" << c.day;
}

TEST_F(MemberEditorTest, CardAndPackagePaidInCashWriteLedgerPaymentsBalancePackagesPointsAndCommission)
{
    const editor::Entry e = goldWithPackage();
    qint64 awarded = 0;
    // The 800 due is paid in full in cash. insertMember returns the points it awarded, here 30,
    // and with the 5 opening points that gives the 35 stored on the member and on the ledger row.
    const auto o = saveInTransaction([&](data::Tx &tx) { awarded = editor::insertMember(tx, e, paid(Money::fromInt(800), Money::fromInt(800))); });
    ASSERT_TRUE(o.saved()) << o.text.toStdString();
    EXPECT_EQ(awarded, 30);
    // The balance is the card's Card_Money of 600, not its price of 500.
    EXPECT_EQ(money("select Member_Money from Member where Member_ID = '0000100'"), Money::fromInt(600));
    EXPECT_EQ(count("select Member_Integral from Member where Member_ID = '0000100'"), 35);
    EXPECT_EQ(count("select count(*) from Member_Account where Member_ID = '0000100'"), 1);
    EXPECT_EQ(money("select SS from Member_Account where Member_ID = '0000100'"), Money::fromInt(800));
    EXPECT_EQ(count("select Consumption_Integral from Member_Account where Member_ID = '0000100'"), 35);
    // Payments are split by kind: Fk_zt 0 carries the card's 500 and Fk_zt 1 the package's 300.
    EXPECT_EQ(money("select SS from Member_Account_FKJL where Member_ID = '0000100' and Fk_zt = 0"), Money::fromInt(500));
    EXPECT_EQ(money("select SS from Member_Account_FKJL where Member_ID = '0000100' and Fk_zt = 1"), Money::fromInt(300));
    EXPECT_EQ(count("select count(*) from Member_Package where Member_ID = '0000100'"), 2);
    // 10 + 1 uses, one row per package line.
    EXPECT_EQ(count("select sum(Package_SYCS) from Member_Package where Member_ID = '0000100'"), 11);
    EXPECT_EQ(count("select count(*) from Member_Integral where Member_ID = '0000100'"), 2);
    // Commission is the rule's proportion of the price: 10% of 500 = 50 for the card and 5% of 300
    // = 15 for the package.
    EXPECT_EQ(money("select tcje from StaffTC where T_ID = '00001' and T_Name = '金卡'"), Money::fromInt(50));
    EXPECT_EQ(money("select tcje from StaffTC where T_Name = '保养套餐'"), Money::fromInt(15));
    // The note is the rule's Deduct_bz followed by the card name in brackets.
    EXPECT_EQ(scalar("select tcbz from StaffTC where T_Name = '金卡'").toString(), "卡提成10%[金卡]");
    // Fully paid, so no commission is left pending.
    EXPECT_EQ(count("select count(*) from StaffTC_QK"), 0);
    const QString nr = scalar("select NR from Member_Account where Member_ID = '0000100'").toString();
    // Parts of the ledger text are separated by \r; the 200.00 is the first package line's 10 uses
    // × 20.
    EXPECT_TRUE(nr.startsWith("会员卡交费：金卡;卡内余额：600.00元;\r套餐类型：保养套餐;套餐售价：300.00\r")) << nr.toStdString();
    EXPECT_TRUE(nr.contains("可用次数：10;合计金额：200.00元\r")) << nr.toStdString();
}

TEST_F(MemberEditorTest, APartialPaymentLeavesThePendingCommissionOnThisSavesLedgerRow)
{
    dm().SystemParams.ygtc = 1;
    exec("insert into Member (Member_ID) values ('0000001')");
    exec("insert into Member_Account (Member_ID) values ('0000001'), ('0000001')"); // rows of others
    const editor::Entry e = goldWithPackage();
    // 600 of the 800 due is received, leaving 200 in arrears.
    const auto o = saveInTransaction([&](data::Tx &tx) { editor::insertMember(tx, e, paid(Money::fromInt(800), Money::fromInt(600))); });
    ASSERT_TRUE(o.saved()) << o.text.toStdString();
    const int account = count("select id from Member_Account where Member_ID = '0000100'");
    // The test expects the 600 received to cover the card's 500 first, leaving only 100 for the
    // package.
    EXPECT_EQ(money("select dj from StaffTC where T_Name = '金卡'"), Money::fromInt(500));
    EXPECT_EQ(money("select dj from StaffTC where T_Name = '保养套餐'"), Money::fromInt(100));
    EXPECT_EQ(count("select count(*) from StaffTC_QK"), 1);
    // The pending commission row must point to the ledger row of this save, not to either of the
    // two rows inserted beforehand.
    EXPECT_EQ(count("select Account_ID from StaffTC_QK where qk_zt = 1"), account);
    // The pending amount equals the arrears, 800 − 600 = 200.
    EXPECT_EQ(money("select qk_je from StaffTC_QK where qk_zt = 1"), Money::fromInt(200));
    // The member's own totals show the same 200 as owed.
    EXPECT_EQ(money("select Member_YS - Member_SS - Member_YH from Member where Member_ID = '0000100'"),
              Money::fromInt(200));
}

TEST_F(MemberEditorTest, AFailureAtTheIntroducersRewardTakesBackTheWholeSaveAndKeepsTheEntries)
{
    exec("insert into Member (Member_ID, Member_Name, Member_zt) values ('0000001', '老会员', 0)");
    // The trigger refuses any Member_Account row for the introducer 0000001, so the save fails
    // when it writes the introducer's reward.
    exec("create function kv_no_reward() returns trigger language plpgsql as $$ begin "
         "if new.Member_ID = '0000001' then raise exception 'reward refused'; end if; return new; end $$");
    exec("create trigger kv_no_reward before insert on Member_Account for each row execute function kv_no_reward()");
    payWith([](Money due) { return paid(due, due); });
    // Row counts of every table a save touches; comparing them after the failure shows the whole
    // save was taken back.
    const auto before = [this] {
        QStringList out;
        for (const char *t : {"Member", "Member_Account", "Member_Account_FKJL", "Member_Package", "Member_Integral",
                              "StaffTC", "StaffTC_QK", "M_CarBasic"})
            out << scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(t))).toString();
        return out;
    };
    const QStringList counts = before();
    Editor ed;
    // prepare must succeed before the window is used.
    ASSERT_TRUE(ed.w.prepare());
    ed.combo("AdvComboBox3")->setCurrentText("金卡");
    ed.combo("AdvComboBox4")->setCurrentText("小王");
    ed.combo("AdvComboBox5")->setCurrentText("保养套餐");
    ed.type("AdvEdit2", "新会员");
    ed.car(0, 0, "京A88888");
    ed.type("AdvEdit14", "老会员");
    // Typing a name in AdvEdit14 opens the introducer picker, Panel7.
    ASSERT_FALSE(WindowTest::child<QWidget>(&ed.w, "Panel7")->isHidden());
    QTest::keyClick(ed.edit("AdvEdit14"), Qt::Key_Return); // the one candidate
    EXPECT_EQ(ed.edit("AdvEdit14")->text(), "老会员");
    // The 20 typed here is what the introducer's balance ends at after the successful save below.
    ed.type("AdvEdit16", "20");
    // Strict mode is off so that the failure box is recorded in seam::shown() instead of failing
    // the test; it is put back right after.
    seam::setStrict({});
    ed.save();
    ASSERT_FALSE(seam::shown().isEmpty());
    EXPECT_EQ(seam::shown().last().caption, "保存失败");
    EXPECT_TRUE(seam::shown().last().text.contains("reward refused"));
    seam::setStrict([](const QString &complaint) { ADD_FAILURE() << complaint.toStdString(); });
    EXPECT_EQ(before(), counts);
    // The entries survive the failure so the operator can save again without retyping.
    EXPECT_EQ(ed.edit("AdvEdit2")->text(), "新会员");
    EXPECT_EQ(ed.cars()->item(0, 0)->text(), "京A88888");
    // The window stays open after the failed save.
    EXPECT_NE(ed.w.result(), QDialog::Accepted);
    // Without the trigger the same entries save, the reward going to the introducer.
    exec("drop trigger kv_no_reward on Member_Account");
    // Saved again with the same entries and the same scripted payment, which pays each due in
    // full.
    ed.save();
    EXPECT_EQ(ed.w.result(), QDialog::Accepted);
    EXPECT_EQ(money("select Member_Money from Member where Member_ID = '0000001'"), Money::fromInt(20));
    EXPECT_EQ(scalar("select jsr_id from Member where Member_Name = '新会员'").toString(), "0000001");
}

TEST_F(MemberEditorTest, BothPricesZeroOpenNoPaymentWindowAndStillCreditTheCard)
{
    payWith({}); // would cancel: the save must not ask
    Editor ed;
    ASSERT_TRUE(ed.w.prepare());
    ed.combo("AdvComboBox3")->setCurrentText("免费卡");
    // AdvEdit9 shows 0 for the free card.
    EXPECT_EQ(ed.amount("AdvEdit9")->value(), Money());
    ed.type("AdvEdit2", "李四");
    ed.save();
    // No due reached the opener.
    EXPECT_TRUE(dues.isEmpty());
    EXPECT_EQ(ed.w.result(), QDialog::Accepted);
    const QString id = ed.w.savedId();
    // The card still credits its Card_Money of 50 even though nothing was paid.
    EXPECT_EQ(money("select Member_Money from Member where Member_ID = :v0", {id}), Money::fromInt(50));
    // Every money column of the ledger row is 0, and no points are awarded.
    EXPECT_EQ(money("select YS + SS + Card_Money + Package_Money from Member_Account where Member_ID = :v0", {id}), Money());
    EXPECT_EQ(count("select count(*) from Member_Integral where Member_ID = :v0", {id}), 0);
    EXPECT_EQ(count("select Consumption_Integral from Member_Account where Member_ID = :v0", {id}), 0);
}

TEST_F(MemberEditorTest, TheOperatorAddsAMemberWithTwoCarsAndAPackagePaidInThePaymentWindow)
{
    dm().SystemParams.mrhm = "京";
    // Of each due, 300 is paid in cash and the rest by credit card, so of 800 the other 500 lands
    // in XYK.
    payWith([](Money due) { return paid(due, Money::fromInt(300), due - Money::fromInt(300)); });
    Editor ed;
    ASSERT_TRUE(ed.w.prepare());
    // On a table with no members, 0000001 is proposed as the card number.
    EXPECT_EQ(ed.edit("AdvEdit1")->text(), "0000001");
    ed.combo("AdvComboBox3")->setCurrentText("金卡");
    // The label shows the card's Services_DZL of 0.8.
    EXPECT_EQ(WindowTest::child<QLabel>(&ed.w, "Label2")->text(), "0.8折");
    EXPECT_EQ(ed.amount("AdvEdit8")->value(), Money::fromInt(600));
    ed.combo("AdvComboBox5")->setCurrentText("保养套餐");
    EXPECT_EQ(ed.amount("AdvEdit12")->value(), Money::fromInt(300));
    // The package total is the sum of its lines, 10×20 + 1×100 = 300.
    EXPECT_EQ(WindowTest::child<QLabel>(&ed.w, "Label8")->text(), "套餐总值300.00元");
    ed.type("AdvEdit2", "王五");
    ed.type("AdvEdit3", "2");
    ed.type("AdvEdit4", "29");
    ed.type("AdvEdit5", "13900000000");
    // The password and its repetition; they are read back below as a hash, not as typed.
    ed.type("AdvEdit6", "1234");
    ed.type("AdvEdit7", "1234");
    ed.car(0, 0, "京B12345");
    ed.car(0, 3, "LSV000111");
    ed.car(0, 6, "2027-05-01");
    ed.car(1, 0, "京"); // the prefix alone is no car
    // Row 2 is still read even though row 1 holds no car.
    ed.car(2, 0, "沪C777");
    ed.save();
    // One payment covers card 500 plus package 300.
    EXPECT_EQ(dues, QVector<Money>{Money::fromInt(800)});
    ASSERT_EQ(ed.w.result(), QDialog::Accepted);
    const QString id = "0000001";
    // Member_Skin lists each plate followed by ';' and skips the prefix-only row.
    EXPECT_EQ(scalar("select Member_Skin from Member where Member_ID = :v0", {id}).toString(), "京B12345;沪C777;");
    EXPECT_EQ(scalar("select Member_Birthday from Member where Member_ID = :v0", {id}).toString(), "02-29");
    EXPECT_EQ(count("select count(*) from M_CarBasic where M_ID = :v0", {id}), 2);
    EXPECT_EQ(scalar("select InsuranceDate from M_CarBasic where M_CarNO = '京B12345'").toString(), "2027-05-01");
    EXPECT_EQ(scalar("select ShelfNO from M_CarBasic where M_CarNO = '京B12345'").toString(), "LSV000111");
    const QString pass = scalar("select Member_Pass from Member where Member_ID = :v0", {id}).toString();
    EXPECT_TRUE(password::isHash(pass));
    EXPECT_TRUE(password::verify("1234", pass));
    EXPECT_EQ(money("select XYK from Member_Account where Member_ID = :v0", {id}), Money::fromInt(500));
    EXPECT_EQ(count("select count(*) from Member_Package where Member_ID = :v0", {id}), 2);
}

TEST_F(MemberEditorTest, ChecksRefuseInTheirOrderAndCancellingThePaymentWritesNothing)
{
    exec("insert into Member (Member_ID) values ('0000005')");
    payWith({});
    Editor ed;
    ASSERT_TRUE(ed.w.prepare());
    // The cases run in order on one window. Each sets the entry that cleared the previous refusal
    // and adds the next fault, so each message also proves that the checks before it passed.
    const struct {
        std::function<void(Editor &)> setUp;
        const char *message;
        const char *focus;
    } cases[] = {
        {[](Editor &e) { e.edit("AdvEdit1")->clear(); }, "会员卡号不能为空！", "AdvEdit1"},
        {[](Editor &e) { e.type("AdvEdit1", "0000006"); }, "车主姓名不能为空！", "AdvEdit2"},
        {[](Editor &e) {
             e.type("AdvEdit2", "赵六");
             e.type("AdvEdit6", "1");
         },
         "两次输入的消费密码不一致，请重新输入！", "AdvEdit6"},
        {[](Editor &e) {
             // ' 1 ' is expected to pass as matching '1', so surrounding spaces in the
             // confirmation are ignored.
             e.type("AdvEdit7", " 1 ");
             e.type("AdvEdit3", "2");
             e.type("AdvEdit4", "30");
         },
         "请输入正确的会员生日！", "AdvEdit3"},
        {[](Editor &e) { e.type("AdvEdit4", "28"); }, "请选择会员卡类型！", "AdvComboBox3"},
        {[](Editor &e) {
             e.combo("AdvComboBox3")->setCurrentText("金卡");
             // The number of the member inserted above is caught by the last check.
             e.type("AdvEdit1", "0000005");
         },
         "会员卡号已经存在，请重新输入！", "AdvEdit1"},
    };
    // The window is shown and active so the focus widget can be read after each refusal.
    ed.w.show();
    ed.w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ed.w));
    for (const auto &c : cases) {
        c.setUp(ed);
        seam::expectMessage(QString::fromUtf8(c.message));
        ed.save();
        // Every expected message was consumed.
        EXPECT_EQ(seam::pending(), 0) << c.message;
        EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), c.focus) << c.message;
    }
    ed.type("AdvEdit1", "0000006");
    ed.save(); // the payment window is left
    EXPECT_EQ(dues.size(), 1);
    // Only the member inserted above remains; the cancelled payment wrote no member and no ledger
    // row.
    EXPECT_EQ(count("select count(*) from Member"), 1);
    EXPECT_EQ(count("select count(*) from Member_Account"), 0);
}

TEST_F(MemberEditorTest, AnEditKeepsPointsEarnedMeanwhileHashesAPlainPasswordAndKeepsAnExpiredCardExpired)
{
    // An end date three days past makes the card expired.
    const QString past = fmt::date(QDate::currentDate().addDays(-3));
    exec("insert into Member (Member_ID, Member_Name, Member_Integral, Member_Pass, Member_EndDate, Member_zt, "
         "Member_Money, Member_Birthday, Member_Birthday_zt) values ('0000009', '钱七', 100, '8888', :v0, 2, 45, "
         "'03-08', 1)",
         {past});
    exec("insert into M_CarBasic (M_ID, M_CarNO) values ('0000009', '京A1')");
    Editor ed;
    // setModify before prepare loads member 0000009 into the window.
    ed.w.setModify("0000009");
    ASSERT_TRUE(ed.w.prepare());
    EXPECT_EQ(ed.w.windowTitle(), "修改会员");
    EXPECT_FALSE(ed.edit("AdvEdit1")->isEnabled());
    // The stored password is not shown.
    EXPECT_TRUE(ed.edit("AdvEdit6")->text().isEmpty());
    EXPECT_EQ(ed.edit("AdvEdit3")->text(), "03");
    EXPECT_EQ(ed.combo("AdvComboBox2")->currentIndex(), 1);
    EXPECT_TRUE(WindowTest::child<QRadioButton>(&ed.w, "RadioButton3")->isChecked());
    EXPECT_EQ(ed.cars()->item(0, 0)->text(), "京A1");
    // Another desk adds points while the window is open.
    exec("update Member set Member_Integral = 130 where Member_ID = '0000009'");
    ed.type("AdvEdit5", "13500000000");
    ed.car(1, 0, "京A2");
    ed.save();
    ASSERT_EQ(ed.w.result(), QDialog::Accepted);
    // The save keeps the 130 written meanwhile, not the 100 the window loaded.
    EXPECT_EQ(count("select Member_Integral from Member where Member_ID = '0000009'"), 130);
    EXPECT_EQ(count("select Member_zt from Member where Member_ID = '0000009'"), 2);
    EXPECT_EQ(scalar("select Member_Tel from Member where Member_ID = '0000009'").toString(), "13500000000");
    EXPECT_EQ(scalar("select Member_Skin from Member where Member_ID = '0000009'").toString(), "京A1;京A2;");
    // The balance is untouched by an edit.
    EXPECT_EQ(money("select Member_Money from Member where Member_ID = '0000009'"), Money::fromInt(45));
    const QString pass = scalar("select Member_Pass from Member where Member_ID = '0000009'").toString();
    EXPECT_TRUE(password::isHash(pass));
    // The plain '8888' stored before is now saved as a hash of it.
    EXPECT_TRUE(password::verify("8888", pass));

    // "可用" with the end date passed saves as expired; the clearing box removes the password.
    exec("update Member set Member_zt = 0 where Member_ID = '0000009'");
    Editor again;
    again.w.setModify("0000009");
    ASSERT_TRUE(again.w.prepare());
    WindowTest::child<QCheckBox>(&again.w, "CheckBox3")->setChecked(true);
    again.save();
    // Although set to 0 before the window opened, the status is saved as 2 because the end date
    // has passed.
    EXPECT_EQ(count("select Member_zt from Member where Member_ID = '0000009'"), 2);
    EXPECT_EQ(scalar("select Member_Pass from Member where Member_ID = '0000009'").toString(), "");
}

TEST_F(MemberEditorTest, TheRowsReturnToTheirPlacesWhenTheIntroducerPickerCloses)
{
    exec("insert into Member (Member_ID, Member_Name, Member_zt) values ('0000001', '老会员', 0), "
         "('0000002', '老客户', 0)");
    Editor ed;
    ASSERT_TRUE(ed.w.prepare());
    ed.w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ed.w));
    // These rows' positions relative to the window must match before and after the picker is
    // opened and closed.
    const char *rows[] = {"AdvEdit1", "AdvEdit2", "AdvEdit5", "AdvEdit13", "AdvEdit14", "AdvEdit15", "Button1"};
    auto places = [&ed, &rows] {
        // Pending layout events are processed before the geometry is read.
        QApplication::processEvents();
        QStringList out;
        for (const char *name : rows) {
            const auto *w = WindowTest::child<QWidget>(&ed.w, name);
            const QRect r(w->mapTo(&ed.w, QPoint(0, 0)), w->size());
            out << QStringLiteral("%1 %2,%3 %4x%5").arg(name).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        }
        return out;
    };
    const QStringList before = places();
    auto *panel = WindowTest::child<QWidget>(&ed.w, "Panel7");
    // Closed by "取消", by "选中" and by picking the one candidate typed.
    const std::function<void()> closes[] = {
        [&ed] { QTest::mouseClick(WindowTest::child<QPushButton>(&ed.w, "BitBtn2"), Qt::LeftButton); },
        [&ed] { QTest::mouseClick(WindowTest::child<QPushButton>(&ed.w, "BitBtn1"), Qt::LeftButton); },
        [&ed] {
            ed.type("AdvEdit14", "老会员");
            QTest::keyClick(ed.edit("AdvEdit14"), Qt::Key_Return);
        },
    };
    for (const auto &close : closes) {
        // SpeedButton13 opens the introducer picker.
        QTest::mouseClick(WindowTest::child<QToolButton>(&ed.w, "SpeedButton13"), Qt::LeftButton);
        ASSERT_FALSE(panel->isHidden());
        // Lets the picker's layout settle before it is closed.
        QApplication::processEvents();
        close();
        ASSERT_TRUE(panel->isHidden());
        EXPECT_EQ(places(), before);
    }
}
