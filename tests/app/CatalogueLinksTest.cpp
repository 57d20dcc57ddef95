/*
 * GUI tests of the basic-settings panel and the catalogue helpers, run against a seeded database
 * with "bob" as the operator. Each scenario is a chain of seam::modal handlers, each registered
 * before the click that opens its dialog, with inner handlers registered inside outer ones. After
 * the dialogs close, the grids and the stored rows are both checked. The window is built only
 * after the tables are seeded and is destroyed before the base teardown.
 */
#include "app/LauncherFrame.h"
#include "app/TForm1.h"
#include "data/Session.h"
#include "util/Dialogs.h"
#include "widgets/CatalogueOpeners.h"
#include "widgets/DataGrid.h"
#include "WindowTest.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace kv;
using namespace kv::app;
namespace seam = kv::ui::seam;

namespace {
// The main window with its panels wired, "bob" logged in with every basic right.
class CatalogueLinks : public test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // If the base setup failed fatally, the rest would run against a database that is not
        // ready.
        if (HasFatalFailure())
            return;
        data::session().CurrentUser = "bob";
        data::session().BasicRights = QString(10, u'1');
        // The staff-category and card-type tables are emptied first so that the codes the tests
        // expect, such as the next card type 00003, follow from these two seeded rows alone.
        exec("delete from Staff_LB");
        exec("delete from Card_Type");
        exec("insert into Staff_LB (Staff_LB) values ('洗车工'), ('美容师')");
        exec("insert into Card_Type (ID, Card_Name, Card_Price, Services_DZL) values ('00001', '金卡', 300, 0.8), "
             "('00002', '银卡', 200, 0.9)");
        // The two services have the search codes PX and DL and prices 30 and 80. The first has an
        // S_Hlzq of 15, which later appears as a staged line's Package_ZQ.
        exec("insert into Services (S_ID, S_Name, S_Name_Code, Services_Lb, S_Price, S_Hlzq) values "
             "('00001', '普洗', 'PX', '00000001', 30, 15), ('00002', '打蜡', 'DL', '00000001', 80, 0)");
        exec("insert into Product (P_ID, P_Name, P_Name_Code, Product_Lb, P_S_Price) values "
             "('00001', '玻璃水', 'BLS', '00000001', 10)");
        window = std::make_unique<TForm1>();
        window->exitProcess = [](int) {};
        basic = qobject_cast<LauncherFrame *>(window->frame(TForm1::F_Basic_Settings1));
        ASSERT_TRUE(basic);
    }
    void TearDown() override
    {
        // The window is dropped while the base fixture's resources still exist.
        window.reset();
        WindowTest::TearDown();
    }
    template <class T>
    static T *w(const QObject *root, const char *name)
    {
        // Converts the name as UTF-8 and delegates to child, so non-ASCII object names can be
        // looked up too.
        return child<T>(root, QString::fromUtf8(name));
    }
    // Presses the panel's button as the operator does; the window it opens runs the script.
    void press(const char *button, const char *window, const std::function<void(QDialog *)> &script)
    {
        // This ASSERT only ends press, not the test, so a disabled button makes later checks in
        // the test fail as well.
        ASSERT_TRUE(basic->button(button)->isEnabled()) << button;
        // The handler checks which dialog opened, runs the script on it, and closes it with 0,
        // whatever the script did.
        seam::modal([window, script](QDialog *d) {
            EXPECT_EQ(d->objectName(), window);
            script(d);
            return 0;
        });
        QTest::mouseClick(basic->button(button), Qt::LeftButton);
    }
    static QStringList column(const widgets::DataGrid &g, const char *field)
    {
        // Waits for the model to finish loading, so rowCount reflects the query and not a partial
        // fill.
        g.model()->waitForTotals();
        QStringList out;
        for (int r = 0; r < g.model()->rowCount(); ++r)
            out << g.model()->text(r, QString::fromUtf8(field));
        return out;
    }
    std::unique_ptr<TForm1> window;
    LauncherFrame *basic = nullptr;
};
} // namespace

TEST_F(CatalogueLinks, ThePackagePanelAddsAPackageWithAServiceAndAProductThroughThePicker)
{
    // The list dialog's handler queues the add dialog's script, then opens it with F2 on the grid.
    press("AdvShapeButton3", "F_B_Package", [this](QDialog *list) {
        EXPECT_EQ(list->windowTitle(), "套餐信息");
        auto *grid = w<widgets::DataGrid>(list, "DBGridEh1");
        seam::modal([this](QDialog *d) {
            EXPECT_EQ(d->windowTitle(), "添加套餐");
            w<QLineEdit>(d, "AdvEdit2")->setText("洗车套餐");
            w<QLineEdit>(d, "AdvEdit4")->setText("150");
            w<QCheckBox>(d, "CheckBox3")->setChecked(false);
            // The service picker finds 普洗 by its code PX after Enter, takes 10 as the count, and
            // confirms with Button1.
            seam::modal([](QDialog *p) {
                EXPECT_EQ(p->windowTitle(), "添加套餐包含服务项目或产品");
                auto *search = w<QLineEdit>(p, "Edit1");
                QTest::keyClicks(search, "px");
                QTest::keyClick(search, Qt::Key_Return);
                EXPECT_EQ(w<QLabel>(p, "Label8")->text(), "普洗");
                QTest::keyClicks(w<QLineEdit>(p, "dxCurrencyEdit1"), "10");
                QTest::mouseClick(w<QPushButton>(p, "Button1"), Qt::LeftButton);
                return p->result();
            });
            QTest::mouseClick(w<QPushButton>(d, "Button3"), Qt::LeftButton);
            seam::modal([](QDialog *p) {
                // Tab 1 is the product page, searched by the product code BLS.
                w<QTabWidget>(p, "PageControl1")->setCurrentIndex(1);
                auto *search = w<QLineEdit>(p, "AdvEdit2");
                QTest::keyClicks(search, "bls");
                QTest::keyClick(search, Qt::Key_Return);
                EXPECT_EQ(w<QLabel>(p, "Label14")->text(), "玻璃水");
                QTest::keyClicks(w<QLineEdit>(p, "AdvEdit3"), "2");
                QTest::mouseClick(w<QPushButton>(p, "Button1"), Qt::LeftButton);
                return p->result();
            });
            QTest::mouseClick(w<QPushButton>(d, "Button3"), Qt::LeftButton);
            EXPECT_EQ(column(*w<widgets::DataGrid>(d, "DBGridEh1"), "s_name"), QStringList({"普洗", "玻璃水"}));
            // F5 saves the package, and the add dialog's result comes back to the list.
            QTest::keyClick(d, Qt::Key_F5);
            return d->result();
        });
        QTest::keyClick(grid->view(), Qt::Key_F2);
        EXPECT_EQ(column(*grid, "Package_Name"), QStringList{"洗车套餐"});
        // The detail column joins the included item names, each followed by ";".
        EXPECT_EQ(column(*grid, "Package_mx"), QStringList{"普洗;玻璃水;"});
    });
    // Two detail rows, one service and one product, are stored under the new package code for the
    // operator.
    EXPECT_EQ(count("Package_mx", "Package_id = '00001' and U_Name = 'bob' and ZT = 0"), 2);
    EXPECT_EQ(count("Package", "Package_ID = '00001' and Package_Price = 150"), 1);
}

TEST_F(CatalogueLinks, ThePromotionPanelSetsARateForEveryCardTypeOfAService)
{
    press("AdvShapeButton10", "F_B_Promotions", [](QDialog *list) {
        EXPECT_EQ(list->windowTitle(), "促销方案");
        // Index 1 switches the left grid to services, so that 打蜡 (price 80) can be located by
        // name.
        w<QComboBox>(list, "ComboBox1")->setCurrentIndex(1); // 服务项目
        auto *items = w<widgets::DataGrid>(list, "DBGridEh1");
        items->model()->waitForTotals();
        ASSERT_TRUE(items->locate("name", "打蜡"));
        seam::modal([](QDialog *d) {
            EXPECT_EQ(d->windowTitle(), "促销方案设置");
            EXPECT_EQ(w<QLineEdit>(d, "Edit2")->text(), "打蜡");
            EXPECT_TRUE(w<QRadioButton>(d, "RadioButton1")->isChecked()); // 所有会员类型统一优惠
            w<QComboBox>(d, "ComboBox1")->setCurrentText("按折扣率优惠");
            auto *value = w<QLineEdit>(d, "Edit4");
            value->clear();
            QTest::keyClicks(value, "0.8");
            QTest::mouseClick(w<QPushButton>(d, "Button1"), Qt::LeftButton);
            return d->result();
        });
        // Button2 is pressed after the settings dialog closes, and the lower grid is then read; it
        // should show one row for each seeded card type.
        QTest::mouseClick(w<QPushButton>(list, "Button2"), Qt::LeftButton);
        auto *rows = w<widgets::DataGrid>(list, "DBGridEh2");
        EXPECT_EQ(column(*rows, "Card_Name"), QStringList({"金卡", "银卡"}));
        EXPECT_EQ(column(*rows, "dzl"), QStringList({"0.8", "0.8"}));
        EXPECT_EQ(column(*rows, "yhlx"), QStringList({"按折扣率优惠", "按折扣率优惠"}));
    });
    // The promotional amount is worked from the service price: 80 × 0.8 = 64. It is stored once
    // for each of the two card types.
    EXPECT_EQ(count("Promotions", "zt = 1 and T_ID = '00002' and Promotions_Money = 64 and Promotions_dzl = 0.8"), 2);
}

TEST_F(CatalogueLinks, TheCommissionPanelOpensTheSchemeBrowser)
{
    press("AdvShapeButton9", "F_B_Deduct_Program", [](QDialog *list) {
        EXPECT_EQ(list->windowTitle(), "提成方案");
        // The commission scheme browser lists the seeded staff categories in insertion order.
        EXPECT_EQ(column(*w<widgets::DataGrid>(list, "DBGridEh2"), "Staff_LB"), QStringList({"洗车工", "美容师"}));
    });
}

TEST_F(CatalogueLinks, OtherModulesAddACardTypeAndAStaffMember)
{
    // A card type: add mode with its next code; left without saving, nothing.
    seam::modal([](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), "添加会员卡类型");
        // The next card code follows the seeded 00001 and 00002.
        EXPECT_EQ(w<QLineEdit>(d, "AdvEdit7")->text(), "00003");
        return int(QDialog::Rejected);
    });
    // A rejected add dialog gives an empty result and stores nothing.
    EXPECT_FALSE(widgets::addCardType(window.get()));
    seam::modal([](QDialog *d) {
        w<QLineEdit>(d, "AdvEdit1")->setText(" 钻石卡 ");
        QTest::keyClick(d, Qt::Key_F5);
        return d->result();
    });
    const auto type = widgets::addCardType(window.get());
    ASSERT_TRUE(type);
    EXPECT_EQ(type->code, "00003");
    // The surrounding spaces typed into the name are trimmed before saving.
    EXPECT_EQ(type->name, "钻石卡");
    EXPECT_EQ(count("Card_Type", "ID = '00003' and Card_Name = '钻石卡'"), 1);

    // A staff member: the categories of the table, the first chosen, saved once.
    seam::modal([](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), "添加员工信息");
        auto *categories = w<QComboBox>(d, "AdvComboBox1");
        // The category combo is filled from the two seeded Staff_LB rows, with the first one
        // selected.
        EXPECT_EQ(categories->count(), 2);
        EXPECT_EQ(categories->currentText(), "洗车工");
        EXPECT_FALSE(w<QCheckBox>(d, "CheckBox3")->isChecked());
        EXPECT_TRUE(w<QCheckBox>(d, "CheckBox3")->isHidden());
        w<QLineEdit>(d, "AdvEdit2")->setText("小王");
        QTest::keyClick(d, Qt::Key_F5);
        return d->result();
    });
    const auto staff = widgets::addStaff(window.get());
    ASSERT_TRUE(staff);
    EXPECT_EQ(staff->name, "小王");
    // The generated staff code is bound as :v0 rather than written into the condition.
    EXPECT_EQ(count("Staff", "Staff_ID = :v0 and Staff_Name = '小王' and Staff_LB = '洗车工'", {staff->code}), 1);
}

TEST_F(CatalogueLinks, TheSaleStagingPickerWritesAndModifiesTheOperatorsOwnLines)
{
    // A line staged by another operator, with id 90, is seeded so that the later calls can show it
    // is neither changed nor opened.
    exec("insert into T_Insert_Package (id, S_ID, Package_CS, U_Name, Package_LX) values (90, '00002', 1, 'alice', 0)");
    seam::modal([](QDialog *p) {
        auto *search = w<QLineEdit>(p, "Edit1");
        QTest::keyClicks(search, "px");
        QTest::keyClick(search, Qt::Key_Return);
        QTest::keyClicks(w<QLineEdit>(p, "dxCurrencyEdit1"), "3");
        QTest::mouseClick(w<QPushButton>(p, "Button1"), Qt::LeftButton);
        return p->result();
    });
    EXPECT_TRUE(widgets::pickPackageLine(window.get()));
    // Package_ZQ 15 is copied from the service's S_Hlzq. The line is only staged, so Package_mx
    // stays empty.
    EXPECT_EQ(count("T_Insert_Package", "U_Name = 'bob' and S_ID = '00001' and Package_CS = 3 and Package_ZQ = 15"), 1);
    EXPECT_EQ(count("Package_mx"), 0);

    const int id = scalar("select id from T_Insert_Package where U_Name = 'bob'").toInt();
    seam::modal([](QDialog *p) {
        EXPECT_EQ(p->windowTitle(), "修改套餐包含服务项目");
        auto *n = w<QLineEdit>(p, "dxCurrencyEdit1");
        n->clear();
        QTest::keyClicks(n, "5");
        QTest::mouseClick(w<QPushButton>(p, "Button1"), Qt::LeftButton);
        return p->result();
    });
    // Given an id, the picker opens in modify mode on that line, and the count is changed from 3
    // to 5.
    EXPECT_TRUE(widgets::pickPackageLine(window.get(), id));
    EXPECT_EQ(count("T_Insert_Package", "id = :v0 and Package_CS = 5", {id}), 1);
    // Another operator's staged line is not opened at all.
    EXPECT_FALSE(widgets::pickPackageLine(window.get(), 90));
    EXPECT_EQ(count("T_Insert_Package", "id = 90 and Package_CS = 1"), 1);
}
