/*
 * Tests SheetImportWindow and its SheetImport, which read an xlsx file chosen through
 * ui::seam::file and imported row by row. Each test writes a sheet into a temporary directory,
 * clicks choose and calls run with a lambda that names the row and a lambda that handles it. run
 * logs each row to the memo, advances the progress bar and keeps input off except for the stop. A
 * run ends at the first empty key or when stopped after the current row. The tests also check how
 * a row limit on reading decides which row the memo names as not imported.
 */
#include "widgets/SheetImport.h"
#include "util/Dialogs.h"
#include "SheetFile.h"
#include "WindowTest.h"
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>

using namespace kv;
using namespace kv::widgets;

namespace {

// Fixture providing the application window setup for these tests.
class SheetImportTest : public test::WindowTest {};

// A bare window with the widgets the import drives.
struct Window : SheetImportWindow {
    QLineEdit file;
    QTableWidget grid;
    QPushButton choose, import, exit, done;
    QProgressBar progress;
    QPlainTextEdit memo;
    QStackedWidget pages;
    // Builds a minimal window: the widgets become children and setUpImport receives the headers,
    // the widget bundle, the exit button and the done button.
    Window() : SheetImportWindow(nullptr)
    {
        for (QWidget *w : std::initializer_list<QWidget *>{&file, &grid, &choose, &import, &exit, &done, &progress, &memo})
            w->setParent(this);
        pages.setParent(this);
        // Two pages so that finished() has a second page to switch to.
        pages.addWidget(new QWidget);
        pages.addWidget(new QWidget);
        setUpImport({"编号", "名称"}, {this, &file, &grid, &import, {&choose, &exit}, &progress, &memo, &pages}, &exit, &done);
    }
    using SheetImportWindow::finished;
    using SheetImportWindow::reject;
    using SheetImportWindow::sheetImport;
};

TEST_F(SheetImportTest, WhileTheRowsRunTheWindowTakesNoInputButTheStop)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("rows.xlsx");
    // The sheet's headers are in reverse order, so the import has to match columns by header name.
    ASSERT_TRUE(test::writeSheet(path, {{"名称", "编号"}, {"甲", "1"}, {"乙", "2"}, {"丙", ""}, {"丁", "4"}}));
    Window w;
    w.show();
    ui::seam::file(path);
    QTest::mouseClick(&w.choose, Qt::LeftButton);
    ASSERT_TRUE(w.import.isEnabled());
    // "编号" is the sheet's second column, so column(0) is 2 and column(1) is 1.
    EXPECT_EQ(w.sheetImport().column(0), 2);
    EXPECT_EQ(w.sheetImport().column(1), 1);

    QStringList seen;
    // Row 4's 编号 cell is empty and the run stops there, so 0 selects the column whose empty cell
    // ends the run; the lambda supplies the name shown in the memo.
    const SheetImport::Tally t = w.sheetImport().run(
        0, QStringLiteral("测试"), [&](int row) { return w.sheetImport().cell(row, 1); },
        [&](data::Tx &, int row) {
            EXPECT_FALSE(w.choose.isEnabled());
            EXPECT_TRUE(w.exit.isEnabled()); // it stops the run
            EXPECT_FALSE(w.import.isEnabled());
            // Return and a click on done during the run must not close the window or finish the
            // import.
            QTest::keyClick(&w, Qt::Key_Return);
            QTest::mouseClick(&w.done, Qt::LeftButton);
            EXPECT_TRUE(w.isVisible());
            seen << QString::number(row);
            // A throw marks the row failed, and its message becomes the failure reason in the
            // memo.
            if (row == 3)
                throw std::runtime_error("第二行出错");
            // Notes returned by a successful row are joined with semicolons inside brackets after
            // its success line.
            return QStringList({"单价不是数字，按0导入", "日期无法识别"});
        });
    EXPECT_EQ(seen, QStringList({"2", "3"})); // up to the first empty key
    EXPECT_EQ(t.succeeded, 1);
    EXPECT_EQ(t.failed, 1);
    EXPECT_EQ(w.memo.toPlainText(), "开始导入数据\n"
                                    "第2行：导入测试：甲成功（单价不是数字，按0导入；日期无法识别）\n"
                                    "第3行：导入测试：乙失败，失败原因：第二行出错");
    // Both bounds equal the two rows handled before the empty key.
    EXPECT_EQ(w.progress.maximum(), 2);
    EXPECT_EQ(w.progress.value(), 2);
    EXPECT_TRUE(w.choose.isEnabled());
    EXPECT_TRUE(w.exit.isEnabled());
    // After finished(), the window reports an import and shows page 1; Esc now closes it because
    // no run is active.
    w.finished();
    EXPECT_TRUE(w.imported());
    EXPECT_EQ(w.pages.currentIndex(), 1);
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
}

// Each way of stopping fires during row 3, so row 3 completes, row 4 is never handled and the memo
// ends by naming row 4.
TEST_F(SheetImportTest, EscExitOrClosingStopsTheRunAfterTheCurrentRow)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("rows.xlsx");
    ASSERT_TRUE(test::writeSheet(path, {{"编号", "名称"}, {"1", "甲"}, {"2", "乙"}, {"3", "丙"}, {"4", "丁"}}));
    const struct {
        const char *what;
        std::function<void(Window &)> stop;
    } cases[] = {
        {"Esc", [](Window &w) { QTest::keyClick(&w, Qt::Key_Escape); }},
        {"退出", [](Window &w) { QTest::mouseClick(&w.exit, Qt::LeftButton); }},
        {"closing", [](Window &w) { w.close(); }},
    };
    for (const auto &c : cases) {
        Window w;
        w.show();
        ui::seam::file(path);
        QTest::mouseClick(&w.choose, Qt::LeftButton);
        QStringList seen;
        const SheetImport::Tally t = w.sheetImport().run(
            0, QStringLiteral("测试"), [&](int row) { return w.sheetImport().cell(row, 1); },
            [&](data::Tx &, int row) {
                seen << QString::number(row);
                if (row == 3)
                    c.stop(w);
                return QStringList();
            });
        EXPECT_EQ(seen, QStringList({"2", "3"})) << c.what;
        EXPECT_EQ(t.succeeded, 2) << c.what;
        EXPECT_EQ(w.memo.toPlainText(), "开始导入数据\n第2行：导入测试：甲成功\n第3行：导入测试：乙成功\n"
                                        "导入已中止，第4行起未导入")
            << c.what;
        // A stop ends the run but leaves the window open.
        EXPECT_TRUE(w.isVisible()) << c.what;
        QTest::mouseClick(&w.exit, Qt::LeftButton); // the run is over: it closes
        EXPECT_FALSE(w.isVisible()) << c.what;
    }
}

TEST_F(SheetImportTest, RowsPastTheLastReadAreNamed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("rows.xlsx");
    ASSERT_TRUE(test::writeSheet(path, {{"编号", "名称"}, {"1", "甲"}, {"2", "乙"}, {"3", "丙"}, {"", "丁"}}));
    const struct {
        // The limit counts sheet rows including the header: rows 3 reads the header and rows 2 to
        // 3, so reading stops before row 4.
        int rows; // read
        const char *last; // the memo's last line
    } cases[] = {
        {3, "第4行起未导入"},
        {4, "第5行起未导入"},          // row 5 holds a name: it is not read
        {5, "第4行：导入测试：丙成功"}, // row 5 is read, its empty key ends the run
        {6, "第4行：导入测试：丙成功"},
    };
    for (const auto &c : cases) {
        Window w;
        SheetReader::Limits limits;
        limits.rows = c.rows;
        // Set before choosing the file so the reading of the sheet applies the limit.
        w.sheetImport().setSheetLimits(limits);
        ui::seam::file(path);
        QTest::mouseClick(&w.choose, Qt::LeftButton);
        w.sheetImport().run(
            0, QStringLiteral("测试"), [&](int row) { return w.sheetImport().cell(row, 1); },
            [](data::Tx &, int) { return QStringList(); });
        EXPECT_EQ(w.memo.toPlainText().split(u'\n').last(), QString::fromUtf8(c.last)) << c.rows;
    }
}

} // namespace
