/*
 * Covers the commission scheme feature at every level. It checks the value table that turns a type
 * and typed text into proportion, amount and description, and the list window that pairs items
 * with one row per staff category. It drives the scheme dialog in its uniform, every-item and
 * per-category modes, the category dialog's guard on other operators' work rows, and the lock that
 * keeps two desks from saving the same item at once. Window tests run the dialog through setScheme
 * with a callback that acts while the modal is open. Each test then counts the stored rows in
 * Deduct_Program or T_Deduct_Program.
 */
#include "catalogue/CommissionStore.h"
#include "catalogue/TF_B_Deduct_Program.h"
#include "catalogue/TF_tcsz.h"
#include "data/CheckLock.h"
#include "data/DbError.h"
#include "data/SavePattern.h"
#include "data/TMyADOQuery.h"
#include "util/Dialogs.h"
#include "SchemeFixture.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTest>

using namespace kv;
using namespace kv::catalogue;
using namespace kv::data;
namespace seam = kv::ui::seam;

namespace {
// Adds nothing to SchemeTest; it only gives these tests their own suite name.
class CommissionTest : public SchemeTest {
protected:
};
} // namespace

TEST(CommissionValuesTable, TypesGiveTheirAmountsAndDescriptionsAsTyped)
{
    // One case per line: the type index, the text as typed, and the expected proportion, amount
    // and description when the price is 300.
    const struct {
        int type;
        const char *typed;
        const char *proportion, *money, *bz;
    } cases[] = {
        {0, "7", "0", "0", "不提成"},
        {1, "5", "5", "15", "按比例提成，提成比例5%"},
        {1, "", "0", "0", "按比例提成，提成比例0%"},
        {1, "2.5", "2.5", "7.5", "按比例提成，提成比例2.5%"},
        {1, "-1", "-1", "-3", "按比例提成，提成比例-1%"}, // no range on the value
        {2, "12.50", "0", "12.5", "按固定金额提成，提成金额12.50元"},
        {2, " ", "0", "0", "按固定金额提成，提成金额0元"},
    };
    // Worked numbers: type 1 with "5" gives 5% of 300 = 15; type 2 with "12.50" gives money 12.5
    // and proportion 0; empty or blank text reads as 0; type 0 ignores the text.
    for (const auto &c : cases) {
        const CommissionValues v = commission::values(c.type, c.typed, Money::fromInt(300));
        EXPECT_EQ(int(v.type), c.type) << c.typed;
        EXPECT_EQ(v.proportion.toString(), c.proportion) << c.typed;
        EXPECT_EQ(v.money.toString(), c.money) << c.typed;
        // The description keeps the value as typed, so "12.50" stays "12.50" here while the money
        // prints as 12.5; blank text is shown as 0.
        EXPECT_EQ(v.bz, QString::fromUtf8(c.bz));
    }
    // A percentage of a price is exact to four decimals, rounded half away from zero.
    EXPECT_EQ(commission::percentOf(Money::fromText("3.333"), Money::fromText("0.15")).toString(), "0.005");
    // 1.5 × 0.01 / 100 = 0.00015, exactly half a unit, so it rounds up to 0.0002; the negative
    // case rounds down to -0.0002.
    EXPECT_EQ(commission::percentOf(Money::fromText("1.5"), Money::fromText("0.01")).toString(), "0.0002");
    EXPECT_EQ(commission::percentOf(Money::fromText("-1.5"), Money::fromText("0.01")).toString(), "-0.0002");
}

TEST_F(CommissionTest, AnItemWithoutSchemeShowsNoCommissionAndTheListGoesByKind)
{
    // The service with S_zt 1 must not appear in the list, and neither must anything else beyond
    // the six rows checked below.
    exec("insert into Package (Package_ID, Package_Name, Package_Price) values ('00001', '洗车套餐', 500)");
    exec("insert into Services (S_ID, S_Name, S_zt) values ('00009', '停用', 1)");
    TF_B_Deduct_Program win;
    auto *items = w<widgets::DataGrid>(&win, "DBGridEh1");
    // Rows come ordered by kind: services, then products, cards and packages.
    EXPECT_EQ(column(*items, "lb"), QStringList({"服务项目", "服务项目", "产品", "会员卡", "会员卡", "套餐"}));
    EXPECT_EQ(column(*items, "id"), QStringList({"00001", "00002", "00001", "00001", "00002", "00001"}));
    // The search looks in code, name and name code.
    auto *search = w<QLineEdit>(&win, "Edit1");
    QTest::keyClicks(search, "dl");
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_EQ(column(*items, "name"), QStringList{"打蜡"});
    search->clear();
    // Index 4 of the kind filter leaves only the package row.
    w<QComboBox>(&win, "ComboBox1")->setCurrentIndex(4);
    EXPECT_EQ(column(*items, "name"), QStringList{"洗车套餐"});

    // The lower grid has one row per staff category for the current item; with no scheme stored,
    // each row reads as no commission with zero amounts.
    auto *rows = w<widgets::DataGrid>(&win, "DBGridEh2");
    EXPECT_EQ(column(*rows, "Staff_LB"), QStringList({"洗车工", "美容师"}));
    EXPECT_EQ(column(*rows, "tclx"), QStringList({"不提成", "不提成"}));
    EXPECT_EQ(column(*rows, "tcbl"), QStringList({"0", "0"}));
    // shown gives the displayed text with two decimals, where column gives the stored value.
    EXPECT_EQ(shown(*rows, "tcje"), QStringList({"0.00", "0.00"}));
    EXPECT_EQ(column(*rows, "bz"), QStringList({"不提成", "不提成"}));
}

TEST_F(CommissionTest, AUniformPercentOnACardTypeStoresItsAmountForEveryCategory)
{
    TF_B_Deduct_Program win;
    // Scope 3 is the card page. The dialog shows the item's price, 300.00, and opens with the
    // uniform radio button set.
    setScheme(win, 3, "00001", [](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), "提成方案设置");
        EXPECT_EQ(w<QGroupBox>(d, "GroupBox1")->title(), "会员卡信息");
        EXPECT_EQ(w<QCheckBox>(d, "CheckBox1")->text(), "所有会员卡都按照该方案提成");
        EXPECT_EQ(w<QGroupBox>(d, "GroupBox2")->title(), "提成设置(该提成是员工销售该会员卡的提成)");
        EXPECT_EQ(w<QLineEdit>(d, "Edit3")->text(), "300.00");
        EXPECT_TRUE(w<QRadioButton>(d, "RadioButton1")->isChecked());
        uniform(d, 1, "5");
        QTest::keyClick(d, Qt::Key_F5);
    });
    // 5% of 300 = 15, written once for each of the two staff categories. Deduct_zt 0 marks the
    // uniform mode; the per-category test below stores 1.
    EXPECT_EQ(count("Deduct_Program", "zt = 3 and T_ID = '00001' and Deduct_zt = 0 and Deduct_Type = 1 and "
                                      "Deduct_Proportion = 5 and Deduct_Money = 15 and "
                                      "Deduct_bz = '按比例提成，提成比例5%'"),
              2);
    EXPECT_EQ(count("Deduct_Program"), 2);
    auto *rows = w<widgets::DataGrid>(&win, "DBGridEh2");
    EXPECT_EQ(column(*rows, "tclx"), QStringList({"按比例提成", "按比例提成"}));
    EXPECT_EQ(shown(*rows, "tcje"), QStringList({"15.00", "15.00"}));

    // Opening it again shows the saved scheme on the uniform page.
    setScheme(win, 3, "00001", [](QDialog *d) {
        // Combo index 1 is the proportional type, so the saved type and value come back.
        EXPECT_EQ(w<QComboBox>(d, "ComboBox1")->currentIndex(), 1);
        EXPECT_EQ(w<QLineEdit>(d, "Edit4")->text(), "5");
        d->reject();
    });
}

TEST_F(CommissionTest, TheEveryItemScopeUsesEachItemsOwnPrice)
{
    TF_B_Deduct_Program win;
    // Scope 1 is services. Checking CheckBox1 before Button1 applies the scheme to every service,
    // each at its own price.
    setScheme(win, 1, "00001", [](QDialog *d) {
        EXPECT_EQ(w<QCheckBox>(d, "CheckBox1")->text(), "所有服务项目都按照该方案提成");
        uniform(d, 1, "10");
        w<QCheckBox>(d, "CheckBox1")->setChecked(true);
        QTest::mouseClick(w<QPushButton>(d, "Button1"), Qt::LeftButton);
    });
    // 10% gives 3 and 8 here, amounts that follow from each service's own price; with two
    // categories per item that makes four rows.
    EXPECT_EQ(count("Deduct_Program", "zt = 1 and T_ID = '00001' and Deduct_Money = 3"), 2);
    EXPECT_EQ(count("Deduct_Program", "zt = 1 and T_ID = '00002' and Deduct_Money = 8"), 2);
    EXPECT_EQ(count("Deduct_Program"), 4);
    // A fixed amount for one item replaces only that item's rows.
    setScheme(win, 1, "00002", [](QDialog *d) {
        // A fresh dialog with CheckBox1 left unchecked writes only for item 00002.
        uniform(d, 2, "6");
        QTest::keyClick(w<QLineEdit>(d, "Edit4"), Qt::Key_Return); // Enter in the value saves
    });
    // A fixed amount is stored as it is, whatever the item's price.
    EXPECT_EQ(count("Deduct_Program", "zt = 1 and T_ID = '00002' and Deduct_Type = 2 and Deduct_Money = 6 and "
                                      "Deduct_bz = '按固定金额提成，提成金额6元'"),
              2);
    EXPECT_EQ(count("Deduct_Program", "zt = 1 and T_ID = '00001' and Deduct_Money = 3"), 2);
}

TEST_F(CommissionTest, APerCategorySchemeKeepsEachCategorysType)
{
    // Stray work rows: one of admin's and one of bob's.
    exec("insert into T_Deduct_Program (Staff_LB, U_Name) values ('旧的', 'admin'), ('别人的', 'bob')");
    TF_B_Deduct_Program win;
    setScheme(win, 2, "00001", [this](QDialog *d) {
        // The operator's work rows are replaced by one per category; another operator's stay.
        EXPECT_EQ(count("T_Deduct_Program", "U_Name = 'admin'"), 2);
        EXPECT_EQ(count("T_Deduct_Program", "U_Name = 'bob'"), 1);
        w<QRadioButton>(d, "RadioButton2")->setChecked(true);
        auto *work = w<widgets::DataGrid>(d, "DBGridEh1");
        EXPECT_EQ(column(*work, "Staff_LB"), QStringList({"洗车工", "美容师"}));
        ASSERT_TRUE(work->locate("Staff_LB", "美容师"));
        // The handler must be queued before Button3 opens the category dialog for the located row.
        seam::modal([](QDialog *t) {
            EXPECT_EQ(t->windowTitle(), "提成设置");
            EXPECT_FALSE(w<QLineEdit>(t, "Edit1")->isEnabled()); // "不提成" takes no value
            w<QComboBox>(t, "ComboBox1")->setCurrentIndex(1);
            EXPECT_TRUE(w<QLineEdit>(t, "Edit1")->isEnabled());
            w<QLineEdit>(t, "Edit1")->setText("20");
            QTest::keyClick(t, Qt::Key_F5);
            return t->result();
        });
        QTest::mouseClick(w<QPushButton>(d, "Button3"), Qt::LeftButton);
        EXPECT_EQ(work->currentText("Staff_LB"), "美容师");
        EXPECT_EQ(work->currentText("Deduct_Type_bz"), "按比例提成(%)");
        EXPECT_EQ(work->currentText("Deduct_Money"), "2.0000"); // 20 % of 10.00
        QTest::keyClick(d, Qt::Key_F5);
    });
    // Only 美容师 was edited; 洗车工 is saved with type 0 and zeros, still under the per-category flag
    // Deduct_Zt 1.
    EXPECT_EQ(count("Deduct_Program", "zt = 2 and T_ID = '00001' and Staff_LB = '美容师' and Deduct_zt = 1 and "
                                      "Deduct_Type = 1 and Deduct_Proportion = 20 and Deduct_Money = 2"),
              1);
    EXPECT_EQ(count("Deduct_Program", "zt = 2 and T_ID = '00001' and Staff_LB = '洗车工' and Deduct_zt = 1 and "
                                      "Deduct_Type = 0 and Deduct_Proportion = 0 and Deduct_Money = 0"),
              1);
    auto *rows = w<widgets::DataGrid>(&win, "DBGridEh2");
    EXPECT_EQ(column(*rows, "tclx"), QStringList({"不提成", "按比例提成"}));
    EXPECT_EQ(column(*rows, "bz"), QStringList({"不提成", "按比例提成，提成比例20%"}));
    // Opening it again goes to the per-category page.
    setScheme(win, 2, "00001", [](QDialog *d) {
        EXPECT_TRUE(w<QRadioButton>(d, "RadioButton2")->isChecked());
        d->reject();
    });
}

TEST_F(CommissionTest, TheCategoryDialogNeverTouchesAnotherOperatorsRow)
{
    // Same category in both rows, but row 80 is bob's and row 81 is admin's; the dialog acts for
    // the logged-in operator.
    exec("insert into T_Deduct_Program (id, Staff_LB, U_Name) values (80, '洗车工', 'bob'), (81, '洗车工', 'admin')");
    for (int id : {80, 81}) {
        TF_tcsz dlg;
        // With a list price of 100 and combo index 2 (fixed amount), 9 is stored as the amount 9.
        dlg.ListPrice = Money::fromInt(100);
        CommissionWorkRow row;
        row.id = id;
        row.Staff_LB = "洗车工";
        dlg.setRow(row);
        w<QComboBox>(&dlg, "ComboBox1")->setCurrentIndex(2);
        w<QLineEdit>(&dlg, "Edit1")->setText("9");
        if (id == 80)
            seam::expectMessage("该员工类别的提成设置已经不存在，请重新设置！");
        dlg.save();
        EXPECT_EQ(dlg.result(), id == 80 ? int(QDialog::Rejected) : int(QDialog::Accepted));
    }
    // Bob's row keeps its defaults: type 0, amount 0.
    EXPECT_EQ(count("T_Deduct_Program", "id = 80 and Deduct_Type = 0 and Deduct_Money = 0"), 1);
    EXPECT_EQ(count("T_Deduct_Program", "id = 81 and Deduct_Type = 2 and Deduct_Money = 9 and "
                                        "Deduct_Type_bz = '按固定金额提成'"),
              1);
}

TEST_F(CommissionTest, TwoDesksSavingSchemesNeverLeaveBothSetsOfRows)
{
    // The other desk saves a scheme of the same item and has not committed yet.
    QSqlDatabase other = openSecond(QStringLiteral("desk2"));
    ASSERT_TRUE(other.transaction());
    // The other connection takes the scheme lock and writes a row inside its open transaction,
    // then holds both.
    lockCheck(CheckLock::CommissionScheme, other);
    QSqlQuery(other).exec("select * from p_Update_Deduct_Program(1, '00001', 0, 2, 0, 7, 'x', 0::smallint)");
    // Without a timeout this save would wait forever on the lock.
    exec("set lock_timeout = '300ms'");
    const CommissionValues v = commission::values(2, "5", Money::fromInt(30));
    // This desk waits for it rather than deleting only what it can see.
    const SaveOutcome waited = saveInTransaction([&](data::Tx &tx) { commission::saveUniform(tx, 1, "00001", v, false); });
    // The save fails on the lock timeout instead of deleting only the rows it can see and leaving
    // the other desk's rows as well.
    EXPECT_EQ(waited.status, SaveOutcome::Failed);
    ASSERT_TRUE(other.commit());
    // Once the other desk commits, this save replaces its rows: values(2, "5", 30) is a fixed 5
    // for each of the two categories.
    ASSERT_TRUE(saveInTransaction([&](data::Tx &tx) { commission::saveUniform(tx, 1, "00001", v, false); }).saved());
    // A lock timeout of 0 turns the timeout off again for later statements on this connection.
    exec("set lock_timeout = 0");
    EXPECT_EQ(count("Deduct_Program", "zt = 1 and T_ID = '00001'"), 2);
    EXPECT_EQ(count("Deduct_Program", "zt = 1 and T_ID = '00001' and Deduct_Money = 5"), 2);
}
