/*
 * Tests the car-model catalogue: the add/modify dialog TF_B_Bed_Add and the list window TF_B_Bed
 * with its DataGrid. The fixture seeds Bed rows with SQL, fills the dialog's two line edits and
 * presses F5 to save, then checks rows with count. Message boxes, confirmations and modal dialogs
 * go through ui::seam, which records shown messages and plays scripted answers or handlers. Each
 * case clears that record first, so messages from one case do not carry into the next.
 */
#include "catalogue/BedStore.h"
#include "catalogue/TF_B_Bed.h"
#include "catalogue/TF_B_Bed_Add.h"
#include "util/Dialogs.h"
#include "widgets/DataGrid.h"
#include "ProductFixture.h"
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace kv;
using namespace kv::catalogue;

namespace {
class BedTest : public ProductTest {
protected:
    // Inserts one Bed row; the remark defaults to an empty string.
    void model(const char *text, const char *remark = "")
    {
        exec("insert into Bed (Bed_ID, Bed_bz) values (:v0, :v1)", {QString::fromUtf8(text), QString::fromUtf8(remark)});
    }
    // The dialog's save as the operator does it: text and remark typed, F5.
    static void type(QDialog *d, const QString &text, const QString &remark)
    {
        d->findChild<QLineEdit *>("AdvEdit1")->setText(text);
        d->findChild<QLineEdit *>("AdvEdit2")->setText(remark);
        QTest::keyClick(d, Qt::Key_F5);
    }
    // Reads the Bed_ID of every grid row in model order, after waitForTotals returns.
    static QStringList texts(const kv::widgets::DataGrid &g)
    {
        g.model()->waitForTotals();
        QStringList out;
        for (int r = 0; r < g.model()->rowCount(); ++r)
            out << g.model()->text(r, "Bed_ID");
        return out;
    }
};
} // namespace

// The stored row "宝马 X5" is renamed in turn to the other model exactly, to the same text in
// another case with spaces, to blanks, and to its own text padded with spaces. Only the last case
// saves, and it stores the remark " 新备注 " trimmed.
TEST_F(BedTest, RenameOntoAnotherModelIsRefusedWhateverItsCaseOrSpaces)
{
    model("Audi A4");
    model("宝马 X5", "旧备注");
    const struct {
        const char *text;
        const char *message; // empty: saved
    } cases[] = {
        {"Audi A4", "品牌车型已经存在，请重新输入！"},
        {"  audi a4 ", "品牌车型已经存在，请重新输入！"},
        {"  ", "品牌车型不能为空！"},
        {" 宝马 X5 ", ""}, // itself, with a new remark
    };
    for (const auto &c : cases) {
        ui::seam::clear();
        // A fresh dialog per case, so one refused save leaves no state in the next.
        TF_B_Bed_Add dlg;
        dlg.setModify({QString::fromUtf8("宝马 X5"), QString::fromUtf8("旧备注")});
        if (*c.message)
            ui::seam::expectMessage(QString::fromUtf8(c.message));
        type(&dlg, QString::fromUtf8(c.text), QString::fromUtf8(" 新备注 "));
        if (*c.message) {
            EXPECT_EQ(ui::seam::messages(), QStringList({QString::fromUtf8(c.message)})) << c.text;
            EXPECT_EQ(ui::seam::shown().back().caption, "系统提示");
            EXPECT_EQ(dlg.result(), 0);
            // A refused save leaves the stored row and its old remark untouched.
            EXPECT_EQ(count("Bed", "Bed_ID = '宝马 X5' and Bed_bz = '旧备注'"), 1);
        } else {
            EXPECT_TRUE(ui::seam::messages().isEmpty()) << ui::seam::messages().join(',').toStdString();
            EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
            EXPECT_EQ(count("Bed", "Bed_ID = '宝马 X5' and Bed_bz = '新备注'"), 1);
        }
    }
    // None of the cases inserted a row.
    EXPECT_EQ(count("Bed"), 2);
}

// Duplicate detection ignores letter case and leading spaces; both texts are trimmed before
// storing.
TEST_F(BedTest, AddRefusesADuplicateAndStoresTrimmedTexts)
{
    model("Audi A4");
    TF_B_Bed_Add dlg;
    EXPECT_EQ(dlg.windowTitle(), "添加品牌车型");
    ui::seam::expectMessage("品牌车型已经存在，请重新输入！");
    type(&dlg, " AUDI A4", "");
    EXPECT_EQ(ui::seam::messages(), QStringList({"品牌车型已经存在，请重新输入！"}));
    ui::seam::clear();
    // Enter in the remark saves.
    dlg.findChild<QLineEdit *>("AdvEdit1")->setText(" 奔驰 C200 ");
    QLineEdit *remark = dlg.findChild<QLineEdit *>("AdvEdit2");
    remark->setText("  黑色 ");
    // Return in the remark field saves like F5.
    QTest::keyClick(remark, Qt::Key_Return);
    EXPECT_TRUE(ui::seam::messages().isEmpty()) << ui::seam::messages().join(',').toStdString();
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    EXPECT_EQ(count("Bed", "Bed_ID = '奔驰 C200' and Bed_bz = '黑色'"), 1);
}

// The Reservation row references "Benz C200" by text. Neither the rename nor the delete changes
// it, while the grid moves its cursor to the new text.
TEST_F(BedTest, RenameAndDeleteLeaveTheCarsTextAndTheListFollowsTheNewText)
{
    model("Audi A4");
    model("Benz C200");
    model("Chery QQ");
    exec("insert into Reservation (Member_ID, Bed_ID) values ('0000001', 'Benz C200')");
    TF_B_Bed w;
    auto *grid = w.findChild<kv::widgets::DataGrid *>("DBGridEh1");
    EXPECT_EQ(texts(*grid), QStringList({"Audi A4", "Benz C200", "Chery QQ"}));
    // Positions the current row so that F3 and F4 act on "Benz C200".
    ASSERT_TRUE(grid->locate("Bed_ID", "Benz C200"));
    // Handles the modify dialog that F3 opens; it must show the current row's text.
    ui::seam::modal([](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), "修改品牌车型");
        EXPECT_EQ(d->findChild<QLineEdit *>("AdvEdit1")->text(), "Benz C200");
        type(d, "Zotye T600", "");
        return d->result();
    });
    QTest::keyClick(grid->view(), Qt::Key_F3);
    EXPECT_EQ(grid->currentText("Bed_ID"), "Zotye T600");
    EXPECT_EQ(count("Bed", "Bed_ID = 'Benz C200'"), 0);

    ui::seam::clear();
    // Confirms the delete question that F4 asks.
    ui::seam::answer(true);
    QTest::keyClick(grid->view(), Qt::Key_F4);
    EXPECT_EQ(ui::seam::messages(), QStringList({"是否要删除该品牌车型信息？"}));
    EXPECT_EQ(count("Bed", "Bed_ID = 'Zotye T600'"), 0);
    // Each delete writes one Sys_Log line naming the deleted model.
    EXPECT_EQ(count("Sys_Log", "NR = '删除车型：Zotye T600'"), 1);
    EXPECT_EQ(texts(*grid), QStringList({"Audi A4", "Chery QQ"}));
    EXPECT_EQ(count("Reservation", "Bed_ID = 'Benz C200'"), 1);
}
