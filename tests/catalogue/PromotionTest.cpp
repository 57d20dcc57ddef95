/*
 * Tests the promotion scheme store and its browser and editor windows against the seeded shop of
 * SchemeTest. promotions::values turns a type and a typed value into a rate, a price and a
 * description; the editor saves these as rows in Promotions; memberPays reads back what the till
 * would charge. Most tests drive TF_B_Promotions through setScheme, whose script runs inside the
 * modal editor, and then count rows. Others cover the per-card-type dialog TF_yhsz, the query tab,
 * and a second connection holding the scheme lock while a save is attempted.
 */
#include "catalogue/PromotionStore.h"
#include "catalogue/TF_B_Promotions.h"
#include "catalogue/TF_yhsz.h"
#include "data/CheckLock.h"
#include "data/SavePattern.h"
#include "data/TMyADOQuery.h"
#include "util/Dialogs.h"
#include "SchemeFixture.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QMenu>

using namespace kv;
using namespace kv::catalogue;
using namespace kv::data;
namespace seam = kv::ui::seam;

namespace {
class PromotionTest : public SchemeTest {
protected:
    // What a member of the card type pays for the service today, as the sale line
    // editor takes the lookup: a rate other than 1 applies to the list price, else the
    // looked-up price stands.
    Money memberPays(const char *card, const char *service, Money list)
    {
        TMyADOQuery q;
        // The query is given the card type, the item code and today's date, so a scheme whose
        // validity excludes today is not applied.
        q.setSql("select * from p_Select_ServicesMoney(:v0, :v1, :v2, 1)");
        q.setParams({card, service, QDate::currentDate().toString("yyyy-MM-dd")});
        q.Open();
        const Money price = q.Fields(0).AsMoney();
        const Money rate = q.Fields(2).AsMoney();
        // Traced with the seed, where 金卡 has a services rate of 0.8 and the list price is 30: with
        // no scheme the rate is 0.8, so the member pays 0.8 × 30 = 24. A fixed-price scheme comes
        // back as rate 1, so its looked-up price stands.
        return rate != Money::fromInt(1) ? rate * list : price;
    }
};
} // namespace

TEST(PromotionValuesTable, TypesGiveTheirPricesAndDescriptionsAsTyped)
{
    // Each case gives a type, the text typed for its value, and the expected rate, price and
    // description for a list price of 80.
    const struct {
        int type;
        const char *typed;
        const char *dzl, *money, *bz;
    } cases[] = {
        {0, "0.5", "1", "80", "不优惠"},
        {1, "0.8", "0.8", "64", "按折扣率优惠，折扣率为0.8折"},
        {1, "0", "1", "80", "按折扣率优惠，折扣率为1折"}, // 0 becomes 1
        {1, "", "1", "80", "按折扣率优惠，折扣率为1折"},
        {1, "1", "1", "80", "按折扣率优惠，折扣率为1折"},
        {1, "0.333", "0.333", "26.64", "按折扣率优惠，折扣率为0.333折"},
        {2, "50", "1", "50", "按固定售价优惠，优惠售价为50元"},
        {2, "", "1", "0", "按固定售价优惠，优惠售价为0元"},
    };
    for (const auto &c : cases) {
        const PromotionValues v = promotions::values(c.type, c.typed, Money::fromInt(80));
        EXPECT_EQ(int(v.type), c.type) << c.typed;
        EXPECT_EQ(v.dzl.toString(), c.dzl) << c.typed;
        EXPECT_EQ(v.money.toString(), c.money) << c.typed;
        EXPECT_EQ(v.bz, QString::fromUtf8(c.bz));
    }
    // A rate above 1 is refused even when it is only 0.001 over. The SaveRefused carries the field
    // name passed as the fourth argument, so the form can put the focus back there.
    for (const char *above : {"1.2", "1.001"}) {
        try {
            promotions::values(1, above, Money::fromInt(80), "Edit4");
            ADD_FAILURE() << above << " accepted";
        } catch (const SaveRefused &r) {
            EXPECT_EQ(r.text(), "按折扣率优惠，折扣率不能大于1！");
            EXPECT_EQ(r.caption(), "系统信息");
            EXPECT_EQ(r.field(), "Edit4");
        }
    }
}

// Each case saves a scheme for service 00001 and then checks what a 金卡 member pays on a list price
// of 30.
TEST_F(PromotionTest, TillPricesFollowTheSavedScheme)
{
    const Money list = Money::fromInt(30);
    const struct {
        const char *scheme;
        std::function<void(QDialog *)> edit;
        Money pays;
    } cases[] = {
        {"none", nullptr, Money::fromText("24")},
        {"uniform 不优惠", [](QDialog *d) { uniform(d, 0, nullptr); }, list},
        {"per card type, untouched, this item only",
         [](QDialog *d) { w<QRadioButton>(d, "RadioButton2")->setChecked(true); }, Money::fromText("24")},
        {"rate 0.9", [](QDialog *d) { uniform(d, 1, "0.9"); }, Money::fromText("27")},
        {"fixed 50", [](QDialog *d) { uniform(d, 2, "50"); }, Money::fromInt(50)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scheme);
        // Emptying the table makes each case start with no scheme, so no earlier case's rows can
        // decide the price.
        exec("delete from Promotions");
        if (c.edit) {
            TF_B_Promotions win;
            setScheme(win, 1, "00001", [&](QDialog *d) {
                c.edit(d);
                // F5 saves, and a successful save accepts the dialog.
                QTest::keyClick(d, Qt::Key_F5);
                EXPECT_EQ(d->result(), int(QDialog::Accepted));
            });
        }
        EXPECT_EQ(memberPays("金卡", "00001", list).toString(2), c.pays.toString(2));
    }
}

// With no scheme saved, the browser lists the two services and the product. Each card type is
// shown as not discounted, at rate 1 with a zero price.
TEST_F(PromotionTest, AnItemWithoutSchemeShowsNoPromotionForEveryCardType)
{
    TF_B_Promotions win;
    auto *items = w<widgets::DataGrid>(&win, "DBGridEh1");
    EXPECT_EQ(column(*items, "lb"), QStringList({"服务项目", "服务项目", "产品"}));
    auto *rows = w<widgets::DataGrid>(&win, "DBGridEh2");
    EXPECT_EQ(column(*rows, "Card_Name"), QStringList({"金卡", "银卡"}));
    EXPECT_EQ(column(*rows, "yhlx"), QStringList({"不优惠", "不优惠"}));
    EXPECT_EQ(column(*rows, "dzl"), QStringList({"1", "1"}));
    // shown() reads the display text, so the zero price comes out formatted as "0.00", not as the
    // raw value.
    EXPECT_EQ(shown(*rows, "yhje"), QStringList({"0.00", "0.00"}));
    EXPECT_EQ(column(*rows, "bz"), QStringList({"不优惠", "不优惠"}));
}

TEST_F(PromotionTest, TheEditorOffersTheKindsScopesAndRefusesARateAboveOne)
{
    TF_B_Promotions win;
    setScheme(win, 1, "00001", [this](QDialog *d) {
        EXPECT_EQ(w<QGroupBox>(d, "GroupBox1")->title(), "服务项目");
        auto *scope = w<QComboBox>(d, "ComboBox2");
        ASSERT_EQ(scope->count(), 3);
        EXPECT_EQ(scope->itemText(0), "该方案只针对本项目");
        EXPECT_EQ(scope->itemText(1), "所有服务项目都按照该方案提成");
        EXPECT_EQ(scope->itemText(2), "所有“洗车”类都按照该方案提成");
        EXPECT_EQ(scope->currentIndex(), 0);
        // The type sets the value and its unit.
        w<QComboBox>(d, "ComboBox1")->setCurrentIndex(2);
        EXPECT_EQ(w<QLineEdit>(d, "Edit4")->text(), "30.00");
        EXPECT_EQ(w<QLabel>(d, "Label6")->text(), "元");
        w<QComboBox>(d, "ComboBox1")->setCurrentIndex(1);
        EXPECT_EQ(w<QLineEdit>(d, "Edit4")->text(), "1");
        EXPECT_EQ(w<QLabel>(d, "Label6")->text(), "折");
        // No minus sign in a rate or a price.
        auto *value = w<QLineEdit>(d, "Edit4");
        value->clear();
        // The value field's input rule drops the minus sign and keeps the digits.
        QTest::keyClicks(value, "-0.5");
        EXPECT_EQ(value->text(), "0.5");
        value->clear();
        QTest::keyClicks(value, "1.2");
        // The refusal is queued before F5, so the seam expects exactly this message. Nothing is
        // written, and the focus returns to the field named in the refusal.
        seam::expectMessage("按折扣率优惠，折扣率不能大于1！");
        QTest::keyClick(d, Qt::Key_F5);
        EXPECT_EQ(count("Promotions"), 0);
        EXPECT_EQ(d->focusWidget(), value);
        // The scope "every item of the category" with a rate of 0.9.
        value->clear();
        QTest::keyClicks(value, "0.9");
        // The third scope applies the scheme to every service in the 洗车 category. Return in the
        // value field saves.
        scope->setCurrentIndex(2);
        QTest::keyClick(value, Qt::Key_Return);
    });
    // There is one row per card type for each service in the category. 00001 gets 30 × 0.9 = 27
    // and 00002 gets 80 × 0.9 = 72. With no validity, both dates are stored empty.
    EXPECT_EQ(count("Promotions", "zt = 1 and T_ID = '00001' and Promotions_Money = 27 and Promotions_dzl = 0.9 "
                                  "and Date_Begin = '' and Date_End = ''"),
              2);
    EXPECT_EQ(count("Promotions", "zt = 1 and T_ID = '00002' and Promotions_Money = 72"), 2);
    // All four rows are stamped with today's date as their save date.
    EXPECT_EQ(count("Promotions", "Promotions_RQ = :v0", {QDate::currentDate().toString("yyyy-MM-dd")}), 4);

    // A package offers two scopes.
    exec("insert into Package (Package_ID, Package_Name, Package_Price) values ('00001', '洗车套餐', 500)");
    w<QComboBox>(&win, "ComboBox1")->setCurrentIndex(0);
    setScheme(win, 3, "00001", [](QDialog *d) {
        EXPECT_EQ(w<QGroupBox>(d, "GroupBox1")->title(), "套餐信息");
        EXPECT_EQ(w<QLabel>(d, "Label1")->text(), "套餐编号：");
        auto *scope = w<QComboBox>(d, "ComboBox2");
        // A package scheme offers only two scopes: this package or all packages.
        ASSERT_EQ(scope->count(), 2);
        EXPECT_EQ(scope->itemText(1), "所有套餐都按照该方案提成");
        d->reject();
    });
}

// Kind 2 is the product list, so item 00001 is the product 玻璃水, priced 10. Its rows are stored
// with zt 2.
TEST_F(PromotionTest, APerCardTypeSchemeWithValidityKeepsEachTypesRow)
{
    TF_B_Promotions win;
    setScheme(win, 2, "00001", [](QDialog *d) {
        // The validity dates stay disabled until the box is ticked.
        EXPECT_FALSE(w<QCheckBox>(d, "CheckBox1")->isChecked());
        EXPECT_FALSE(w<QDateEdit>(d, "DateTimePicker1")->isEnabled());
        w<QCheckBox>(d, "CheckBox1")->setChecked(true);
        EXPECT_TRUE(w<QDateEdit>(d, "DateTimePicker1")->isEnabled());
        w<QDateEdit>(d, "DateTimePicker1")->setDate(QDate(2026, 1, 1));
        w<QDateEdit>(d, "DateTimePicker2")->setDate(QDate(2026, 1, 31));
        w<QRadioButton>(d, "RadioButton2")->setChecked(true);
        auto *work = w<widgets::DataGrid>(d, "DBGridEh1");
        ASSERT_TRUE(work->locate("C_Name", "银卡"));
        // The queued handler runs in the type dialog that Button3 opens for the located 银卡 row.
        // The fixed-price type prefills the product's price of 10.
        seam::modal([](QDialog *y) {
            EXPECT_EQ(y->windowTitle(), "优惠设置");
            EXPECT_FALSE(w<QLineEdit>(y, "Edit1")->isEnabled());
            w<QComboBox>(y, "ComboBox1")->setCurrentIndex(2);
            EXPECT_EQ(w<QLineEdit>(y, "Edit1")->text(), "10.00");
            w<QLineEdit>(y, "Edit1")->setText("8");
            QTest::keyClick(w<QLineEdit>(y, "Edit1"), Qt::Key_Return);
            return y->result();
        });
        QTest::mouseClick(w<QPushButton>(d, "Button3"), Qt::LeftButton);
        EXPECT_EQ(work->currentText("C_Name"), "银卡");
        EXPECT_EQ(work->currentText("Promotions_Type_BZ"), "按固定售价优惠");
        QTest::keyClick(d, Qt::Key_F5);
    });
    // Only 银卡 carries the fixed price of 8 and the validity. 金卡 keeps its untouched row as not
    // discounted, with a zero price.
    EXPECT_EQ(count("Promotions", "zt = 2 and T_ID = '00001' and C_Name = '银卡' and Promotions_zt = 1 and "
                                  "Promotions_Type = 2 and Promotions_Money = 8 and Date_Begin = '2026-01-01' and "
                                  "Date_End = '2026-01-31' and Promotions_bz = '按固定售价优惠，优惠售价为8元'"),
              1);
    EXPECT_EQ(count("Promotions", "zt = 2 and T_ID = '00001' and C_Name = '金卡' and Promotions_Type = 0 and "
                                  "Promotions_Money = 0"),
              1);
    // Opened again: the per-card-type page with the validity.
    setScheme(win, 2, "00001", [](QDialog *d) {
        // Reopening the editor restores the per-card-type page, the ticked validity and the saved
        // end date from the stored rows.
        EXPECT_TRUE(w<QRadioButton>(d, "RadioButton2")->isChecked());
        EXPECT_TRUE(w<QCheckBox>(d, "CheckBox1")->isChecked());
        EXPECT_EQ(w<QDateEdit>(d, "DateTimePicker2")->date(), QDate(2026, 1, 31));
        d->reject();
    });
}

TEST_F(PromotionTest, TheTypeDialogNeverTouchesAnotherOperatorsRow)
{
    // The logged-in user is admin, so row 80 belongs to another operator and row 81 to the current
    // one.
    exec("insert into T_Promotions (id, C_Name, U_Name) values (80, '金卡', 'bob'), (81, '金卡', 'admin')");
    for (int id : {80, 81}) {
        TF_yhsz dlg;
        dlg.ListPrice = Money::fromInt(100);
        PromotionWorkRow row;
        row.id = id;
        dlg.setRow(row);
        w<QComboBox>(&dlg, "ComboBox1")->setCurrentIndex(1);
        w<QLineEdit>(&dlg, "Edit1")->setText("0.5");
        if (id == 80)
            seam::expectMessage("该会员卡类型的优惠设置已经不存在，请重新设置！");
        dlg.save();
    }
    EXPECT_EQ(count("T_Promotions", "id = 80 and Promotions_Type = 0 and Promotions_dzl = 1"), 1);
    EXPECT_EQ(count("T_Promotions", "id = 81 and Promotions_Type = 1 and Promotions_dzl = 0.5 and Promotions_Money = 50"),
              1);
}

TEST_F(PromotionTest, TheQueryTabHidesExpiredSchemesUnlessAsked)
{
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    const QString yesterday = QDate::currentDate().addDays(-1).toString("yyyy-MM-dd");
    // The rows are one with no validity, one that expired yesterday, one valid today only, and one
    // with no validity but saved on an earlier date.
    exec("insert into Promotions (zt, T_ID, C_Name, Date_Begin, Date_End, Promotions_RQ, Promotions_bz) values "
         "(1, '00001', '金卡', '', '', :v0, '无期限的'), (1, '00002', '金卡', '2020-01-01', :v1, :v0, '过期的'), "
         "(2, '00001', '银卡', :v0, :v0, :v0, '今天的'), (1, '00001', '银卡', '', '', '2020-05-05', '早先的')",
         {today, yesterday});
    TF_B_Promotions win;
    w<QTabWidget>(&win, "PageControl1")->setCurrentIndex(1);
    auto *grid = w<widgets::DataGrid>(&win, "DBGridEh3");
    // Button4 runs the query. Expired schemes are hidden, and the early-saved row falls outside
    // the default save-date range.
    QTest::mouseClick(w<QPushButton>(&win, "Button4"), Qt::LeftButton);
    EXPECT_EQ(column(*grid, "Promotions_bz"), QStringList({"无期限的", "今天的"}));
    // An empty validity is shown as "无期限"; otherwise the column shows the begin and end dates
    // joined by "至".
    EXPECT_EQ(column(*grid, "sj"), QStringList({"无期限", today + "至" + today}));
    EXPECT_EQ(column(*grid, "name"), QStringList({"普洗", "玻璃水"}));
    w<QCheckBox>(&win, "CheckBox1")->setChecked(true);
    EXPECT_EQ(column(*grid, "Promotions_bz"), QStringList({"无期限的", "过期的", "今天的"}));
    // "所有" reaches back to 2000.
    QMenu *presets = w<QToolButton>(&win, "Button3")->menu();
    ASSERT_TRUE(presets);
    QAction *all = nullptr;
    for (QAction *a : presets->actions())
        if (a->text() == "所有")
            all = a;
    ASSERT_TRUE(all);
    // The preset moves the start of the save-date range back far enough to include the early row.
    all->trigger();
    EXPECT_EQ(w<QDateEdit>(&win, "DateTimePicker1")->date(), QDate(2000, 1, 1));
    EXPECT_EQ(column(*grid, "Promotions_bz"), QStringList({"无期限的", "过期的", "今天的", "早先的"}));
    QLineEdit *search = w<QLineEdit>(&win, "Edit2");
    // The search matches the short code, so "bls" finds the product whose code is BLS.
    QTest::keyClicks(search, "bls");
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_EQ(column(*grid, "Promotions_bz"), QStringList{"今天的"});
    // F5 prints the query with its title.
    seam::modal([](QDialog *) { return int(QDialog::Rejected); });
    QTest::keyClick(&win, Qt::Key_F5);
}

TEST_F(PromotionTest, TwoDesksSavingPromotionsNeverLeaveBothSetsOfRows)
{
    // The second desk opens a transaction, takes the scheme lock and writes its own rows, but does
    // not commit.
    QSqlDatabase other = openSecond(QStringLiteral("desk2"));
    ASSERT_TRUE(other.transaction());
    lockCheck(CheckLock::PromotionScheme, other);
    QSqlQuery(other).exec("select * from p_Update_Promotions(1, '00001', 0, 2, 1, 40, 'x', 0, '', '', '2026-01-01')");
    // The lock timeout makes the first save fail after 300 ms instead of waiting for the other
    // desk.
    exec("set lock_timeout = '300ms'");
    const PromotionValues v = promotions::values(2, "50", Money::fromInt(30));
    EXPECT_EQ(saveInTransaction([&](data::Tx &tx) { promotions::saveUniform(tx, 1, "00001", v, 0, {}); }).status, SaveOutcome::Failed);
    ASSERT_TRUE(other.commit());
    // Once the other desk commits, the save goes through. Setting lock_timeout to 0 afterwards
    // removes the limit in PostgreSQL.
    ASSERT_TRUE(saveInTransaction([&](data::Tx &tx) { promotions::saveUniform(tx, 1, "00001", v, 0, {}); }).saved());
    exec("set lock_timeout = 0");
    // Only this save's two rows at price 50 remain; the other desk's rows at 40 were replaced.
    EXPECT_EQ(count("Promotions", "zt = 1 and T_ID = '00001'"), 2);
    EXPECT_EQ(count("Promotions", "zt = 1 and T_ID = '00001' and Promotions_Money = 50"), 2);
}
