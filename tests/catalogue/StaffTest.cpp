/*
 * Tests the staff store and windows on ProductTest's fixture, seeded with two staff categories. It
 * covers the save refusals, trimming, the derived short code, renames that carry over to StaffTC
 * commission rows, and a delete that is refused while the person is in use. It also covers the
 * list filter, the add dialog's category choices, category renames that move staff and
 * Deduct_Program schemes inside one transaction, and the category editor dialog reached from the
 * staff dialog.
 */
#include "catalogue/StaffStore.h"
#include "catalogue/TF_B_Staff.h"
#include "catalogue/TF_B_Staff_Add.h"
#include "catalogue/TF_B_Staff_lb.h"
#include "data/SavePattern.h"
#include "util/Dialogs.h"
#include "widgets/DataGrid.h"
#include "ProductFixture.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

using namespace kv;
using namespace kv::catalogue;
using namespace kv::data;

namespace {
class StaffTest : public ProductTest {
protected:
    void SetUp() override
    {
        ProductTest::SetUp();
        exec("delete from Staff_LB");
        exec("insert into Staff_LB (Staff_LB) values ('洗车工'), ('美容师')");
    }
    void person(const char *code, const char *name, const char *category)
    {
        exec("insert into Staff (Staff_ID, Staff_Name, Staff_LB) values (:v0, :v1, :v2)",
             {code, QString::fromUtf8(name), QString::fromUtf8(category)});
    }
    static StaffRecord record(const char *code, const char *name, const char *category = "洗车工")
    {
        StaffRecord s;
        s.Staff_ID = code;
        s.Staff_Name = QString::fromUtf8(name);
        s.Staff_LB = QString::fromUtf8(category);
        return s;
    }
    int categoryId(const char *name)
    {
        return scalar("select id from Staff_LB where Staff_LB = :v0", {QString::fromUtf8(name)}).toInt();
    }
};
} // namespace

TEST_F(StaffTest, NamesAreUniqueWhateverTheSpacesAndARenameFollowsTheCommissionLines)
{
    person("00001", "张三", "洗车工");
    struct Case {
        // Each case is one refusal. The name check runs after trimming, so " 张三 " clashes with the
        // existing 张三.
        const char *code, *name, *category, *refusal;
    } cases[] = {
        {" ", "李四", "洗车工", "员工编号不能为空！"},
        {"00002", " ", "洗车工", "员工名称不能为空！"},
        {"00002", "李四", "", "员工类别不能为空！"},
        {"00002", " 张三 ", "洗车工", "员工姓名已经存在，请重新输入！"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(saveInTransaction([&](data::Tx &tx) { staff::save(tx, record(c.code, c.name, c.category), SaveMode::Add); }).text,
                  QString::fromUtf8(c.refusal));
    // The code and name are stored trimmed, and the short code LS is derived from 李四.
    EXPECT_TRUE(saveInTransaction([&](data::Tx &tx) { staff::save(tx, record(" 00002 ", " 李四 "), SaveMode::Add); }).saved());
    EXPECT_EQ(count("Staff", "Staff_ID = '00002' and Staff_Name = '李四' and Staff_Name_Code = 'LS'"), 1);

    // A commission line names 张三. Renaming 00001 to 李四 clashes with 00002, while renaming it to
    // 张三丰 also rewrites the StaffTC row.
    exec("insert into StaffTC (Staff_name) values ('张三')");
    EXPECT_EQ(saveInTransaction([&](data::Tx &tx) { staff::save(tx, record("00001", "李四"), SaveMode::Modify); }).text,
              "员工姓名已经存在，请重新输入！");
    EXPECT_TRUE(saveInTransaction([&](data::Tx &tx) { staff::save(tx, record("00001", "张三丰"), SaveMode::Modify); }).saved());
    EXPECT_EQ(count("StaffTC", "Staff_name = '张三丰'"), 1);

    TF_B_Staff w;
    auto *grid = w.findChild<widgets::DataGrid *>("DBGridEh1");
    // 00001 is still referenced by its commission line, so its delete is refused after the
    // question. 00002 is deleted and logged.
    ASSERT_TRUE(grid->locate("Staff_ID", "00001"));
    ui::seam::answer(true);
    ui::seam::expectMessage("该员工已经在使用，不能删除！");
    QTest::keyClick(grid->view(), Qt::Key_F4);
    EXPECT_EQ(ui::seam::messages(), QStringList({"是否要删除该员工？", "该员工已经在使用，不能删除！"}));
    ui::seam::clear();
    ASSERT_TRUE(grid->locate("Staff_ID", "00002"));
    ui::seam::answer(true);
    QTest::keyClick(grid->view(), Qt::Key_F4);
    EXPECT_EQ(count("Staff"), 1);
    EXPECT_EQ(count("Sys_Log", "NR = '删除员工信息：00002;李四'"), 1);
}

TEST_F(StaffTest, TheListFiltersByCategoryAndTheDialogOffersTheListsCategories)
{
    person("00001", "张三", "洗车工");
    person("00002", "王五", "美容师");
    TF_B_Staff w;
    auto *grid = w.findChild<widgets::DataGrid *>("DBGridEh1");
    auto *filter = w.findChild<QComboBox *>("AdvComboBox1");
    // The filter holds "所有类别" and the two categories. Index 2 is 美容师, which leaves only 00002.
    ASSERT_EQ(filter->count(), 3);
    EXPECT_EQ(filter->itemText(0), "所有类别");
    EXPECT_EQ(grid->model()->rowCount(), 2);
    filter->setCurrentIndex(2);
    grid->model()->waitForTotals();
    ASSERT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(grid->model()->text(0, "Staff_ID"), "00002");

    ui::seam::modal([](QDialog *d) {
        auto *c = d->findChild<QComboBox *>("AdvComboBox1");
        EXPECT_EQ(c->count(), 2);
        EXPECT_EQ(c->currentText(), "洗车工");
        // The add dialog offers the two categories without the "all" entry, selects the first one,
        // and proposes the next code, 00003.
        EXPECT_EQ(d->findChild<QLineEdit *>("AdvEdit1")->text(), "00003");
        d->findChild<QLineEdit *>("AdvEdit2")->setText("赵六");
        c->setCurrentIndex(1);
        d->findChild<QCheckBox *>("CheckBox3")->setChecked(false);
        QTest::keyClick(d->findChild<QLineEdit *>("AdvEdit3"), Qt::Key_Return); // Enter in the remark saves
        return d->result();
    });
    QTest::keyClick(grid->view(), Qt::Key_F2);
    EXPECT_TRUE(ui::seam::messages().isEmpty()) << ui::seam::messages().join(',').toStdString();
    EXPECT_EQ(count("Staff", "Staff_ID = '00003' and Staff_Name = '赵六' and Staff_LB = '美容师'"), 1);
}

TEST_F(StaffTest, ACategoryRenameMovesStaffAndSchemesOrNothingAtAll)
{
    person("00001", "张三", "洗车工");
    person("00002", "无类别", "");
    exec("insert into Deduct_Program (zt, T_ID, Staff_LB) values (1, '00001', '洗车工'), (1, '00001', '美容师')");
    const int id = categoryId("洗车工");
    struct Case {
        const char *name, *refusal;
    } refusals[] = {{" ", "类别名称不能为空！"}, {" 美容师 ", "该类别已经存在，请重新输入！"}};
    for (const Case &c : refusals)
        EXPECT_EQ(saveInTransaction([&](data::Tx &tx) { staff::renameCategory(tx, id, QString::fromUtf8(c.name)); }).text,
                  QString::fromUtf8(c.refusal));
    EXPECT_EQ(saveInTransaction([&](data::Tx &tx) { staff::addCategory(tx, "美容师"); }).text, "该类别已经存在，请重新输入！");

    // The last statement fails: the category, its staff and its schemes keep the old name.
    exec("create function fail_dp() returns trigger language plpgsql as $$ begin raise exception 'scheme locked'; end $$");
    exec("create trigger fail_dp before update on Deduct_Program for each row execute function fail_dp()");
    const SaveOutcome failed = saveInTransaction([&](data::Tx &tx) { staff::renameCategory(tx, id, "洗车师"); });
    EXPECT_EQ(failed.status, SaveOutcome::Failed);
    EXPECT_EQ(count("Staff_LB", "Staff_LB = '洗车工'"), 1);
    EXPECT_EQ(count("Staff", "Staff_LB = '洗车工'"), 1);
    exec("drop trigger fail_dp on Deduct_Program");

    EXPECT_TRUE(saveInTransaction([&](data::Tx &tx) { staff::renameCategory(tx, id, "洗车师"); }).saved());
    EXPECT_EQ(count("Staff", "Staff_LB = '洗车师'"), 1);
    EXPECT_EQ(count("Deduct_Program", "Staff_LB = '洗车师'"), 1);
    // Only the scheme of the renamed category follows the rename; the 美容师 scheme is untouched.
    EXPECT_EQ(count("Deduct_Program", "Staff_LB = '美容师'"), 1);
    // A new category moves nobody, not even staff without one.
    EXPECT_TRUE(saveInTransaction([&](data::Tx &tx) { staff::addCategory(tx, "学徒"); }).saved());
    // Adding a category leaves staff with an empty category as they were.
    EXPECT_EQ(count("Staff", "Staff_LB = ''"), 1);
}

TEST_F(StaffTest, TheCategoryEditorDropsARefusedNameAndRefillsTheStaffDialog)
{
    person("00001", "张三", "洗车工");
    TF_B_Staff_Add dlg;
    // The staff dialog starts on the second category, 美容师. It stays selected after the rename
    // below and after the refill.
    dlg.setCategories(staff::categoryNames(), 1);
    ui::seam::modal([this](QDialog *d) {
        auto *grid = d->findChild<QTableWidget *>("DBGridEh1");
        EXPECT_EQ(grid->rowCount(), 2);
        // A taken name is refused and its row dropped.
        QTest::mouseClick(d->findChild<QPushButton *>("Button1"), Qt::LeftButton);
        ui::seam::expectMessage("该类别已经存在，请重新输入！");
        grid->item(2, 0)->setText("美容师");
        EXPECT_EQ(ui::seam::messages(), QStringList({"该类别已经存在，请重新输入！"}));
        EXPECT_EQ(grid->rowCount(), 2);
        // A rename is written at once.
        ui::seam::clear();
        grid->item(1, 0)->setText("高级美容师");
        EXPECT_TRUE(ui::seam::messages().isEmpty());
        EXPECT_EQ(count("Staff_LB", "Staff_LB = '高级美容师'"), 1);
        // A used category is refused before the question.
        grid->setCurrentCell(0, 0);
        ui::seam::expectMessage("该类别有员工在使用，不能删除！");
        QTest::mouseClick(d->findChild<QPushButton *>("Button3"), Qt::LeftButton);
        EXPECT_EQ(ui::seam::messages(), QStringList({"该类别有员工在使用，不能删除！"}));
        // A new name typed and left open is written by 退出.
        ui::seam::clear();
        QTest::mouseClick(d->findChild<QPushButton *>("Button1"), Qt::LeftButton);
        QLineEdit *editor = nullptr;
        // The new row's inline editor is the only visible line edit in the viewport.
        for (QLineEdit *e : grid->viewport()->findChildren<QLineEdit *>())
            if (!e->isHidden())
                editor = e;
        EXPECT_NE(editor, nullptr);
        if (editor)
            editor->setText("学徒");
        // Exiting with Button4 commits the open edit, so 学徒 is written with no message.
        QTest::mouseClick(d->findChild<QPushButton *>("Button4"), Qt::LeftButton);
        EXPECT_TRUE(ui::seam::messages().isEmpty()) << ui::seam::messages().join(',').toStdString();
        return d->result();
    });
    // SpeedButton1 opens the category editor. When it closes, the staff dialog's list is refilled
    // with all three names.
    QTest::mouseClick(dlg.findChild<QToolButton *>("SpeedButton1"), Qt::LeftButton);
    EXPECT_EQ(count("Staff_LB", "Staff_LB = '学徒'"), 1);
    auto *c = dlg.findChild<QComboBox *>("AdvComboBox1");
    EXPECT_EQ(c->count(), 3);
    EXPECT_EQ(c->currentText(), "高级美容师");
}
