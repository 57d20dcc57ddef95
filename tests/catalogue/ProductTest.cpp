/*
 * Tests for the product editor TF_B_Product_Add in add and modify modes, the category tree panel,
 * the cost right, and concurrent adds from separate processes. Editor tests call prepare() before
 * using the dialog. prepare() fills the proposed code and pick lists and returns false when the
 * next-code query fails. Saves go through F5 or Button1. Refusals arrive as seam messages with a
 * caption, and the test checks the database rows left behind. The child helper finds a widget by
 * object name and records a failure when it is absent.
 */
#include "DeskGate.h"
#include "Patience.h"
#include "widgets/CategoryPanels.h"
#include "widgets/DataGrid.h"
#include "util/Dialogs.h"
#include "catalogue/ProductStore.h"
#include "data/Session.h"
#include "data/TDM.h"
#include "util/Settings.h"
#include "catalogue/TF_B_Product.h"
#include "catalogue/TF_B_Product_Add.h"
#include "ProductFixture.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QThread>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>

using namespace kv;
using namespace kv::catalogue;
using namespace kv::data;
using namespace kv::widgets;

namespace {
// A widget of a window by its object name; a missing one fails the test.
template <class T> T *child(QObject *window, const char *name)
{
    // Object names are ASCII, so a Latin-1 conversion is enough.
    T *w = window->findChild<T *>(QString::fromLatin1(name));
    // EXPECT rather than ASSERT: the failure is recorded, and the pointer is still returned to the
    // caller.
    EXPECT_NE(w, nullptr) << name;
    return w;
}
QLineEdit *edit(QObject *window, const char *name) { return child<QLineEdit>(window, name); }
} // namespace

TEST_F(ProductTest, RenameOntoAnotherNameIsRefusedKeepingItsOwnIsAllowed)
{
    product("00001", "玻璃水", "00000101");
    product("00002", "车蜡", "00000102");
    ProductRecord p;
    p.P_ID = "00002";
    p.P_Name = "车蜡";
    p.Product_Lb = "00000102";
    {
        TF_B_Product_Add dlg;
        // In modify mode the code field is locked and the continue box is hidden.
        dlg.setModify(p, "车蜡");
        ASSERT_TRUE(dlg.prepare());
        EXPECT_FALSE(edit(&dlg, "AdvEdit1")->isEnabled());
        EXPECT_TRUE(child<QCheckBox>(&dlg, "CheckBox3")->isHidden());
        // The name is trimmed before the duplicate check, so the padded text collides with product
        // 00001.
        edit(&dlg, "AdvEdit2")->setText(" 玻璃水 ");
        ui::seam::expectMessage("产品名称已经存在，请重新输入！");
        QTest::keyClick(&dlg, Qt::Key_F5);
        EXPECT_EQ(ui::seam::messages(), QStringList({"产品名称已经存在，请重新输入！"}));
        EXPECT_EQ(ui::seam::shown().back().caption, "错误");
        // A result of 0 means the dialog stayed open after the refusal, and the stored name is
        // untouched.
        EXPECT_EQ(dlg.result(), 0);
        EXPECT_EQ(scalar("select P_Name from Product where P_ID = '00002'").toString(), "车蜡");
    }
    ui::seam::clear();
    {
        // A second dialog keeps its own name, which the duplicate check must let through.
        TF_B_Product_Add dlg;
        dlg.setModify(p, "车蜡");
        ASSERT_TRUE(dlg.prepare());
        QLineEdit *price = edit(&dlg, "AdvEdit5");
        price->clear();
        QTest::keyClicks(price, "35.50");
        QTest::mouseClick(child<QPushButton>(&dlg, "Button1"), Qt::LeftButton);
        EXPECT_TRUE(ui::seam::messages().isEmpty()) << ui::seam::messages().join(',').toStdString();
        EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
        // The price is stored with four decimals, so 35.50 reads back as "35.5000".
        EXPECT_EQ(scalar("select P_S_Price::text from Product where P_ID = '00002'").toString(), "35.5000");
    }
}

TEST_F(ProductTest, AddTrimsTheCodeRefusesDuplicatesAndNeedsCodeNameCategory)
{
    product("00001", "玻璃水", "00000101");
    TF_B_Product_Add dlg;
    ASSERT_TRUE(dlg.prepare());
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    // The proposed code is the highest stored code plus one: 00001 gives 00002.
    EXPECT_EQ(edit(&dlg, "AdvEdit1")->text(), "00002");
    child<QCheckBox>(&dlg, "CheckBox3")->setChecked(false);
    auto *picker = child<CategoryPicker>(&dlg, "AdvEditBtn1");
    // Each case fills code, name and category, takes focus away, and presses F5. It expects one
    // message with its caption and focus on the field at fault.
    struct Case {
        const char *code, *name;
        const char *categoryText, *categoryCode;
        const char *message, *caption, *focused;
    };
    // Category checks cover empty text, empty code, and a code no longer in the category table.
    // All three give the same refusal.
    const Case refusals[] = {
        {"  ", "x", "车蜡", "00000102", "产品编号不能为空！", "错误", "AdvEdit1"},
        {"00009", " ", "车蜡", "00000102", "产品名称不能为空！", "错误", "AdvEdit2"},
        {"00009", "新品", "", "", "产品类别不能为空！", "系统提示", "AdvEditBtn1"},
        {"00009", "新品", "", "00000102", "产品类别不能为空！", "系统提示", "AdvEditBtn1"},
        {"00009", "新品", "旧类别", "00000999", "产品类别不能为空！", "系统提示", "AdvEditBtn1"}, // a category since deleted
        {" 00001 ", "新品", "车蜡", "00000102", "产品编号已经存在，请重新输入！", "错误", "AdvEdit1"},
        {"00009", "玻璃水", "车蜡", "00000102", "产品名称已经存在，请重新输入！", "错误", "AdvEdit2"},
    };
    for (const Case &c : refusals) {
        ui::seam::clear();
        edit(&dlg, "AdvEdit1")->setText(c.code);
        edit(&dlg, "AdvEdit2")->setText(QString::fromUtf8(c.name));
        picker->setCategory(QString::fromUtf8(c.categoryText), c.categoryCode);
        // Focus moves to another field, so the focus check proves the dialog moved it back.
        edit(&dlg, "AdvEdit6")->setFocus();
        ui::seam::expectMessage(QString::fromUtf8(c.message));
        QTest::keyClick(&dlg, Qt::Key_F5);
        EXPECT_EQ(ui::seam::messages(), QStringList({QString::fromUtf8(c.message)})) << c.code << c.name;
        EXPECT_EQ(ui::seam::shown().back().caption, QString::fromUtf8(c.caption));
        QWidget *focused = child<QWidget>(&dlg, c.focused);
        // The picker may hand focus to an inner widget, so its focus proxy also counts.
        EXPECT_TRUE(QApplication::focusWidget() == focused || QApplication::focusWidget() == focused->focusProxy())
            << c.focused;
    }
    EXPECT_EQ(count("Product"), 1);

    ui::seam::clear();
    picker->setCategory("车蜡", "00000102");
    // Code and barcode are trimmed on save, so " 00009 " is stored as 00009.
    edit(&dlg, "AdvEdit1")->setText(" 00009 ");
    edit(&dlg, "AdvEdit2")->setText("张三 abc蜡");
    QTest::keyClicks(edit(&dlg, "AdvEdit3"), " 6901234 ");
    child<QComboBox>(&dlg, "AdvComboBox2")->setEditText("瓶");
    child<QComboBox>(&dlg, "AdvComboBox3")->setEditText("");
    edit(&dlg, "AdvEdit4")->clear();
    QTest::keyClicks(edit(&dlg, "AdvEdit4"), "12.3");
    edit(&dlg, "AdvEdit5")->clear();
    QTest::keyClicks(edit(&dlg, "AdvEdit5"), "20");
    // RadioButton2 is the choice that stores p_zt = 1.
    QTest::mouseClick(child<QRadioButton>(&dlg, "RadioButton2"), Qt::LeftButton);
    QTest::keyClick(&dlg, Qt::Key_F5);
    EXPECT_TRUE(ui::seam::messages().isEmpty()) << ui::seam::messages().join(',').toStdString();
    EXPECT_EQ(count("Product", "P_ID = '00009' and P_Name = '张三 abc蜡' and P_TM = '6901234' and p_unit = '瓶' "
                               "and Product_Lb = '00000102' and p_p_price = 12.3 and P_S_Price = 20 and p_zt = 1"),
              1);
    // The name code keeps Latin letters, upper-cased, alongside the part derived from the rest of
    // the name.
    EXPECT_EQ(scalar("select P_Name_Code from Product where P_ID = '00009'").toString(), "ZSABCL");
    // The unit went into its pick list; the empty size text did not.
    EXPECT_EQ(count("P_Unit", "P_Unit = '瓶'"), 1);
    EXPECT_EQ(count("P_Specification"), 0);
}

TEST_F(ProductTest, ContinuedAddProposesTheNextCodeAndClearsTheFields)
{
    // Two stored units are what the unit combo offers.
    exec("insert into P_Unit (P_Unit) values ('瓶'), ('盒')");
    TF_B_Product_Add dlg;
    ASSERT_TRUE(dlg.prepare());
    EXPECT_EQ(edit(&dlg, "AdvEdit1")->text(), "00001");
    EXPECT_TRUE(child<QCheckBox>(&dlg, "CheckBox3")->isChecked());
    EXPECT_EQ(child<QComboBox>(&dlg, "AdvComboBox2")->count(), 2);
    EXPECT_EQ(child<QComboBox>(&dlg, "AdvComboBox2")->currentText(), "");
    int continued = 0;
    // Setting the callback and leaving the continue box on keeps the dialog open after F5 for the
    // next product.
    dlg.onSavedAndContinued = [&](const QString &) { ++continued; };
    child<CategoryPicker>(&dlg, "AdvEditBtn1")->setCategory("车蜡", "00000102");
    edit(&dlg, "AdvEdit2")->setText("甲");
    child<QComboBox>(&dlg, "AdvComboBox2")->setEditText("桶");
    QTest::keyClicks(edit(&dlg, "AdvEdit6"), "note");
    QTest::keyClick(&dlg, Qt::Key_F5);
    EXPECT_EQ(continued, 1);
    // After the save the next code is proposed, text fields are cleared and the price resets to
    // "0.00".
    EXPECT_EQ(edit(&dlg, "AdvEdit1")->text(), "00002");
    EXPECT_EQ(edit(&dlg, "AdvEdit2")->text(), "");
    EXPECT_EQ(edit(&dlg, "AdvEdit6")->text(), "");
    EXPECT_EQ(edit(&dlg, "AdvEdit5")->text(), "0.00");
    EXPECT_EQ(child<CategoryPicker>(&dlg, "AdvEditBtn1")->categoryCode(), "00000102"); // the category stays
    EXPECT_EQ(child<QComboBox>(&dlg, "AdvComboBox2")->count(), 3) << "the new unit is offered next time";
    EXPECT_EQ(count("Product"), 1);
}

TEST_F(ProductTest, TextsLongerThanTheirColumnsAreCutAsTypedAndTheProductSaves)
{
    TF_B_Product_Add dlg;
    ASSERT_TRUE(dlg.prepare());
    struct Case { const char *edit; int length; };
    // Each field caps typing at its column length: typing 20 more characters than the column holds
    // leaves exactly that many.
    for (const Case &c : {Case{"AdvEdit2", 100}, Case{"AdvEdit3", 50}, Case{"AdvEdit6", 300}}) {
        QTest::keyClicks(edit(&dlg, c.edit), QString(c.length + 20, QLatin1Char('a')));
        EXPECT_EQ(edit(&dlg, c.edit)->text().size(), c.length) << c.edit;
    }
    QLineEdit *unit = child<QComboBox>(&dlg, "AdvComboBox2")->lineEdit();
    QTest::keyClicks(unit, QString(70, QLatin1Char('x')));
    EXPECT_EQ(unit->text().size(), 50);
    child<CategoryPicker>(&dlg, "AdvEditBtn1")->setCategory("车蜡", "00000102");
    // A no-op callback, because continued add is on by default.
    dlg.onSavedAndContinued = [](const QString &) {};
    QTest::keyClick(&dlg, Qt::Key_F5);
    EXPECT_EQ(count("Product"), 1);
    // The cut name is 100 characters long in the table, so the save succeeds without an overflow.
    EXPECT_EQ(scalar("select length(P_Name) from Product").toInt(), 100);
}

TEST_F(ProductTest, AFailingNextCodeShowsTheErrorAndProposesNothing)
{
    TF_B_Product w;
    // With P_ID renamed, the next-code query fails.
    exec("alter table Product rename column P_ID to P_ID_gone");
    const QString failed = "column \"p_id\" does not exist\n"
                                "LINE 1: select max(trim(P_ID)::numeric) from Product where trim(P_ID...\n"
                                "                        ^";
    ui::seam::expectMessage(failed);
    QTest::keyClick(w.grid()->view(), Qt::Key_F2);
    ASSERT_EQ(ui::seam::shown().size(), 1);
    // F2 shows only the error; the add dialog is never opened.
    EXPECT_EQ(ui::seam::shown()[0].kind, ui::Shown::Message) << "the dialog does not open";
    EXPECT_TRUE(ui::seam::shown()[0].text.contains("p_id")) << ui::seam::shown()[0].text.toStdString();

    TF_B_Product_Add dlg;
    ui::seam::expectMessage(failed);
    // prepare reports the failure and proposes no code.
    EXPECT_FALSE(dlg.prepare());
    EXPECT_EQ(edit(&dlg, "AdvEdit1")->text(), "");
}

TEST_F(ProductTest, ModifyShowsAndKeepsTheStoredFourDecimalPrices)
{
    product("00001", "镀晶", "00000102");
    exec("update Product set p_p_price = 12.3456, P_S_Price = 20.125 where P_ID = '00001'");
    TF_B_Product w;
    ui::seam::modal([](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), "修改产品信息");
        // Prices load as stored, without trailing zeros: 20.125 shows as "20.125".
        EXPECT_EQ(edit(d, "AdvEdit4")->text(), "12.3456");
        EXPECT_EQ(edit(d, "AdvEdit5")->text(), "20.125");
        QTest::keyClicks(edit(d, "AdvEdit6"), "x");
        QTest::keyClick(d, Qt::Key_F5);
        return d->result();
    });
    QTest::keyClick(w.grid()->view(), Qt::Key_F3);
    EXPECT_TRUE(ui::seam::messages().isEmpty()) << ui::seam::messages().join(',').toStdString();
    // Saving after editing only the note keeps both prices at four decimals.
    EXPECT_EQ(scalar("select p_p_price::text || ' ' || P_S_Price::text || ' ' || p_bz from Product").toString(),
              "12.3456 20.1250 x");
}

// Without the stock right to see costs the purchase price is withheld by every route of
// the list (a stored layout, the column chooser, export) and by the editor, whose save
// keeps the stored price.
TEST_F(ProductTest, WithoutTheCostRightThePurchasePriceIsWithheldAndKept)
{
    product("00001", "镀晶", "00000102");
    exec("update Product set p_p_price = 66.6 where P_ID = '00001'");
    // A stored layout that shows p_p_price must not override the missing right.
    settings::open(settings::Ini::Grid).writeString("F_B_Product", "DBGridEh1", "P_ID:80:1;P_Name:160:1;p_p_price:70:1");
    // This rights string lacks the cost right, so the price is withheld.
    session().StockRights = "1111111011";
    TF_B_Product w;
    const int price = w.grid()->model()->columnOf("p_p_price");
    EXPECT_FALSE(w.grid()->visibleColumns().contains(price));
    ui::seam::modal([](QDialog *d) {
        auto *list = d->findChild<QListWidget *>("CheckListBox1");
        for (int i = 0; i < list->count(); ++i) {
            // The column chooser does not offer the purchase price, so checking every item still
            // leaves it hidden.
            EXPECT_NE(list->item(i)->text(), "进价");
            list->item(i)->setCheckState(Qt::Checked);
        }
        return int(QDialog::Accepted);
    });
    w.chooseColumns();
    EXPECT_FALSE(w.grid()->visibleColumns().contains(price));
    const QString file = programDir() + "/products";
    ui::seam::file(file);
    ui::seam::expectMessage("导出完成！");
    w.exportItems();
    QProcess unzip;
    // The export's shared strings must contain neither the price header nor its value.
    unzip.start("unzip", {"-p", file + ".xlsx", "xl/sharedStrings.xml"});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    const QString strings = QString::fromUtf8(unzip.readAllStandardOutput());
    EXPECT_TRUE(strings.contains("产品名称"));
    EXPECT_FALSE(strings.contains("进价"));
    EXPECT_FALSE(strings.contains("66.6"));

    ui::seam::clear();
    ui::seam::modal([](QDialog *d) {
        // The editor hides the price field and its label and leaves the field empty.
        EXPECT_TRUE(edit(d, "AdvEdit4")->isHidden());
        EXPECT_EQ(edit(d, "AdvEdit4")->text(), "");
        EXPECT_TRUE(child<QLabel>(d, "Label7")->isHidden());
        edit(d, "AdvEdit5")->setText("30");
        QTest::keyClick(d, Qt::Key_F5);
        return d->result();
    });
    QTest::keyClick(w.grid()->view(), Qt::Key_F3);
    // Saving without a visible price keeps the stored 66.6 and changes only the selling price.
    EXPECT_EQ(scalar("select p_p_price::text || ' ' || P_S_Price::text from Product").toString(), "66.6000 30.0000");
}

TEST_F(ProductTest, CategoryWithProductsOrChildrenIsRefusedBeforeTheQuestion)
{
    product("00001", "脚垫", "00000201");
    TF_B_Product w;
    auto *panel = w.findChild<CategoryTreePanel *>("CategoryPanel");
    QTreeWidget *tree = panel->tree();
    // This node has child categories, so its delete is refused before any question.
    tree->setCurrentItem(findCategoryNode(tree, "清洁用品"));
    ui::seam::expectMessage("该类型下有子类型不能删除!");
    panel->deleteCategory();
    // This category holds product 00001, so its delete is refused under a different caption.
    tree->setCurrentItem(findCategoryNode(tree, "配件"));
    ui::seam::expectMessage("该类型下有项目，不能删除！");
    panel->deleteCategory();
    EXPECT_EQ(ui::seam::messages(), QStringList({"该类型下有子类型不能删除!", "该类型下有项目，不能删除！"}));
    EXPECT_EQ(ui::seam::shown()[0].caption, "信息提示");
    EXPECT_EQ(ui::seam::shown()[1].caption, "系统信息");
    // Both refusals came before any question, and all four categories remain.
    EXPECT_EQ(count("Product_Lb"), 4);

    // A free one: No keeps it, Yes deletes it.
    ui::seam::clear();
    tree->setCurrentItem(findCategoryNode(tree, "车蜡"));
    // The free category: No keeps it, then Yes deletes it and removes its node.
    ui::seam::answer(false);
    panel->deleteCategory();
    EXPECT_EQ(count("Product_Lb", "Child_Num = '00000102'"), 1);
    ui::seam::answer(true);
    panel->deleteCategory();
    EXPECT_EQ(ui::seam::messages(), QStringList({"是否要删除该类型?", "是否要删除该类型?"}));
    EXPECT_EQ(count("Product_Lb", "Child_Num = '00000102'"), 0);
    EXPECT_EQ(findCategoryNode(tree, "车蜡"), nullptr);
}

TEST_F(ProductTest, ACategoryTakenWhileTheQuestionWasOpenIsNotDeleted)
{
    // Another desk files a product under it after the check, before the operator answers.
    int asked = 0;
    // The count callback returns 0 at the check before the question and 1 at the recheck after the
    // answer. This mimics a product filed while the question was open.
    CategoryTreePanel panel(CategoryTable::Product_Lb, [&](const QString &) { return asked++ == 0 ? 0 : 1; });
    panel.reload();
    panel.tree()->setCurrentItem(findCategoryNode(panel.tree(), "车蜡"));
    ui::seam::answer(true);
    ui::seam::expectMessage("该类型下有项目，不能删除！");
    panel.deleteCategory();
    EXPECT_EQ(ui::seam::messages(), QStringList({"是否要删除该类型?", "该类型下有项目，不能删除！"}));
    // The recheck refuses the delete, so the row and the node both remain.
    EXPECT_EQ(count("Product_Lb", "Child_Num = '00000102'"), 1);
    EXPECT_NE(findCategoryNode(panel.tree(), "车蜡"), nullptr);
}

TEST_F(ProductTest, CategoryRenameRefusesAnEmptyNameAndRefreshesTheList)
{
    product("00001", "脚垫", "00000201");
    product("00002", "玻璃水", "00000101");
    TF_B_Product w;
    auto *panel = w.findChild<CategoryTreePanel *>("CategoryPanel");
    QTreeWidget *tree = panel->tree();
    // The current row is set so the test can watch the list reload after the rename.
    ASSERT_TRUE(w.grid()->locate("P_ID", "00002"));
    for (const char *blank : {"", "   "}) {
        ui::seam::clear();
        ui::seam::expectMessage("类型名称不能为空！");
        // Editing the node text saves at once. A blank or all-space name is refused and the old
        // name is put back.
        findCategoryNode(tree, "配件")->setText(0, blank);
        EXPECT_EQ(ui::seam::messages(), QStringList({"类型名称不能为空！"})) << '"' << blank << '"';
        EXPECT_EQ(ui::seam::shown().back().caption, "信息提示");
        EXPECT_NE(findCategoryNode(tree, "配件"), nullptr);
        EXPECT_EQ(count("Product_Lb", "NoteName = '配件'"), 1);
    }

    ui::seam::clear();
    findCategoryNode(tree, "配件")->setText(0, "汽车配件");
    EXPECT_TRUE(ui::seam::messages().isEmpty()) << ui::seam::messages().join(',').toStdString();
    EXPECT_EQ(count("Product_Lb", "NoteName = '汽车配件'"), 1);
    ASSERT_TRUE(w.grid()->locate("P_ID", "00001"));
    // The rename refreshes the list, so product 00001 shows the new category name.
    EXPECT_EQ(w.grid()->currentText("NoteName"), "汽车配件");

    // A new child, renamed in place; the top node keeps its name.
    tree->setCurrentItem(findCategoryNode(tree, "汽车配件"));
    // addCategory adds a child of the current node and selects it.
    panel->addCategory();
    QTreeWidgetItem *added = tree->currentItem();
    ASSERT_EQ(added->text(0), "新类型");
    added->setText(0, "座套");
    // Renaming the new child saves it with its parent's code as Father_Num.
    EXPECT_EQ(count("Product_Lb", "NoteName = '座套' and Father_Num = '00000201'"), 1);
    QTreeWidgetItem *top = findCategoryNode(tree, "所有产品");
    // The top node is not a category, so its name change is reverted and nothing is stored.
    top->setText(0, "改名");
    EXPECT_EQ(top->text(0), "所有产品");
    EXPECT_EQ(count("Product_Lb", "NoteName = '所有产品'"), 1);
}

TEST_F(ProductTest, EnterMovesThroughTheFieldsInOrder)
{
    TF_B_Product_Add dlg;
    ASSERT_TRUE(dlg.prepare());
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    QWidget *order[] = {edit(&dlg, "AdvEdit1"), edit(&dlg, "AdvEdit2"), edit(&dlg, "AdvEdit3"),
                        child<QComboBox>(&dlg, "AdvComboBox2"), child<QComboBox>(&dlg, "AdvComboBox3"),
                        edit(&dlg, "AdvEdit4"), edit(&dlg, "AdvEdit5"), edit(&dlg, "AdvEdit6"),
                        child<QPushButton>(&dlg, "Button1")};
    order[0]->setFocus();
    // Each Enter must land on the next widget in order. A combo counts when its line edit, a
    // child, holds focus.
    for (int i = 0; i + 1 < int(std::size(order)); ++i) {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << i;
        ASSERT_TRUE(focus == order[i] || focus->parentWidget() == order[i]) << i;
        QTest::keyClick(focus, Qt::Key_Return);
    }
    EXPECT_EQ(QApplication::focusWidget(), order[8]);
    // Enter ends on the save button and never saves.
    EXPECT_EQ(count("Product"), 0) << "Enter in the fields never saves";
}

// Twenty desks adding one product name at the same moment, each under its own code: the
// name is saved once and every other desk is refused.
TEST_F(ProductTest, TwentyDesksAddingOneNameAtOnceSaveItOnce)
{
    QSqlDatabase gate = openSecond("gate");
    // The test holds an advisory lock that every desk process waits on, so all of them try to save
    // at the same moment.
    execScript(gate, "select pg_advisory_lock(32343, 1)");
    std::vector<std::unique_ptr<QProcess>> desks;
    for (int i = 0; i < 20; ++i) {
        auto p = std::make_unique<QProcess>();
        // Each desk gets its own code, 50000 plus its index, with the same name, so only the name
        // can collide.
        p->start(KV_PRODUCT_DESK, {clusterServer(), databaseName(), QString::number(50000 + i), "同名产品"});
        ASSERT_TRUE(p->waitForStarted(test::PatienceMs));
        desks.push_back(std::move(p));
    }
    // Every desk at the gate of this test's database, however long twenty take to start.
    ASSERT_TRUE(test::waitUntil([&] { return test::desksAtGate(gate, 32343) == 20; }));
    execScript(gate, "select pg_advisory_unlock(32343, 1)");
    QStringList answers;
    for (auto &p : desks) {
        ASSERT_TRUE(p->waitForFinished(test::PatienceMs));
        EXPECT_EQ(p->exitCode(), 0);
        // Each desk prints either "saved" or the refusal it received.
        answers << QString::fromUtf8(p->readAllStandardOutput()).trimmed();
    }
    EXPECT_EQ(count("Product", "P_Name = '同名产品'"), 1);
    EXPECT_EQ(answers.count("saved"), 1);
    // Exactly one desk saves; the other nineteen get the duplicate-name refusal.
    EXPECT_EQ(answers.count("产品名称已经存在，请重新输入！"), 19) << answers.join(" | ").toStdString();
}
