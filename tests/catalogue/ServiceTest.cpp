/*
 * Tests the service browser, its add dialog and the service store on ProductTest's fixture. SetUp
 * builds a category tree with a top node, 洗车 under it, and 精洗 under 洗车. service() inserts a
 * service priced 30 in a given category, and the tests then check the grid, the category picker,
 * the saved columns and the delete refusal. Services whose category has no node in the tree are
 * hidden, even from a search, while such a product still shows in the product list.
 */
#include "catalogue/ServiceStore.h"
#include "catalogue/TF_B_Product.h"
#include "catalogue/TF_B_Services.h"
#include "catalogue/TF_B_Services_Add.h"
#include "util/Dialogs.h"
#include "widgets/CategoryPanels.h"
#include "widgets/DataGrid.h"
#include "ProductFixture.h"
#include <QCheckBox>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

using namespace kv;
using namespace kv::catalogue;
using namespace kv::data;
using namespace kv::widgets;

namespace {
class ServiceTest : public ProductTest {
protected:
    void SetUp() override
    {
        ProductTest::SetUp();
        // Only the top node is kept, then two levels are added beneath it.
        exec("delete from Services_Lb where Child_Num <> '00000001'");
        exec("insert into Services_Lb (Father_Num, Child_Num, NoteName, Folder, FileType, Services_Lb) values "
             "('00000001', '00000101', '洗车', 0, 0, '00000101'), "
             "('00000101', '00000102', '精洗', 0, 0, '00000102')");
    }
    void service(const char *code, const char *name, const char *category, int disabled = 0)
    {
        exec("insert into Services (S_ID, S_Name, Services_Lb, S_zt, S_Price) values (:v0, :v1, :v2, :v3, 30)",
             {code, QString::fromUtf8(name), category, disabled});
    }
    static QStringList serviceCodes(const DataGrid &g)
    {
        g.model()->waitForTotals();
        QStringList out;
        for (int r = 0; r < g.model()->rowCount(); ++r)
            out << g.model()->text(r, "S_ID");
        return out;
    }
};
} // namespace

TEST_F(ServiceTest, AnOrphanServiceIsHiddenWhileAnOrphanProductShows)
{
    service("00001", "普洗", "00000101");
    // Category 00000999 has no node in the tree, so this service and the product below are
    // orphans.
    service("00002", "孤儿项目", "00000999");
    service("00003", "精洗A", "00000102");
    product("00001", "孤儿产品", "00000999");
    TF_B_Services w;
    auto *grid = w.findChild<DataGrid *>("DBGridEh1");
    QTreeWidget *tree = w.findChild<CategoryTreePanel *>("CategoryPanel")->tree();
    EXPECT_EQ(serviceCodes(*grid), QStringList({"00001", "00003"}));
    tree->setCurrentItem(findCategoryNode(tree, "精洗"));
    EXPECT_EQ(serviceCodes(*grid), QStringList({"00003"}));
    tree->setCurrentItem(findCategoryNode(tree, "所有服务"));
    EXPECT_EQ(serviceCodes(*grid), QStringList({"00001", "00003"}));
    // Searching by name still finds nothing, because the orphan stays hidden from the search too.
    w.findChild<QLineEdit *>("AdvEdit1")->setText("孤儿");
    QTest::keyClick(w.findChild<QLineEdit *>("AdvEdit1"), Qt::Key_Return);
    EXPECT_TRUE(serviceCodes(*grid).isEmpty());

    TF_B_Product p;
    EXPECT_EQ(codes(*p.findChild<DataGrid *>("DBGridEh1")), QStringList({"00001"}));
}

TEST_F(ServiceTest, ThePickerRefusesTheTopNodeWhateverItsName)
{
    TF_B_Services w;
    // The top node is renamed on each pass, so the picker must refuse it whatever its name. The
    // reload makes the browser's tree show the new name before it is copied.
    for (const char *topName : {"所有服务", "所有项目", "洗车总类"}) {
        exec("update Services_Lb set NoteName = :v0 where Child_Num = '00000001'", {QString::fromUtf8(topName)});
        w.findChild<CategoryTreePanel *>("CategoryPanel")->reload();
        TF_B_Services_Add dlg;
        dlg.copyTree(w.findChild<CategoryTreePanel *>("CategoryPanel")->tree());
        auto *picker = dlg.findChild<CategoryPicker *>("AdvEditBtn1");
        QTreeWidgetItem *top = picker->tree()->topLevelItem(0);
        ASSERT_NE(top, nullptr);
        // A refused take leaves the category text empty, while a child node is taken and reports
        // its code.
        EXPECT_FALSE(picker->take(top)) << topName;
        EXPECT_TRUE(picker->categoryText().isEmpty());
        EXPECT_TRUE(picker->take(findCategoryNode(picker->tree(), "精洗")));
        EXPECT_EQ(picker->categoryCode(), "00000102");
    }
}

TEST_F(ServiceTest, UntickedBoxesSaveNoDaysAndTheDialogSavesThroughTheProcedures)
{
    TF_B_Services w;
    TF_B_Services_Add dlg;
    dlg.copyTree(w.findChild<CategoryTreePanel *>("CategoryPanel")->tree());
    // prepare proposes the next free code, which is 00001 when the table is empty.
    ASSERT_TRUE(dlg.prepare());
    EXPECT_EQ(dlg.findChild<QLineEdit *>("AdvEdit1")->text(), "00001");
    dlg.findChild<QCheckBox *>("CheckBox3")->setChecked(false);
    auto *picker = dlg.findChild<CategoryPicker *>("AdvEditBtn1");
    // The surrounding spaces are trimmed on save, and the short code DL is derived from the
    // trimmed name.
    dlg.findChild<QLineEdit *>("AdvEdit2")->setText(" 打蜡 ");
    ASSERT_TRUE(picker->take(findCategoryNode(picker->tree(), "洗车")));
    dlg.findChild<QLineEdit *>("AdvEdit3")->setText("58.5");
    dlg.findChild<QLineEdit *>("AdvEdit4")->setText("40");
    dlg.findChild<QCheckBox *>("CheckBox1")->setChecked(true);
    dlg.findChild<QLineEdit *>("AdvEdit6")->setText("7");
    // Unticking CheckBox1 disables AdvEdit6, and S_HF is stored as 0 even though 7 stays in the
    // field.
    dlg.findChild<QCheckBox *>("CheckBox1")->setChecked(false); // the field keeps 7
    dlg.findChild<QCheckBox *>("CheckBox2")->setChecked(true);
    dlg.findChild<QLineEdit *>("AdvEdit7")->setText("30");
    EXPECT_FALSE(dlg.findChild<QLineEdit *>("AdvEdit6")->isEnabled());
    dlg.save();
    EXPECT_TRUE(ui::seam::messages().isEmpty()) << ui::seam::messages().join(',').toStdString();
    EXPECT_EQ(count("Services", "S_ID = '00001' and S_Name = '打蜡' and Services_Lb = '00000101' and S_Price = 58.5 "
                                "and S_Time = 40 and S_HF = 0 and S_Hlzq = 30 and S_Name_Code = 'DL'"),
              1);

    TF_B_Services_Add again;
    again.copyTree(w.findChild<CategoryTreePanel *>("CategoryPanel")->tree());
    ASSERT_TRUE(again.prepare());
    again.findChild<QLineEdit *>("AdvEdit2")->setText("打蜡");
    auto *p2 = again.findChild<CategoryPicker *>("AdvEditBtn1");
    ASSERT_TRUE(p2->take(findCategoryNode(p2->tree(), "洗车")));
    // A second dialog with the same name in the same category is refused with this message.
    ui::seam::expectMessage("项目名称已经存在，请重新输入！");
    again.save();
    EXPECT_EQ(ui::seam::messages(), QStringList({"项目名称已经存在，请重新输入！"}));
}

TEST_F(ServiceTest, DeleteIsRefusedAfterAUseFromAPackage)
{
    service("00001", "套餐里用过", "00000101");
    service("00002", "只在套餐里", "00000101");
    // Consumption with zt 3 counts as a use of service 00001. The zt 2 row with code 00002 does
    // not count.
    exec("insert into Member_Consumption (Member_ID, T_ID, T_Name, zt) values ('0000001', '00001', 'x', 3)");
    exec("insert into Member_Consumption (Member_ID, T_ID, T_Name, zt) values ('0000001', '00002', '同编号产品', 2)");
    // Service 00002 appears only on a package line, and that does not block its delete.
    exec("insert into Package_mx (Package_id, S_ID, Package_lx) values ('00001', '00002', 0)");
    TF_B_Services w;
    auto *grid = w.findChild<DataGrid *>("DBGridEh1");
    ASSERT_TRUE(grid->locate("S_ID", "00001"));
    ui::seam::answer(true);
    ui::seam::expectMessage("该服务已经在使用，不能删除！");
    QTest::keyClick(grid->view(), Qt::Key_F4);
    // The delete question comes first; the refusal follows only after it is answered yes.
    EXPECT_EQ(ui::seam::messages(), QStringList({"是否要删除该服务项目？", "该服务已经在使用，不能删除！"}));
    EXPECT_EQ(count("Services"), 2);
    ui::seam::clear();
    ASSERT_TRUE(grid->locate("S_ID", "00002"));
    ui::seam::answer(true);
    QTest::keyClick(grid->view(), Qt::Key_F4);
    EXPECT_EQ(count("Services"), 1);
    // A successful delete writes a log line with the code and the name.
    EXPECT_EQ(count("Sys_Log", "NR = '删除服务项目：00002;只在套餐里'"), 1);
}
