/*
 * Tests the product import window. Opening a workbook fills each Field combo with the sheet's
 * titles, maps titles that match, and enables the import. Import writes one Memo1 line per row,
 * switches Notebook1 to page 1, and inserts products with opening stock. Importer drives the
 * window by widget name, and sheet writes each set of rows to a new xlsx file in a temporary
 * folder. The last test reaches the window through F7 in the product list.
 */
#include "catalogue/TF_B_Product.h"
#include "catalogue/TF_M_Input_new.h"
#include "data/Session.h"
#include "util/Dialogs.h"
#include "widgets/DataGrid.h"
#include "SheetFile.h"
#include "WindowTest.h"
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTableView>
#include <QToolButton>

using namespace kv;
using namespace kv::catalogue;

namespace {

// A title row naming every column the import knows, for tests where every field should map by
// title.
const QVariantList kTitles = {"产品编号", "产品名称", "单位", "产品类别", "规格", "条码",
                              "进价",     "售价",     "备注", "库存数量", "成本均价"};

class ProductImportTest : public test::WindowTest {
protected:
    // Two category nodes share the name 车蜡, and product 00001 already exists for the duplicate
    // case.
    void SetUp() override
    {
        WindowTest::SetUp();
        data::session().CurrentUser = "admin";
        exec("delete from Product_Lb where Child_Num <> '00000001'");
        exec("insert into Product_Lb (Father_Num, Child_Num, NoteName, Folder, FileType, Product_Lb) values "
             "('00000001', '00000101', '清洁用品', 0, 0, '00000101'), "
             "('00000101', '00000102', '车蜡', 0, 0, '00000102'), "
             "('00000001', '00000201', '车蜡', 0, 0, '00000201')");
        exec("insert into Product (P_ID, P_Name, Product_Lb) values ('00001', '旧产品', '00000101')");
    }
    QString sheet(const QVector<QVariantList> &rows)
    {
        // The counter gives each sheet its own name, so one test can open several files.
        const QString path = m_dir.filePath(QStringLiteral("p%1.xlsx").arg(++m_files));
        EXPECT_TRUE(test::writeSheet(path, rows));
        return path;
    }
    QTemporaryDir m_dir;
    int m_files = 0;
};

// The import window by the names of its widgets.
struct Importer {
    // Holds the window by reference, so an Importer must not outlive it.
    TF_M_Input_new &w;
    QComboBox *field(int i) const { return test::WindowTest::child<QComboBox>(&w, QStringLiteral("Field%1").arg(i)); }
    QPushButton *button(const char *name) const { return test::WindowTest::child<QPushButton>(&w, name); }
    void open(const QString &path) const
    {
        // The path is queued for the file dialog before the click that opens it.
        ui::seam::file(path);
        QTest::mouseClick(button("SpeedButton1"), Qt::LeftButton);
    }
    void import() const { QTest::mouseClick(button("SpeedButton2"), Qt::LeftButton); }
    QStringList memo() const
    {
        return test::WindowTest::child<QPlainTextEdit>(&w, "Memo1")->toPlainText().split(u'\n');
    }
    int page() const { return test::WindowTest::child<QStackedWidget>(&w, "Notebook1")->currentIndex(); }
};

TEST_F(ProductImportTest, TitlesOfferTheFirstFiftyUpToABlankAndMapEqualNames)
{
    // 60 titles with 产品编号 second; only the first 50 are offered.
    QVariantList wide = {"编号", "产品编号"};
    for (int c = 3; c <= 60; ++c)
        wide << QStringLiteral("列%1").arg(c);
    const struct {
        QVariantList titles;
        int offered;      // past "无"
        int codeColumn;   // 产品编号
        int nameColumn;   // 产品名称
    } cases[] = {
        {wide, 50, 2, 0},
        {{"产品编号", "产品名称", "  ", "单位"}, 2, 1, 2},
        {{"产品名称", "编号"}, 2, 0, 1},
    };
    for (const auto &c : cases) {
        TF_M_Input_new w;
        Importer im{w};
        EXPECT_FALSE(im.button("SpeedButton2")->isEnabled());
        im.open(sheet({c.titles, {"x"}}));
        EXPECT_TRUE(im.button("SpeedButton2")->isEnabled());
        EXPECT_EQ(im.field(0)->count(), c.offered + 1);
        EXPECT_EQ(im.field(0)->itemText(0), "无");
        // max(0, …) counts an index of -1 (no choice) as "无" at index 0.
        EXPECT_EQ(std::max(0, im.field(0)->currentIndex()), c.codeColumn);
        EXPECT_EQ(std::max(0, im.field(1)->currentIndex()), c.nameColumn);
        EXPECT_EQ(im.field(2)->currentText(), ""); // 单位 beyond the blank title, or absent
    }
}

TEST_F(ProductImportTest, AFileThatIsNoWorkbookOrUnpacksTooLargeKeepsTheImportOff)
{
    const QString text = m_dir.filePath("bad.xls");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("产品编号,产品名称\n");
    f.close();
    // A small file whose shared texts unpack to 490 MB.
    QByteArray megabyte;
    // Repeats one shared-string element until the buffer holds 1 MiB.
    while (megabyte.size() < (1 << 20))
        megabyte += "<si><t>产品编号</t></si>";
    const QString bomb = m_dir.filePath("bomb.xlsx");
    ASSERT_TRUE(test::writePackedZip(
        bomb, test::packedWorkbook({"xl/sharedStrings.xml", "<sst " + test::kMain + ">", megabyte, 490, "</sst>"},
                                   test::packedSheetRows("<c t=\"s\"><v>0</v></c>", 3))));
    const struct {
        QString path;
        const char *message;
    } cases[] = {
        {text, "打开EXCEL失败,错误信息:文件不是Excel工作簿"},
        {bomb, "打开EXCEL失败,错误信息:工作簿解压后过大"},
    };
    for (const auto &c : cases) {
        TF_M_Input_new w;
        Importer im{w};
        // A good sheet is opened first, so the failure must clear its mapping and turn the import
        // off, not just leave the starting state.
        im.open(sheet({kTitles, {"P1"}}));
        ui::seam::expectMessage(QString::fromUtf8(c.message));
        im.open(c.path);
        EXPECT_FALSE(im.button("SpeedButton2")->isEnabled());
        // The failed path still shows in the field.
        EXPECT_EQ(test::WindowTest::child<QLineEdit>(&w, "Edit1")->text(), c.path);
        EXPECT_EQ(im.field(0)->count(), 1);
        im.import(); // off: nothing happens
        EXPECT_EQ(im.page(), 0);
    }
    EXPECT_EQ(count("Product"), 1);
}

TEST_F(ProductImportTest, TheCodeMustBeMappedAndAnEmptyRowTwoImportsNothing)
{
    TF_M_Input_new w;
    Importer im{w};
    im.open(sheet({{"编号", "产品名称"}, {"P1", "蜡"}}));
    // 编号 does not match 产品编号, so the code is unmapped and the import is refused on page 0.
    ui::seam::expectMessage("请选产品编码对应字段！");
    im.import();
    EXPECT_EQ(im.page(), 0);

    // Picking the column by hand maps it; an empty code in row 2 ends at once.
    im.open(sheet({{"编号", "产品名称"}, {"  ", "蜡"}, {"P2", "水"}}));
    im.field(0)->setCurrentIndex(1);
    // setCurrentIndex emits no activated signal, so the test emits it as a user's pick would.
    emit im.field(0)->activated(1);
    im.import();
    // A blank code in row 2 ends the import before row 3, leaving only the start line.
    EXPECT_EQ(im.memo(), QStringList({"开始导入数据"}));
    EXPECT_EQ(im.page(), 1);
    EXPECT_EQ(count("Product"), 1);
}

TEST_F(ProductImportTest, EachRowImportsOrFailsOnItsOwn)
{
    TF_M_Input_new w;
    Importer im{w};
    im.open(sheet({
        kTitles,
        {" P001 ", "蜡", "瓶", "车蜡", "500ml", "690123", 12.5, 20, "备注", 10, 8},
        {"00001", "重复", "", "", "", "", 1, 1, "", 1, 1},
        {"P003", "玻璃水", "", "无此类别", "", "", "贵", 15, "", "很多", ""},
        {6222021234567890123.0, "长编号"},
        {"P005", "脚垫", "", "", "", "", "", "", "", "3", "x"},
        {"P006", "负库存", "", "", "", "", 1, 1, "", -5, 1},
        {"", "空编号"},
        {"P099", "不导入"},
    }));
    im.import();
    const QStringList memo = im.memo();
    // The start line plus rows 2 to 7; the blank code in row 8 stops the run, so P099 is never
    // read.
    ASSERT_EQ(memo.size(), 7) << memo.join('\n').toStdString();
    EXPECT_EQ(memo[0], "开始导入数据");
    EXPECT_EQ(memo[1], "第2行：导入商品：蜡成功");
    EXPECT_TRUE(memo[2].startsWith("第3行：导入商品：重复失败，失败原因：数据已存在，不能重复保存！（")) << memo[2].toStdString();
    EXPECT_TRUE(memo[2].contains("duplicate key")) << memo[2].toStdString(); // the database's own text
    // Each value put in place of a cell is noted on its row's line.
    EXPECT_EQ(memo[3], "第4行：导入商品：玻璃水成功（产品类别“无此类别”不存在，未设类别；进价不是数字，按0导入；"
                       "库存数量不是数字，未建期初库存）");
    EXPECT_EQ(memo[4], "第5行：导入商品：长编号失败，失败原因：编号超过15位数字，请在Excel中设为文本后再导入");
    EXPECT_EQ(memo[5], "第6行：导入商品：脚垫成功（成本均价不是数字，按0导入）");
    EXPECT_EQ(memo[6], "第7行：导入商品：负库存失败，失败原因：库存数量不能为负数");
    EXPECT_EQ(im.page(), 1);
    EXPECT_TRUE(w.imported());
    // The progress bar counts the six rows handled.
    EXPECT_EQ(test::WindowTest::child<QProgressBar>(&w, "ProgressBar1")->value(), 6);

    // The first node of that name; prices as decimals; opening stock with its cost.
    EXPECT_EQ(scalar("select P_Name || '|' || P_Name_Code || '|' || p_unit || '|' || Product_Lb || '|' || P_Specification"
                     " || '|' || P_TM || '|' || p_p_price || '|' || P_S_Price || '|' || p_bz || '|' || p_zt from Product"
                     " where P_ID = 'P001'").toString(),
              "蜡|L|瓶|00000102|500ml|690123|12.5000|20.0000|备注|0");
    EXPECT_EQ(scalar("select P_SL || '|' || P_CBJ from Stock where P_ID = 'P001'").toString(), "10.0000|8.0000");
    // The movement id has 14 characters and Date_Time 19.
    EXPECT_EQ(scalar("select Ztsm || '|' || U_Name || '|' || length(id) || '|' || length(Date_Time) from StockChange"
                     " where P_ID = 'P001'").toString(),
              "期初建账|admin|14|19");
    // An unknown category gives none, a text price 0, a text quantity no opening stock.
    EXPECT_EQ(scalar("select Product_Lb || '|' || p_p_price || '|' || P_S_Price from Product where P_ID = 'P003'").toString(),
              "|0.0000|15.0000");
    EXPECT_EQ(count("Stock", "P_ID = 'P003'"), 0);
    EXPECT_EQ(count("StockChange", "P_ID = 'P003'"), 0);
    // A cost that is no number is 0.
    EXPECT_EQ(scalar("select P_SL || '|' || P_CBJ from Stock where P_ID = 'P005'").toString(), "3.0000|0.0000");
    EXPECT_EQ(scalar("select P_Name from Product where P_ID = '00001'").toString(), "旧产品");
    // A negative opening quantity is no stock: nothing of its row is written.
    EXPECT_EQ(count("Product", "P_ID = 'P006'"), 0);
    EXPECT_EQ(count("StockChange", "P_ID = 'P006'"), 0);
    EXPECT_EQ(count("Product"), 4);
    EXPECT_EQ(count("Sys_Log"), 0); // this import keeps no log line
}

TEST_F(ProductImportTest, AFailingStockStepLeavesNoProduct)
{
    // Replaces the opening-stock procedure with one that always raises.
    exec("create or replace function p_Insert_StockBegin(a_P_ID text, a_SL numeric, a_CBJ numeric, a_id text, "
         "a_Date_Time text, a_U_Name text, a_Chain_ID text, a_Chain_Name text)"
         " returns void language plpgsql as $$ begin raise exception '库存写入失败'; end $$");
    TF_M_Input_new w;
    Importer im{w};
    // 无 is no number, so row 3 skips the stock step and is not hit by the failure.
    im.open(sheet({{"产品编号", "产品名称", "库存数量"}, {"P1", "有库存", 5}, {"P2", "无库存", "无"}}));
    im.import();
    const QStringList memo = im.memo();
    ASSERT_EQ(memo.size(), 3);
    EXPECT_TRUE(memo[1].startsWith("第2行：导入商品：有库存失败，失败原因：")) << memo[1].toStdString();
    EXPECT_TRUE(memo[1].contains("库存写入失败"));
    EXPECT_EQ(memo[2], "第3行：导入商品：无库存成功（库存数量不是数字，未建期初库存）");
    // The product of row 2 is rolled back with its failed stock step.
    EXPECT_EQ(count("Product", "P_ID = 'P1'"), 0);
    EXPECT_EQ(count("Product", "P_ID = 'P2'"), 1);
}

TEST_F(ProductImportTest, F7ImportsIntoTheListBehind)
{
    TF_B_Product list;
    auto *grid = test::WindowTest::child<widgets::DataGrid>(&list, "DBGridEh1");
    ASSERT_TRUE(list.button(widgets::ListWindow::Import)->isEnabled());
    const QString path = sheet({{"产品名称", "产品编号", "售价"}, {"新蜡", "P100", 30}, {"旧", "00001", 1}, {"新水", "P101", 5}});
    QStringList memo;
    // Queued before F7 opens the import window; SpeedButton4 closes it and its result is returned.
    ui::seam::modal([&](QDialog *d) {
        auto *w = qobject_cast<TF_M_Input_new *>(d);
        EXPECT_NE(w, nullptr);
        if (!w)
            return int(QDialog::Rejected);
        Importer im{*w};
        im.open(path);
        im.import();
        memo = im.memo();
        QTest::mouseClick(im.button("SpeedButton4"), Qt::LeftButton);
        return w->result();
    });
    QTest::keyClick(grid->view(), Qt::Key_F7);
    ASSERT_EQ(memo.size(), 4);
    EXPECT_EQ(memo[1], "第2行：导入商品：新蜡成功");
    EXPECT_TRUE(memo[2].startsWith("第3行：导入商品：旧失败，失败原因："));
    EXPECT_EQ(memo[3], "第4行：导入商品：新水成功");
    grid->model()->waitForTotals();
    QStringList codes;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        codes << grid->model()->text(r, "P_ID");
    // After the window closes, the list shows the two new products beside 00001; the duplicate row
    // added nothing.
    EXPECT_EQ(codes, QStringList({"00001", "P100", "P101"}));
}

} // namespace
