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

class SheetImportTest : public test::WindowTest {};

// A bare window with the widgets the import drives.
struct Window : SheetImportWindow {
    QLineEdit file;
    QTableWidget grid;
    QPushButton choose, import, exit, done;
    QProgressBar progress;
    QPlainTextEdit memo;
    QStackedWidget pages;
    Window() : SheetImportWindow(nullptr)
    {
        for (QWidget *w : std::initializer_list<QWidget *>{&file, &grid, &choose, &import, &exit, &done, &progress, &memo})
            w->setParent(this);
        pages.setParent(this);
        pages.addWidget(new QWidget);
        pages.addWidget(new QWidget);
        setUpImport({"编号", "名称"}, {this, &file, &grid, &import, {&choose, &exit}, &progress, &memo, &pages}, &exit, &done);
    }
    using SheetImportWindow::finished;
    using SheetImportWindow::reject;
    using SheetImportWindow::sheetImport;
};

TEST_F(SheetImportTest, WhileTheRowsRunTheWindowTakesNoInputAndStaysOpen)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("rows.xlsx");
    ASSERT_TRUE(test::writeSheet(path, {{"名称", "编号"}, {"甲", "1"}, {"乙", "2"}, {"丙", ""}, {"丁", "4"}}));
    Window w;
    w.show();
    ui::seam::file(path);
    QTest::mouseClick(&w.choose, Qt::LeftButton);
    ASSERT_TRUE(w.import.isEnabled());
    EXPECT_EQ(w.sheetImport().column(0), 2);
    EXPECT_EQ(w.sheetImport().column(1), 1);

    QStringList seen;
    const SheetImport::Tally t = w.sheetImport().run(
        0, QStringLiteral("测试"), [&](int row) { return w.sheetImport().cell(row, 1); },
        [&](int row) {
            EXPECT_FALSE(w.choose.isEnabled());
            EXPECT_FALSE(w.exit.isEnabled());
            EXPECT_FALSE(w.import.isEnabled());
            QTest::keyClick(&w, Qt::Key_Escape);
            w.reject();
            EXPECT_TRUE(w.isVisible());
            seen << QString::number(row);
            if (row == 3)
                throw std::runtime_error("第二行出错");
        });
    EXPECT_EQ(seen, QStringList({"2", "3"})); // up to the first empty key
    EXPECT_EQ(t.succeeded, 1);
    EXPECT_EQ(t.failed, 1);
    EXPECT_EQ(w.memo.toPlainText(), "开始导入数据\n导入测试：甲成功\n导入测试：乙失败，失败原因：第二行出错");
    EXPECT_EQ(w.progress.maximum(), 2);
    EXPECT_EQ(w.progress.value(), 2);
    EXPECT_TRUE(w.choose.isEnabled());
    EXPECT_TRUE(w.exit.isEnabled());
    w.finished();
    EXPECT_TRUE(w.imported());
    EXPECT_EQ(w.pages.currentIndex(), 1);
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
}

} // namespace
