/*
 * Tests the supplier list TF_Set_Provide, its add and modify dialog TF_Set_ProvideAdd, and the
 * stored "continue" setting. The dialog refuses a blank code, a blank name and a duplicate code,
 * and moves the focus to the offending field. It allows a duplicate name and derives a short code.
 * The tests also cover how the continue box is stored, a one-supplier mode, a continued add, the
 * delete checks against stock lines, the hiding of disabled suppliers, and export and print
 * reached from keys, the menu and the toolbar.
 */
#include "catalogue/SupplierStore.h"
#include "catalogue/TF_Set_Provide.h"
#include "catalogue/TF_Set_ProvideAdd.h"
#include "util/Dialogs.h"
#include "util/Settings.h"
#include "widgets/DataGrid.h"
#include "ProductFixture.h"
#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace kv;
using namespace kv::catalogue;

namespace {
class SupplierTest : public ProductTest {
protected:
    void supplier(const char *code, const char *name, int stop = 0)
    {
        exec("insert into ProvideBasic (Provide_id, Provide_Name, Provide_Stop) values (:v0, :v1, :v2)",
             {code, QString::fromUtf8(name), stop});
    }
    static QLineEdit *edit(QObject *w, const char *name) { return w->findChild<QLineEdit *>(name); }
    static QCheckBox *box(QObject *w, const char *name) { return w->findChild<QCheckBox *>(name); }
    static QStringList codes(const kv::widgets::DataGrid &g)
    {
        g.model()->waitForTotals();
        QStringList out;
        for (int r = 0; r < g.model()->rowCount(); ++r)
            out << g.model()->text(r, "Provide_id");
        return out;
    }
};
} // namespace

TEST_F(SupplierTest, ADuplicateCodeIsRefusedAndADuplicateNameAllowed)
{
    supplier("S01", "华通汽配");
    TF_Set_ProvideAdd dlg;
    // With continue unticked, a successful save closes the dialog instead of clearing it for
    // another.
    box(&dlg, "CheckBox3")->setChecked(false);
    const struct {
        const char *code, *name, *message, *field;
    } refusals[] = {
        {" ", "x", "供货商编号不能为空，请重新输入！", "AdvEdit1"},
        {"S02", "  ", "供货商名称不能为空，请重新输入！", "AdvEdit2"},
        {" S01 ", "新厂", "该供货商编号已经存在，请重新输入！", "AdvEdit1"},
    };
    // The dialog is shown and activated so that the focus checks below see real focus.
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    for (const auto &c : refusals) {
        ui::seam::clear();
        edit(&dlg, "AdvEdit1")->setText(c.code);
        edit(&dlg, "AdvEdit2")->setText(QString::fromUtf8(c.name));
        ui::seam::expectMessage(QString::fromUtf8(c.message));
        QTest::keyClick(&dlg, Qt::Key_F5);
        EXPECT_EQ(ui::seam::messages(), QStringList({QString::fromUtf8(c.message)}));
        EXPECT_EQ(ui::seam::shown().back().caption, "系统信息");
        EXPECT_EQ(QApplication::focusWidget(), edit(&dlg, c.field)) << c.field;
    }
    ui::seam::clear();
    edit(&dlg, "AdvEdit1")->setText(" S02 ");
    edit(&dlg, "AdvEdit2")->setText("华通汽配");
    edit(&dlg, "AdvEdit3")->setText(" 王 ");
    box(&dlg, "CheckBox1")->setChecked(true);
    // Enter in the remark field saves. The duplicate name is accepted, the short code HTQP is
    // derived, and the code is trimmed while the linkman keeps its spaces.
    QTest::keyClick(edit(&dlg, "AdvEdit7"), Qt::Key_Return); // Enter in the remark saves
    EXPECT_TRUE(ui::seam::messages().isEmpty()) << ui::seam::messages().join(',').toStdString();
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    EXPECT_EQ(count("ProvideBasic", "Provide_id = 'S02' and Provide_Name = '华通汽配' and Provide_NameShort = 'HTQP' "
                                    "and Provide_Linkman = ' 王 ' and Provide_Stop = 1"),
              1);
}

TEST_F(SupplierTest, OnlyTheOperatorsClickIsStoredAndHidingTheBoxAddsOne)
{
    EXPECT_TRUE(settings::read(settings::F_Set_ProvideAdd_Continue));
    {
        TF_Set_ProvideAdd dlg;
        EXPECT_TRUE(box(&dlg, "CheckBox3")->isChecked());
        // Setting the box from code does not write the setting; only a click by the operator does.
        box(&dlg, "CheckBox3")->setChecked(false); // not the operator's click
    }
    EXPECT_TRUE(settings::read(settings::F_Set_ProvideAdd_Continue));
    {
        TF_Set_ProvideAdd dlg;
        dlg.show();
        QTest::mouseClick(box(&dlg, "CheckBox3"), Qt::LeftButton);
        EXPECT_FALSE(settings::read(settings::F_Set_ProvideAdd_Continue));
        QTest::mouseClick(box(&dlg, "CheckBox3"), Qt::LeftButton);
        EXPECT_TRUE(settings::read(settings::F_Set_ProvideAdd_Continue));
    }
    // A purchase window's add: one supplier, then the code and name come back.
    TF_Set_ProvideAdd dlg;
    // In one-supplier mode the continue box is not used, so the setting stays unchanged. After one
    // save the dialog closes and returns the trimmed code and the name.
    dlg.oneOnly();
    edit(&dlg, "AdvEdit1")->setText(" P9 ");
    edit(&dlg, "AdvEdit2")->setText("远方");
    QTest::keyClick(&dlg, Qt::Key_F5);
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    EXPECT_EQ(dlg.code(), "P9");
    EXPECT_EQ(dlg.name(), "远方");
    EXPECT_TRUE(settings::read(settings::F_Set_ProvideAdd_Continue));
}

TEST_F(SupplierTest, AContinuedAddKeepsTheCodeSoItsRepeatIsRefused)
{
    TF_Set_ProvideAdd dlg;
    QStringList continued;
    // After a continued save the callback receives the code and the dialog stays open with result
    // 0. The code is kept while the other fields are cleared, so saving again with that code is
    // refused.
    dlg.onSavedAndContinued = [&](const QString &code) { continued << code; };
    edit(&dlg, "AdvEdit1")->setText("A1");
    edit(&dlg, "AdvEdit2")->setText("甲");
    edit(&dlg, "AdvEdit5")->setText("东街");
    box(&dlg, "CheckBox1")->setChecked(true);
    QTest::keyClick(&dlg, Qt::Key_F5);
    EXPECT_EQ(continued, QStringList({"A1"}));
    EXPECT_EQ(dlg.result(), 0);
    EXPECT_EQ(edit(&dlg, "AdvEdit1")->text(), "A1");
    EXPECT_EQ(edit(&dlg, "AdvEdit2")->text(), "");
    EXPECT_EQ(edit(&dlg, "AdvEdit5")->text(), "");
    EXPECT_FALSE(box(&dlg, "CheckBox1")->isChecked());
    edit(&dlg, "AdvEdit2")->setText("乙");
    ui::seam::expectMessage("该供货商编号已经存在，请重新输入！");
    QTest::keyClick(&dlg, Qt::Key_F5);
    EXPECT_EQ(ui::seam::messages(), QStringList({"该供货商编号已经存在，请重新输入！"}));
    EXPECT_EQ(count("ProvideBasic"), 1);
}

TEST_F(SupplierTest, DeleteIsRefusedBeforeTheQuestionOnlyForPurchaseAndReturnLines)
{
    supplier("S01", "进货商");
    supplier("S02", "退货商");
    supplier("0000001", "与卡号同码");
    // Purchase lines (zt 2) and return lines (zt 3) block a supplier's delete. The sale line (zt
    // 6) whose DW_ID equals a supplier code does not.
    exec("insert into StockChange (P_ID, zt, sl, DW_ID) values ('00001', 2, 5, 'S01'), ('00001', 3, 1, 'S02'), "
         "('00001', 6, 1, '0000001')"); // a sale carries the member's card number
    TF_Set_Provide w;
    auto *grid = w.findChild<kv::widgets::DataGrid *>("DBGridEh1");
    for (const char *code : {"S01", "S02"}) {
        ui::seam::clear();
        ASSERT_TRUE(grid->locate("Provide_id", code));
        ui::seam::expectMessage("该供货商已经有往来账务，不能删除！");
        QTest::keyClick(grid->view(), Qt::Key_F4);
        // For a blocked supplier the refusal is the only message; no question is asked.
        EXPECT_EQ(ui::seam::messages(), QStringList({"该供货商已经有往来账务，不能删除！"})) << code;
        EXPECT_EQ(ui::seam::shown().back().caption, "系统信息");
    }
    ui::seam::clear();
    ASSERT_TRUE(grid->locate("Provide_id", "0000001"));
    ui::seam::answer(true);
    QTest::keyClick(grid->view(), Qt::Key_F4);
    EXPECT_EQ(ui::seam::messages(), QStringList({"是否要删除该供货商信息吗?"}));
    EXPECT_EQ(codes(*grid), QStringList({"S01", "S02"}));
    // No Sys_Log row is expected after this delete.
    EXPECT_EQ(count("Sys_Log"), 0);
}

TEST_F(SupplierTest, TheListHidesDisabledSuppliersAndSwapsThePrintAndExportKeys)
{
    supplier("S01", "在用");
    supplier("S02", "停用", 1);
    TF_Set_Provide w;
    auto *grid = w.findChild<kv::widgets::DataGrid *>("DBGridEh1");
    // A supplier with Provide_Stop 1 is hidden until CheckBox1 is ticked.
    EXPECT_EQ(codes(*grid), QStringList({"S01"}));
    box(&w, "CheckBox1")->setChecked(true);
    EXPECT_EQ(codes(*grid), QStringList({"S01", "S02"}));
    EXPECT_EQ(w.findChild<QLabel *>("StatusBar1")->text(), "  F2-添加 F3-修改 F4-删除 F5-导出 F6-打印 Esc-退出");

    // Export: the file dialog, cancelled.
    ui::seam::file(QString());
    QTest::keyClick(grid->view(), Qt::Key_F5);
    ASSERT_EQ(ui::seam::shown().size(), 1);
    EXPECT_EQ(ui::seam::shown()[0].kind, ui::Shown::File);

    // Print: the preview, also for an empty list.
    ui::seam::clear();
    exec("delete from ProvideBasic");
    box(&w, "CheckBox1")->setChecked(false);
    ASSERT_TRUE(grid->isEmpty());
    // The print preview opens even when the list is empty.
    ui::seam::modal([](QDialog *d) {
        EXPECT_EQ(d->objectName(), "PrintPreview");
        return int(QDialog::Rejected);
    });
    QTest::keyClick(grid->view(), Qt::Key_F6);
    ASSERT_EQ(ui::seam::shown().size(), 1);
    EXPECT_EQ(ui::seam::shown()[0].text, "PrintPreview");
}

TEST_F(SupplierTest, AModifyRewritesAllButTheCode)
{
    supplier("S01", "旧名");
    TF_Set_Provide w;
    auto *grid = w.findChild<kv::widgets::DataGrid *>("DBGridEh1");
    ui::seam::modal([](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), "修改供货商");
        // The modify dialog disables the code field and hides the continue box. A save then
        // rewrites the other fields, and the grid shows the new name on the current row.
        EXPECT_FALSE(edit(d, "AdvEdit1")->isEnabled());
        EXPECT_TRUE(box(d, "CheckBox3")->isHidden());
        edit(d, "AdvEdit2")->setText("新名");
        edit(d, "AdvEdit4")->setText("1380000");
        QTest::keyClick(d, Qt::Key_F5);
        return d->result();
    });
    QTest::keyClick(grid->view(), Qt::Key_F3);
    EXPECT_TRUE(ui::seam::messages().isEmpty()) << ui::seam::messages().join(',').toStdString();
    EXPECT_EQ(count("ProvideBasic", "Provide_id = 'S01' and Provide_Name = '新名' and Provide_Tel = '1380000'"), 1);
    EXPECT_EQ(grid->currentText("Provide_Name"), "新名");
}

// Wherever the focus is, and from the menu and the toolbar, F5 and "导出" write the
// sheet, F6 and "打印" preview the print.
TEST_F(SupplierTest, F5ExportsAndF6PrintsFromTheKeysTheMenuAndTheToolbar)
{
    supplier("S01", "华美汽配");
    supplier("S02", "停用商行", 1);
    TF_Set_Provide w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto *grid = w.findChild<kv::widgets::DataGrid *>("DBGridEh1");
    ASSERT_EQ(codes(*grid), QStringList({"S01"}));
    QTemporaryDir dir;
    int n = 0;
    // Each export writes a new file in the temporary folder and must show the file dialog and then
    // the completion message. pending() of 0 means every queued expectation was used.
    auto exports = [&](const std::function<void()> &press, const char *how) {
        SCOPED_TRACE(how);
        ui::seam::clear();
        const QString path = dir.filePath(QStringLiteral("out%1.xlsx").arg(++n));
        ui::seam::file(path);
        ui::seam::expectMessage("导出完成！");
        press();
        EXPECT_TRUE(QFileInfo(path).size() > 0);
        EXPECT_EQ(ui::seam::pending(), 0);
        ASSERT_EQ(ui::seam::shown().size(), 2);
        EXPECT_EQ(ui::seam::shown()[0].kind, ui::Shown::File);
        EXPECT_EQ(ui::seam::shown()[1].text, "导出完成！");
    };
    auto prints = [&](const std::function<void()> &press, const char *how) {
        SCOPED_TRACE(how);
        ui::seam::clear();
        ui::seam::modal([](QDialog *d) {
            EXPECT_EQ(d->objectName(), "PrintPreview");
            return int(QDialog::Rejected);
        });
        press();
        EXPECT_EQ(ui::seam::pending(), 0);
        ASSERT_EQ(ui::seam::shown().size(), 1);
        EXPECT_EQ(ui::seam::shown()[0].text, "PrintPreview");
    };
    QWidget *check = box(&w, "CheckBox1");
    // The keys are pressed with the focus on the grid, on the check box and on the window itself.
    for (QWidget *focus : {static_cast<QWidget *>(grid->view()), check, static_cast<QWidget *>(&w)}) {
        const std::string where = focus->objectName().toStdString();
        focus->setFocus();
        exports([&] { QTest::keyClick(focus, Qt::Key_F5); }, where.c_str());
        prints([&] { QTest::keyClick(focus, Qt::Key_F6); }, where.c_str());
    }
    QAction *exportEntry = nullptr;
    QAction *printEntry = nullptr;
    QStringList entries;
    for (QAction *a : w.findChild<QMenu *>("PopupMenu1")->actions())
        if (a->isVisible() && !a->isSeparator())
            entries << a->text();
    // Only visible entries that are not separators are compared.
    EXPECT_EQ(entries, QStringList({"设置显示列", "添加供货商", "修改供货商", "删除供货商", "导    出", "打    印"}));
    for (QAction *a : w.findChild<QMenu *>("PopupMenu1")->actions()) {
        if (a->text() == "导    出")
            exportEntry = a;
        if (a->text() == "打    印")
            printEntry = a;
    }
    ASSERT_TRUE(exportEntry && printEntry);
    exports([&] { exportEntry->trigger(); }, "menu");
    prints([&] { printEntry->trigger(); }, "menu");
    exports([&] { QTest::mouseClick(w.findChild<QToolButton *>("ExportButton"), Qt::LeftButton); }, "toolbar");
    prints([&] { QTest::mouseClick(w.findChild<QToolButton *>("PrintButton"), Qt::LeftButton); }, "toolbar");
}
