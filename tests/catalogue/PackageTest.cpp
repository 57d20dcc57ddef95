/*
 * Tests how package lines are stored and edited. Lines of a package not yet saved are staged under
 * the operator with an empty package id until the package save adopts them. Sale lines are staged
 * per operator in T_Insert_Package. The package window adds lines through the picker dialog, and
 * staged rows are read back as lines. Each store call runs in its own transaction through run, so
 * a refusal shows up as the outcome's text and a success as saved(). The fixture adds two services
 * and one product to the ProductTest database.
 */
#include "catalogue/PackageStore.h"
#include "catalogue/TF_B_Package.h"
#include "catalogue/TF_B_Package_Add.h"
#include "catalogue/TFtcfwAdd.h"
#include "data/SavePattern.h"
#include "util/Dialogs.h"
#include "widgets/DataGrid.h"
#include "ProductFixture.h"
#include <QCheckBox>
#include <QLabel>
#include <QToolButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace kv;
using namespace kv::catalogue;
using namespace kv::data;

namespace {
class PackageTest : public ProductTest {
protected:
    void SetUp() override
    {
        // Services 普洗 (price 30, cycle 15) and 打蜡 (price 80, cycle 0), and product 玻璃水 with the
        // fixture's sale price of 10.
        ProductTest::SetUp();
        exec("insert into Services (S_ID, S_Name, Services_Lb, S_Price, S_Hlzq) values "
             "('00001', '普洗', '00000001', 30, 15), ('00002', '打蜡', '00000001', 80, 0)");
        product("00001", "玻璃水", "00000101");
    }
    // An empty code means a package not yet saved, so its lines go to the operator's staging rows.
    LineOwner fresh(const char *op = "admin") { return {QString(), op}; }
    LineOwner existing(const char *code, const char *op = "admin") { return {code, op}; }
    // Count and price default to 1 and 10.
    static LineInput line(const char *code, LineKind kind, int count = 1, int price = 10)
    {
        return {code, kind, count, Money::fromInt(price), 0, QString()};
    }
    // One transaction per call, so each outcome is seen on its own.
    SaveOutcome run(const data::SaveBody &f) { return saveInTransaction(f); }
    static PackageRecord package(const char *code, const char *name)
    {
        PackageRecord p;
        p.Package_id = code;
        p.Package_Name = QString::fromUtf8(name);
        return p;
    }
    // Reads the package's summary text of line names from the Package_mx column of Package, which
    // is not the Package_mx table.
    QString text(const char *code)
    {
        return scalar("select Package_mx from Package where Package_ID = :v0", {code}).toString();
    }
};
} // namespace

TEST_F(PackageTest, StagedLinesFollowTheSaveTheCancelAndTheOperator)
{
    // A new package: its lines are staged under the operator until the save adopts them.
    EXPECT_EQ(run([&](data::Tx &tx) { packages::save(tx, package("00001", "洗车套餐"), SaveMode::Add, fresh()); }).text,
              "请选择套餐中包含的项目！");
    ASSERT_TRUE(run([&](data::Tx &tx) { packages::addLine(tx, fresh(), line("00001", LineKind::Service, 10, 25)); }).saved());
    ASSERT_TRUE(run([&](data::Tx &tx) { packages::addLine(tx, fresh(), line("00001", LineKind::Product, 2, 15)); }).saved());
    // Bob's staged line must not be taken by admin's save.
    ASSERT_TRUE(run([&](data::Tx &tx) { packages::addLine(tx, fresh("bob"), line("00002", LineKind::Service)); }).saved());
    // The same item of the same kind twice is refused; the same code as another kind is not.
    EXPECT_EQ(run([&](data::Tx &tx) { packages::addLine(tx, fresh(), line("00001", LineKind::Service)); }).text, "该服务项目已存在！");
    EXPECT_EQ(run([&](data::Tx &tx) { packages::addLine(tx, fresh(), line("00001", LineKind::Product)); }).text, "该产品已存在！");
    // The code's spaces are trimmed, as the lookups by "00001" below show.
    ASSERT_TRUE(run([&](data::Tx &tx) { packages::save(tx, package(" 00001 ", "洗车套餐"), SaveMode::Add, fresh()); }).saved());
    // Names come services first, then products, each followed by a semicolon.
    EXPECT_EQ(text("00001"), "普洗;玻璃水;");
    EXPECT_EQ(count("Package_mx", "Package_id = '00001' and ZT = 0"), 2);
    // The save adopted admin's staged lines, so none is left with an empty package id.
    EXPECT_EQ(count("Package_mx", "Package_id = '' and U_Name = 'admin'"), 0);
    // Closing spares another operator's staged line.
    packages::discardStaged("admin");
    EXPECT_EQ(count("Package_mx", "Package_id = '' and U_Name = 'bob'"), 1);

    // An edit of the package: a line added and a settled one changed, then cancelled.
    const int older = scalar("select id from Package_mx where Package_id = '00001' and Package_LX = 0").toInt();
    // For a saved package the duplicate check covers that package's lines too, so the second add
    // is refused.
    ASSERT_TRUE(run([&](data::Tx &tx) { packages::addLine(tx, existing("00001"), line("00002", LineKind::Service)); }).saved());
    EXPECT_EQ(run([&](data::Tx &tx) { packages::addLine(tx, existing("00001"), line("00002", LineKind::Service)); }).text,
              "该服务项目已存在！");
    ASSERT_TRUE(run([&](data::Tx &tx) { packages::modifyLine(tx, older, existing("00001"), line("00001", LineKind::Service, 12, 20)); })
                    .saved());
    // Cancelling drops the line added during the edit but not the change to the settled line,
    // which modifyLine wrote to the package at once.
    packages::discardStaged("admin");
    EXPECT_EQ(count("Package_mx", "Package_id = '00001'"), 2);
    EXPECT_EQ(count("Package_mx", "id = :v0 and Package_CS = 12 and Package_DJ = 20", {older}), 1);

    // A line of another package is not this package's to change or delete.
    const int bobs = scalar("select id from Package_mx where U_Name = 'bob'").toInt();
    // Both calls report success yet match no row, because bob's line is not in package 00001.
    ASSERT_TRUE(run([&](data::Tx &tx) { packages::modifyLine(tx, bobs, existing("00001"), line("00002", LineKind::Service, 99)); }).saved());
    ASSERT_TRUE(run([&](data::Tx &tx) { packages::deleteLine(tx, bobs, existing("00001")); }).saved());
    EXPECT_EQ(count("Package_mx", "id = :v0 and Package_CS = 1", {bobs}), 1);

    // A deleted line leaves the package's text at once.
    const int product = scalar("select id from Package_mx where Package_id = '00001' and Package_LX = 1").toInt();
    // The summary text is rebuilt at once, without a package save.
    ASSERT_TRUE(run([&](data::Tx &tx) { packages::deleteLine(tx, product, existing("00001")); }).saved());
    EXPECT_EQ(text("00001"), "普洗;");
}

TEST_F(PackageTest, SaleStagingKeepsToTheOperatorsOwnRows)
{
    // Staging rows 80 (admin) and 81 (bob), and a package line that also has id 80.
    exec("insert into T_Insert_Package (id, S_ID, Package_CS, U_Name, Package_LX) values (80, '00001', 1, 'admin', 0), "
         "(81, '00001', 1, 'bob', 0)");
    exec("insert into Package_mx (id, Package_id, S_ID, Package_CS, Package_LX) values (80, '00009', '00002', 1, 0)");
    // Admin already has service 00001 staged; the same code as a product is accepted once.
    EXPECT_EQ(run([&](data::Tx &) { packages::stageLine("admin", line("00001", LineKind::Service)); }).text, "该服务项目已存在！");
    EXPECT_TRUE(run([&](data::Tx &) { packages::stageLine("admin", line("00001", LineKind::Product)); }).saved());
    EXPECT_EQ(run([&](data::Tx &) { packages::stageLine("admin", line("00001", LineKind::Product)); }).text, "该产品已存在！");

    // Row 80 modified in the staging mode is the staging row.
    LineInput changed = line("00001", LineKind::Service, 5, 9);
    // Only the staging table's row 80 changes, not the package line with the same id.
    ASSERT_TRUE(run([&](data::Tx &) { packages::modifyStaged(80, "admin", changed); }).saved());
    EXPECT_EQ(count("T_Insert_Package", "id = 80 and Package_CS = 5 and Package_DJ = 9"), 1);
    EXPECT_EQ(count("Package_mx", "id = 80 and Package_CS = 1"), 1);
    // Another operator's row is never changed by its id.
    ASSERT_TRUE(run([&](data::Tx &) { packages::modifyStaged(81, "admin", changed); }).saved());
    EXPECT_EQ(count("T_Insert_Package", "id = 81 and Package_CS = 1"), 1);

    // A package line whose id is 80, modified from the package dialog, is that line.
    TFtcfwAdd picker;
    // Mode 1 with package 00009 makes the picker edit package lines, as the Package_mx checks
    // after Button1Click show.
    picker.setMode(1, "00009");
    PackageLine pl;
    // Lines are read inside run so that they share a transaction; the loop keeps the last line,
    // which here is the only one.
    ASSERT_TRUE(run([&](data::Tx &) {
                    for (const PackageLine &l : packages::lines(existing("00009")))
                        pl = l;
                }).saved());
    ASSERT_EQ(pl.id, 80);
    picker.setModifyLine(pl);
    EXPECT_EQ(picker.windowTitle(), "修改套餐包含服务项目");
    // dxCurrencyEdit1 holds the count.
    picker.findChild<QLineEdit *>("dxCurrencyEdit1")->setText("7");
    picker.Button1Click();
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    // The package line gets the new count while staging row 80 keeps its 5.
    EXPECT_EQ(count("Package_mx", "id = 80 and Package_CS = 7"), 1);
    EXPECT_EQ(count("T_Insert_Package", "id = 80 and Package_CS = 5"), 1);
}

TEST_F(PackageTest, ThePackageWindowAddsAPackageWithAServiceAndAProductThroughThePicker)
{
    TF_B_Package w;
    auto *grid = w.findChild<widgets::DataGrid *>("DBGridEh1");
    // Queued before F2 opens the add dialog; nested modal calls answer the picker each time
    // Button3 opens it.
    ui::seam::modal([this](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), "添加套餐");
        // The next free package code is offered.
        EXPECT_EQ(d->findChild<QLineEdit *>("AdvEdit1")->text(), "00001");
        d->findChild<QLineEdit *>("AdvEdit2")->setText("洗车套餐");
        d->findChild<QCheckBox *>("CheckBox3")->setChecked(false);
        // Nothing taken: OK writes nothing.
        ui::seam::modal([](QDialog *p) {
            QTest::mouseClick(p->findChild<QPushButton *>("Button1"), Qt::LeftButton);
            return p->result();
        });
        QTest::mouseClick(d->findChild<QPushButton *>("Button3"), Qt::LeftButton);
        EXPECT_EQ(count("Package_mx"), 0);
        // A service by Enter in the search field, with its count.
        ui::seam::modal([](QDialog *p) {
            auto *search = p->findChild<QLineEdit *>("Edit1");
            search->setText("普洗");
            // Enter looks the service up; it shows its code and its cycle 15 from S_Hlzq.
            QTest::keyClick(search, Qt::Key_Return);
            EXPECT_EQ(p->findChild<QLabel *>("Labelbh")->text(), "00001");
            EXPECT_EQ(p->findChild<QLineEdit *>("dxCurrencyEdit3")->text(), "15");
            // A count of 4 at the price of 30 gives a total of 120.00.
            QTest::keyClicks(p->findChild<QLineEdit *>("dxCurrencyEdit1"), "4");
            EXPECT_EQ(p->findChild<QLineEdit *>("AdvEdit1")->text(), "120.00");
            // Typing the total sets the unit price.
            auto *total = p->findChild<QLineEdit *>("AdvEdit1");
            total->clear();
            // A total of 100 over a count of 4 gives a unit price of 25.00.
            QTest::keyClicks(total, "100");
            EXPECT_EQ(p->findChild<QLineEdit *>("dxCurrencyEdit2")->text(), "25.00");
            QTest::mouseClick(p->findChild<QPushButton *>("Button1"), Qt::LeftButton);
            return p->result();
        });
        QTest::mouseClick(d->findChild<QPushButton *>("Button3"), Qt::LeftButton);
        // A product from the list panel.
        ui::seam::modal([](QDialog *p) {
            // The second tab lists products; the clicks select 玻璃水, as Label14 shows.
            p->findChild<QTabWidget *>("PageControl1")->setCurrentIndex(1);
            QTest::mouseClick(p->findChild<QToolButton *>("SpeedButton1"), Qt::LeftButton);
            QTest::mouseClick(p->findChild<QPushButton *>("Button5"), Qt::LeftButton);
            EXPECT_EQ(p->findChild<QLabel *>("Label14")->text(), "玻璃水");
            // Count 2 at the product's sale price of 10.
            QTest::keyClicks(p->findChild<QLineEdit *>("AdvEdit3"), "2");
            QTest::mouseClick(p->findChild<QPushButton *>("Button1"), Qt::LeftButton);
            return p->result();
        });
        QTest::mouseClick(d->findChild<QPushButton *>("Button3"), Qt::LeftButton);
        auto *lines = d->findChild<widgets::DataGrid *>("DBGridEh1");
        // The model is waited on before its rows are counted.
        lines->model()->waitForTotals();
        EXPECT_EQ(lines->model()->rowCount(), 2);
        QTest::mouseClick(d->findChild<QPushButton *>("Button1"), Qt::LeftButton);
        return d->result();
    });
    QTest::keyClick(grid->view(), Qt::Key_F2);
    // The save must raise no message; any that appeared are printed.
    EXPECT_TRUE(ui::seam::messages().isEmpty()) << ui::seam::messages().join(',').toStdString();
    grid->model()->waitForTotals();
    ASSERT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(grid->model()->text(0, "Package_mx"), "普洗;玻璃水;");
    // The service line stores the count, the unit price derived from the total, and the service's
    // cycle.
    EXPECT_EQ(count("Package_mx", "Package_id = '00001' and Package_LX = 0 and Package_CS = 4 and Package_DJ = 25 "
                                  "and Package_ZQ = 15"),
              1);
    EXPECT_EQ(count("Package_mx", "Package_id = '00001' and Package_LX = 1 and Package_CS = 2 and Package_DJ = 10"), 1);

    // Delete takes its lines and writes the log line.
    ui::seam::answer(true);
    QTest::keyClick(grid->view(), Qt::Key_F4);
    EXPECT_EQ(count("Package"), 0);
    EXPECT_EQ(count("Package_mx"), 0);
    EXPECT_EQ(count("Sys_Log", "NR = '删除套餐：00001;洗车套餐'"), 1);
}

// A staged row reads back as the line of its kind, and never as another operator's.
TEST_F(PackageTest, AStagedRowReadsBackAsTheLineOfItsKind)
{
    exec("insert into T_Insert_Package (id, S_ID, Package_CS, Package_DJ, U_Name, Package_LX) values "
         "(90, '00001', 3, 25, 'admin', 0), (91, '00001', 2, 15, 'admin', 1), (92, '00002', 1, 80, 'bob', 0)");
    const struct {
        int id;
        bool found;
        LineKind kind;
        const char *name;
        int count;
    } cases[] = {
        {90, true, LineKind::Service, "普洗", 3},
        {91, true, LineKind::Product, "玻璃水", 2},
        {92, false, LineKind::Service, "", 0},
    };
    for (const auto &c : cases) {
        PackageLine l;
        // Asked as admin, bob's row 92 is not found and l is left unread.
        ASSERT_EQ(packages::stagedLine(c.id, "admin", l), c.found) << c.id;
        if (!c.found)
            continue;
        EXPECT_EQ(l.kind, c.kind) << c.id;
        // The name comes from the service or the product, according to the row's kind.
        EXPECT_EQ(l.s_name, QString::fromUtf8(c.name)) << c.id;
        EXPECT_EQ(l.Package_CS, c.count) << c.id;
    }
}
