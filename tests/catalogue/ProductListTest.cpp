/*
 * Tests for the product list window TF_B_Product, driven through its own widgets against rows
 * seeded with the fixture's product() and exec(). Each test seeds data, then builds a ProductList,
 * whose constructor loads the grid. It then drives search, the disabled box, the category tree,
 * keys F2 to F6 and toolbar buttons. Dialogs and questions go through ui::seam: expectMessage is
 * called before the step that raises a message, answer sets the reply to the next question, and
 * modal scripts the next dialog and returns its result. Checks read the grid's codes and current
 * row, the seam's record of what was shown, and row counts in the database.
 */
#include "catalogue/TF_B_Product.h"
#include "util/Dialogs.h"
#include "widgets/CategoryPanels.h"
#include "widgets/DataGrid.h"
#include "ProductFixture.h"
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace kv;
using namespace kv::catalogue;
using namespace kv::data;
using namespace kv::widgets;

namespace {
// The product list as the operator sees it, by the names of its widgets.
struct ProductList {
    // Declared first on purpose: members initialise in declaration order, so every findChild below
    // runs on a fully built window.
    TF_B_Product w;
    DataGrid *grid = w.findChild<DataGrid *>("DBGridEh1");
    QLineEdit *search = w.findChild<QLineEdit *>("AdvEdit1");
    QPushButton *find = w.findChild<QPushButton *>("Button1");
    QCheckBox *disabled = w.findChild<QCheckBox *>("CheckBox1");
    CategoryTreePanel *panel = w.findChild<CategoryTreePanel *>("CategoryPanel");
    // Depends on panel being declared, and therefore initialised, before tree.
    QTreeWidget *tree = panel->tree();

    // Clicks a toolbar button by object name, such as "AddButton" or "DeleteButton".
    void press(const char *button) { QTest::mouseClick(w.findChild<QToolButton *>(button), Qt::LeftButton); }
    // Keys go to the grid's view, which is where these tests send the F2 to F6 shortcuts.
    void key(Qt::Key k) { QTest::keyClick(grid->view(), k); }
    // Choosing a node by its shown text is enough to rerun the list; no button press is needed.
    void choose(const char *node) { tree->setCurrentItem(findCategoryNode(tree, QString::fromUtf8(node))); }
};
} // namespace

TEST_F(ProductTest, SearchFindsCodeNameOrNameCodeAndTakesTheTextLiterally)
{
    product("00001", "50%折扣蜡", "00000102");
    product("00002", "5000号蜡", "00000102");
    product("00003", "玻璃水", "00000101");
    // The fourth argument 1 marks a product that stays out of the list until the disabled box is
    // checked.
    product("00004", "禁用的50%", "00000101", 1);
    product("00005", "无类别", "");
    // A name code lets "bl" below find 00003 by that code regardless of case, even though its name
    // has no Latin letters.
    exec("update Product set P_Name_Code = 'BLS' where P_ID = '00003'");
    ProductList l;
    // The opening list leaves out only the marked 00004; 00005, which has no category, is still
    // listed.
    EXPECT_EQ(codes(*l.grid), QStringList({"00001", "00002", "00003", "00005"})); // opening: everything usable
    // "50%" must match as plain text. If % acted as a wildcard, "5000号蜡" (00002) would match "50"
    // followed by anything.
    l.search->setText("50%");
    QTest::keyClick(l.search, Qt::Key_Return);
    EXPECT_EQ(codes(*l.grid), QStringList({"00001"}));
    // Checking the box reruns the same search text, so the marked 00004, which also contains
    // "50%", joins the result.
    QTest::mouseClick(l.disabled, Qt::LeftButton);
    EXPECT_EQ(codes(*l.grid), QStringList({"00001", "00004"}));
    l.search->setText("bl");
    QTest::mouseClick(l.find, Qt::LeftButton);
    EXPECT_EQ(codes(*l.grid), QStringList({"00003"}));
    // Every code contains "0000", so all five rows match, with the disabled row still shown.
    l.search->setText("0000");
    QTest::mouseClick(l.find, Qt::LeftButton);
    EXPECT_EQ(codes(*l.grid).size(), 5);
    EXPECT_EQ(l.grid->footer()->text(), "记录数：5");
}

// Product 00003 sits in another branch, and 00005 has no category.
TEST_F(ProductTest, ChoosingANodeListsItsBranchAndTheTopNodeListsAll)
{
    product("00001", "车蜡A", "00000102");
    product("00002", "清洁剂", "00000101");
    product("00003", "脚垫", "00000201");
    product("00004", "停用车蜡", "00000102", 1);
    product("00005", "无类别", "");
    ProductList l;
    l.choose("清洁用品");
    // The parent node covers both child categories, so one product from each is listed; disabled
    // 00004 stays out.
    EXPECT_EQ(codes(*l.grid), QStringList({"00001", "00002"}));
    // Like clicking it, setChecked reruns the search, so the next choice also sees disabled rows.
    l.disabled->setChecked(true); // reruns the search over everything
    l.choose("车蜡");
    EXPECT_EQ(codes(*l.grid), QStringList({"00001", "00004"}));
    // The top node lists every product, including the uncategorised 00005 and, with the box
    // checked, the disabled 00004.
    l.choose("所有产品");
    EXPECT_EQ(codes(*l.grid), QStringList({"00001", "00002", "00003", "00004", "00005"}));
}

TEST_F(ProductTest, AFailingSearchSaysWhyAndKeepsTheRowsShown)
{
    product("00001", "车蜡A", "00000102");
    product("00002", "清洁剂", "00000101");
    ProductList l;
    // The row is selected before the failure, so the test can show that the current row survives
    // it.
    l.grid->locate("P_ID", "00002");
    // Renaming the category name column breaks the list query but leaves Product intact, so only
    // the search itself fails.
    exec("alter table Product_Lb rename column NoteName to NoteName_gone");
    l.search->setText("x");
    // The database error text is shown as it stands.
    ui::seam::expectMessage("column l.notename does not exist\n"
                            "LINE 1: ...t, P.p_set, P.p_bz, P.p_jfzt, P.p_jf, P.ZJ_Price, L.NoteName...\n"
                            "                                                             ^");
    QTest::mouseClick(l.find, Qt::LeftButton);
    // The failure shows one message, not one per step, and the rows and current row from before
    // the search stay in place.
    ASSERT_EQ(ui::seam::messages().size(), 1);
    EXPECT_TRUE(ui::seam::messages()[0].contains("notename")) << ui::seam::messages()[0].toStdString();
    EXPECT_EQ(codes(*l.grid), QStringList({"00001", "00002"}));
    EXPECT_EQ(l.grid->currentText("P_ID"), "00002");
}

TEST_F(ProductTest, AfterAModifyTheListStandsOnTheEditedRowFarDownALongList)
{
    // lpad gives codes 00001 to 00900, all in one category.
    exec("insert into Product (P_ID, P_Name, Product_Lb) select lpad(g::text, 5, '0'), '品' || g, '00000102' "
         "from generate_series(1, 900) g");
    ProductList l;
    // Code 00700 is the 700th row, so row index 699.
    ASSERT_TRUE(l.grid->locate("P_ID", "00700"));
    // Scripts the edit dialog that F3 opens: it checks the title and loaded name, renames, and
    // saves with F5.
    ui::seam::modal([](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), "修改产品信息");
        auto *name = d->findChild<QLineEdit *>("AdvEdit2");
        EXPECT_EQ(name->text(), "品700");
        name->setText("改名700");
        QTest::keyClick(d, Qt::Key_F5);
        return d->result();
    });
    l.key(Qt::Key_F3);
    EXPECT_TRUE(ui::seam::messages().isEmpty()) << ui::seam::messages().join(',').toStdString();
    // The list must land back on the edited row, index 699, far past the first page.
    EXPECT_EQ(l.grid->currentRow(), 699);
    EXPECT_EQ(l.grid->currentText("P_Name"), "改名700");
    // No more than three pages held shows the row was found by a query rather than by reading the
    // list down to it.
    EXPECT_LE(l.grid->model()->pagesHeld(), 3) << "located by query, not by reading the list";
}

TEST_F(ProductTest, DeleteIsRefusedAfterASaleAndAllowedAfterAPurchaseOnly)
{
    product("00001", "已售蜡", "00000102");
    product("00002", "进货蜡", "00000102");
    // A consumption row with zt 2 on 00001 is what blocks its delete.
    exec("insert into Member_Consumption (Member_ID, T_ID, T_Name, zt) values ('0000001', '00001', '已售蜡', 2)");
    // Same T_ID as product 00002 but zt 1, which does not block the delete.
    exec("insert into Member_Consumption (Member_ID, T_ID, T_Name, zt) values ('0000001', '00002', '同编号服务', 1)");
    exec("insert into StockChange (P_ID, zt, sl) values ('00002', 2, 5)");
    // A Product_Tz link with t_p_id 00002; it must go when 00002 is deleted.
    exec("insert into Product_Tz (t_p_id, p_id, sl) values ('00002', '00001', 1)");
    ProductList l;
    ASSERT_TRUE(l.grid->locate("P_ID", "00001"));
    // Replies Yes to the confirmation question.
    ui::seam::answer(true);
    ui::seam::expectMessage("该产品已经在使用，不能删除！");
    l.key(Qt::Key_F4);
    // The question comes first and the refusal second, so the use check runs after the operator
    // says Yes.
    EXPECT_EQ(ui::seam::messages(), QStringList({"是否要删除该产品？", "该产品已经在使用，不能删除！"}));
    EXPECT_EQ(ui::seam::shown().back().caption, "系统提示");
    EXPECT_EQ(count("Product", "P_ID = '00001'"), 1);

    ui::seam::clear();
    ASSERT_TRUE(l.grid->locate("P_ID", "00002"));
    ui::seam::answer(true);
    // The toolbar button takes the same route as F4.
    l.press("DeleteButton");
    EXPECT_EQ(ui::seam::messages(), QStringList({"是否要删除该产品？"}));
    EXPECT_EQ(count("Product", "P_ID = '00002'"), 0);
    EXPECT_EQ(count("Product_Tz"), 0);
    // The log line records code and name, separated by ';', under the session user.
    EXPECT_EQ(count("Sys_Log", "NR = '删除产品：00002;进货蜡' and U_Name = 'admin'"), 1);
    EXPECT_EQ(codes(*l.grid), QStringList({"00001"}));

    // No to the question deletes nothing.
    ui::seam::clear();
    // Replies No, so nothing may be deleted or reported beyond the question.
    ui::seam::answer(false);
    l.key(Qt::Key_F4);
    EXPECT_EQ(ui::seam::messages(), QStringList({"是否要删除该产品？"}));
    EXPECT_EQ(count("Product"), 1);
}

TEST_F(ProductTest, DeleteAndItsLogLineStandOrFallTogether)
{
    product("00002", "进货蜡", "00000102");
    // Every insert into Sys_Log now raises, so writing the log line fails.
    exec("create function fail_log() returns trigger language plpgsql as $$ begin raise exception 'log full'; end $$");
    exec("create trigger fail_log before insert on Sys_Log for each row execute function fail_log()");
    ProductList l;
    ui::seam::answer(true);
    // The error text reaches the operator unchanged, including the context from p_insert_rz.
    ui::seam::expectMessage("log full\nCONTEXT:  PL/pgSQL function fail_log() line 1 at RAISE\n"
                            "SQL statement \"INSERT INTO Sys_Log (U_Name, rq, NR, Chain_ID)\n"
                            "    VALUES (coalesce(a_U_Name, ''), coalesce(a_rq, ''), coalesce(a_nr, ''), coalesce(a_Chain_ID, ''))\"\n"
                            "PL/pgSQL function p_insert_rz(text,text,text,text) line 3 at SQL statement");
    l.key(Qt::Key_F4);
    EXPECT_TRUE(ui::seam::messages().last().contains("log full"));
    // The delete and its log line fail together, so the product stays in the table and in the
    // grid.
    EXPECT_EQ(count("Product", "P_ID = '00002'"), 1);
    EXPECT_EQ(codes(*l.grid), QStringList({"00002"}));
}

TEST_F(ProductTest, ModifyAndDeleteDoNothingOnAnEmptyList)
{
    ProductList l;
    ASSERT_TRUE(l.grid->isEmpty());
    // F3 modify, F4 delete, F5 print and F6 export must each do nothing on an empty list, so no
    // message or dialog is shown.
    for (Qt::Key k : {Qt::Key_F3, Qt::Key_F4, Qt::Key_F5, Qt::Key_F6})
        l.key(k);
    EXPECT_TRUE(ui::seam::shown().isEmpty());
}

TEST_F(ProductTest, OperatorAddsAProductThroughTheWindowAndFindsItInTheList)
{
    ProductList l;
    l.w.show();
    ui::seam::modal([](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), "添加产品信息");
        // CheckBox3 is the continue-adding box. With it off, F5 closes the dialog after the save.
        d->findChild<QCheckBox *>("CheckBox3")->setChecked(false);
        d->findChild<QLineEdit *>("AdvEdit2")->setText("镀晶套装"); // keyClicks types ASCII only
        QTest::keyClicks(d->findChild<QLineEdit *>("AdvEdit3"), "690001");
        auto *picker = d->findChild<CategoryPicker *>("AdvEditBtn1");
        QTest::mouseClick(picker->findChild<QToolButton *>("PickButton"), Qt::LeftButton);
        auto *panelTree = picker->panel()->findChild<QTreeWidget *>("TreeView1");
        EXPECT_FALSE(picker->panel()->isHidden());
        // Picking the top node leaves the category code empty, because that node is not a
        // category.
        panelTree->setCurrentItem(findCategoryNode(panelTree, "所有产品"));
        QTest::mouseClick(picker->panel()->findChild<QPushButton *>("OkButton"), Qt::LeftButton);
        EXPECT_EQ(picker->categoryCode(), "") << "the top node is not a category";
        panelTree->setCurrentItem(findCategoryNode(panelTree, "车蜡"));
        QTest::mouseClick(picker->panel()->findChild<QPushButton *>("OkButton"), Qt::LeftButton);
        EXPECT_EQ(picker->categoryText(), "车蜡");
        auto *price = d->findChild<QLineEdit *>("AdvEdit5");
        // Cleared first because the price field holds a default value.
        price->clear();
        QTest::keyClicks(price, "88.8");
        QTest::keyClick(d, Qt::Key_F5);
        return d->result();
    });
    l.key(Qt::Key_F2);
    EXPECT_TRUE(ui::seam::messages().isEmpty()) << ui::seam::messages().join(',').toStdString();
    ASSERT_EQ(l.grid->model()->totalCount(), 1);
    EXPECT_EQ(l.grid->currentText("P_Name"), "镀晶套装");
    EXPECT_EQ(l.grid->currentText("NoteName"), "车蜡");
    // Column 7 shows the price with two decimals: 88.8 becomes "88.80".
    EXPECT_EQ(l.grid->model()->data(l.grid->model()->index(0, 7)).toString(), "88.80");
    // The name code is derived from the name when the product is saved.
    EXPECT_EQ(scalar("select P_Name_Code from Product").toString(), "DJTZ");
    EXPECT_TRUE(l.w.findChild<QToolButton *>("ImportButton")->isEnabled()); // the sheet import
    EXPECT_EQ(l.w.findChild<QLabel *>("StatusBar1")->text(), "F2-增加项目 F3-修改项目 F4-删除项目 F5-打印 F6-导出 F7-导入 Esc-退出");
}

TEST_F(ProductTest, AnAddToALongListEndsOnItsLastRow)
{
    // Codes 00001 to 00700 fill the list before the add.
    exec("insert into Product (P_ID, P_Name, Product_Lb) select lpad(g::text, 5, '0'), '品' || g, '00000102' "
         "from generate_series(1, 700) g");
    ProductList l;
    ui::seam::modal([](QDialog *d) {
        d->findChild<QCheckBox *>("CheckBox3")->setChecked(false);
        d->findChild<QLineEdit *>("AdvEdit2")->setText("新品");
        d->findChild<CategoryPicker *>("AdvEditBtn1")->setCategory("车蜡", "00000102");
        QTest::keyClick(d, Qt::Key_F5);
        return d->result();
    });
    l.press("AddButton");
    // The last row is shown at once, also before the count places it.
    EXPECT_EQ(l.grid->currentText("P_ID"), "00701");
    l.grid->model()->waitForCount();
    // After waitForCount the same row sits at index 700, the 701st and last row.
    EXPECT_EQ(l.grid->currentRow(), 700);
    EXPECT_EQ(l.grid->currentText("P_ID"), "00701");
}

TEST_F(ProductTest, GridLayoutIsKeptUnderTheWindowsName)
{
    {
        ProductList l;
        // Hides column 3; Escape closes the window and stores the layout under its name.
        l.grid->setColumnVisible(3, false);
        QTest::keyClick(&l.w, Qt::Key_Escape);
    }
    ProductList again;
    // A fresh window reads the stored layout, so column 3 stays hidden while column 2 keeps its
    // default.
    EXPECT_FALSE(again.grid->isColumnVisible(3));
    EXPECT_TRUE(again.grid->isColumnVisible(2));
}
