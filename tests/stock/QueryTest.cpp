/*
 * Tests the stock query windows, namely the movement list TFspChange, the purchase statistics
 * TF_cgjhtj and the stock list TF_Stock_Select, and also the queries functions that build their
 * SQL. StockQueryTest adds moveOn, which books a movement dated today through p_Insert_Stock, and
 * two readers: shownIn for a stored grid layout string and visible for a grid's shown fields. The
 * tests check kind ticks, the in/out split, the branch rule and net purchase totals. They also
 * check that cost columns are withheld on every route without the right, and that a cost change
 * and its log line succeed or fail together. The last tests run the built SQL directly to check
 * date bounds and that the time index is used.
 */
#include "stock/QueryStore.h"
#include "Patience.h"
#include "stock/TF_Stock_Beginning.h"
#include "stock/TF_Stock_Select.h"
#include "stock/TF_cgjhtj.h"
#include "stock/TFspChange.h"
#include "data/Session.h"
#include "util/Dialogs.h"
#include "util/Settings.h"
#include "widgets/DataGrid.h"
#include "StockFixture.h"
#include "StockWindows.h"
#include <QCheckBox>
#include <QLabel>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QProcess>
#include <QTest>
#include <functional>
#include <memory>

using namespace kv;
using namespace kv::stock;
using namespace kv::data;
namespace seam = kv::ui::seam;

using stocktest::child;

namespace {
class StockQueryTest : public StockDeskTest {
protected:
    // A movement on a day of this month, written as a window writes it.
    void moveOn(const char *code, const char *sl, const char *dj, int zt, const char *chain = "",
                const char *supplier = "", const char *time = "10:00:00")
    {
        // Placeholders bind by position in the list below: code, quantity, price, time, chain, zt,
        // supplier. Quantity and price arrive as text, hence the numeric casts; the time is
        // today's date plus the given clock time.
        exec("select * from p_Insert_Stock(:v0, cast(:v1 as numeric), cast(:v2 as numeric), 'D0', :v3, 'admin', "
             ":v4, '', :v5, '', :v6)",
             {code, sl, dj, QDate::currentDate().toString("yyyy-MM-dd") + " " + time, chain, zt, supplier});
    }
    // Whether a stored layout shows the field ("field:width:visible;" per column).
    static bool shownIn(const QString &layout, const QString &field)
    {
        // Each entry is field:width:visible; the third part decides, and only "0" means hidden.
        for (const QString &part : layout.split(u';', Qt::SkipEmptyParts)) {
            const QStringList f = part.split(u':');
            if (f.size() == 3 && f[0] == field)
                return f[2] != u"0";
        }
        // A field missing from the layout fails the test and counts as hidden.
        ADD_FAILURE() << field.toStdString() << " not in " << layout.toStdString();
        return false;
    }
    static QStringList visible(const widgets::DataGrid &g)
    {
        QStringList out;
        // Maps each visible column index to its model field name.
        for (int c : g.visibleColumns())
            out << g.model()->columns()[c].field;
        return out;
    }
};
} // namespace

TEST_F(StockQueryTest, TheTypePanelTicksChooseKinds)
{
    // Eight ticks, one per item of the type list, whose item 0 is the all-kinds entry.
    const struct {
        QList<bool> ticks;
        QList<int> kinds;
    } cases[] = {
        {{false, false, true, true, false, false, false, false}, {2, 3}},
        {{true, false, true, true, false, false, false, false}, {}},
        {{false, false, false, false, false, false, false, false}, {}},
        {{false, false, false, false, false, false, true, true}, {6, 7}},
    };
    // A ticked item's index is its kind; ticking item 0 or ticking nothing gives an empty list,
    // which means no kind filter.
    for (const auto &c : cases)
        EXPECT_EQ(queries::tickedKinds(c.ticks), c.kinds);
}

TEST_F(StockQueryTest, MovementsShowInAndOutByTheSignOfTheQuantity)
{
    product("00001", "车蜡");
    const struct {
        const char *sl;
        const char *in, *out, *amount;
    } cases[] = {{"-2", "0", "2", "8"}, {"0", "0", "0", "0"}, {"3", "3", "0", "12"}};
    for (const auto &c : cases) {
        // Each case starts from an empty table, so the single row is the inserted one.
        exec("delete from StockChange");
        exec("insert into StockChange (id, zt, Ztsm, P_ID, Dj, sl, Date_Time) values "
             "('X', 6, '产品销售', '00001', 4, cast(:v0 as numeric), :v1)",
             {c.sl, QDate::currentDate().toString("yyyy-MM-dd") + " 09:00:00"});
        TFspChange w;
        QTest::mouseClick(child<QPushButton>(&w, "Button1"), Qt::LeftButton);
        widgets::DataGrid *g = w.grid();
        ASSERT_EQ(g->model()->rowCount(), 1) << c.sl;
        EXPECT_EQ(Money::fromText(g->model()->text(0, "IN_SL")).toString(), c.in) << c.sl;
        EXPECT_EQ(Money::fromText(g->model()->text(0, "OUT_SL")).toString(), c.out) << c.sl;
        EXPECT_EQ(Money::fromText(g->model()->text(0, "zje")).toString(), c.amount) << c.sl;
    }
}

TEST_F(StockQueryTest, TheMovementQueryFiltersByKindNewestFirst)
{
    product("00001", "车蜡");
    moveOn("00001", "10", "5", 2, "", "", "08:00:00");
    moveOn("00001", "-1", "9", 6, "", "", "10:00:00");
    moveOn("00001", "-3", "5", 3, "", "", "09:00:00");
    TFspChange w;
    EXPECT_TRUE(w.grid()->isEmpty()); // nothing runs on opening
    QTest::mouseClick(child<QPushButton>(&w, "Button1"), Qt::LeftButton);
    EXPECT_EQ(column(*w.grid(), "zt").size(), 3);
    // Booked at 08:00, 10:00 and 09:00, the rows come back by time descending: kinds 6, 3, 2.
    EXPECT_EQ(column(*w.grid(), "zt"), QStringList({"6", "3", "2"})); // newest first

    auto *types = child<QListWidget>(&w, "CheckListBox1");
    ASSERT_EQ(types->count(), 8);
    EXPECT_EQ(types->item(0)->text(), "所有类型");
    EXPECT_EQ(types->item(7)->text(), "销售退货");
    const struct {
        QList<int> ticked;
        int rows;
    } cases[] = {{{2, 3}, 2}, {{0, 2}, 3}, {{6}, 1}, {{}, 3}};
    for (const auto &c : cases) {
        for (int i = 0; i < types->count(); ++i)
            types->item(i)->setCheckState(c.ticked.contains(i) ? Qt::Checked : Qt::Unchecked);
        // Label5Click opens the type panel and Button2 applies the ticks, runs the query and hides
        // the panel again.
        w.Label5Click();
        EXPECT_FALSE(child<QWidget>(&w, "Panel3")->isHidden());
        QTest::mouseClick(child<QPushButton>(&w, "Button2"), Qt::LeftButton);
        EXPECT_TRUE(child<QWidget>(&w, "Panel3")->isHidden());
        EXPECT_EQ(w.grid()->model()->rowCount(), c.rows) << c.ticked.size();
    }
}

TEST_F(StockQueryTest, TheBranchRuleOfTheMovementQuery)
{
    product("00001", "车蜡");
    moveOn("00001", "1", "5", 2, "01");
    moveOn("00001", "2", "5", 2, "02");
    moveOn("00001", "3", "5", 2, "03");
    const struct {
        const char *chain;
        QStringList quantities;
    } cases[] = {{"", {"1", "2", "3"}}, {"01", {"1", "2", "3"}}, {"02", {"2"}}};
    for (const auto &c : cases) {
        session().CurrentChainID = c.chain;
        TFspChange w;
        QTest::mouseClick(child<QPushButton>(&w, "Button1"), Qt::LeftButton);
        QStringList got = amounts(*w.grid(), "IN_SL");
        // Sorted, so the check does not depend on row order.
        got.sort();
        EXPECT_EQ(got, c.quantities) << c.chain;
    }
}

TEST_F(StockQueryTest, PurchaseStatisticsAreNetOfReturns)
{
    product("00001", "车蜡");
    exec("insert into ProvideBasic (Provide_id, Provide_Name, Provide_Stop) values ('G1', '甲商行', 0), "
         "('G2', '乙商行', 0)");
    moveOn("00001", "10", "5", 2, "", "G1");
    moveOn("00001", "-3", "5", 3, "", "G1");
    moveOn("00001", "4", "6", 2, "", "G2");
    // Kind 6 is excluded from purchase statistics.
    moveOn("00001", "-1", "9", 6); // a sale is no purchase
    TF_cgjhtj w;
    auto *summary = child<widgets::DataGrid>(&w, "DBGridEh1");
    auto *detail = child<widgets::DataGrid>(&w, "DBGridEh2");
    EXPECT_TRUE(summary->isEmpty());
    auto *supplier = child<QComboBox>(&w, "ComboBox1");
    // The supplier filter matches a part of the name, here G1's.
    supplier->setEditText("甲");
    QTest::mouseClick(child<QPushButton>(&w, "Button1"), Qt::LeftButton);
    ASSERT_EQ(summary->model()->rowCount(), 1);
    EXPECT_EQ(summary->model()->text(0, "dw_id"), "G1");
    // Net of the return: 10 − 3 = 7 and 10 × 5 − 3 × 5 = 35.
    EXPECT_EQ(Money::fromText(summary->model()->text(0, "tsl")).toString(), "7");
    EXPECT_EQ(Money::fromText(summary->model()->text(0, "tje")).toString(), "35");
    EXPECT_EQ(amounts(*detail, "sl"), QStringList({"10", "-3"}));

    supplier->setEditText("");
    QTest::mouseClick(child<QPushButton>(&w, "Button1"), Qt::LeftButton);
    EXPECT_EQ(column(*summary, "dw_id"), QStringList({"G1", "G2"}));
    summary->selectRow(1);
    // Activating a summary row fills the supplier box with its name and switches to the detail
    // page.
    emit summary->rowActivated(1);
    EXPECT_EQ(supplier->currentText(), "乙商行");
    EXPECT_EQ(child<QTabWidget>(&w, "PageControl1")->currentIndex(), 1);
    // The detail still holds the unfiltered query's three rows (10, −3 and 4), since activation
    // does not re-query.
    EXPECT_EQ(detail->model()->rowCount(), 3); // not queried again until 查询

    seam::file(programDir() + "/detail");
    seam::expectMessage("导出成功！");
    // F6 exports the current page and F5 opens a modal dialog.
    QTest::keyClick(&w, Qt::Key_F6);
    EXPECT_EQ(seam::messages(), QStringList({"导出成功！"}));
    seam::clear();
    seam::modal([](QDialog *) { return int(QDialog::Rejected); });
    QTest::keyClick(&w, Qt::Key_F5);
    ASSERT_FALSE(seam::shown().isEmpty());
    EXPECT_EQ(seam::shown().back().kind, ui::Shown::Modal);
}

TEST_F(StockQueryTest, TheStockQueryListsStockRowsOfTheBranchOnly)
{
    product("00001", "车蜡");
    product("00002", "脚垫");
    product("00003", "停用", "00000101", "4", 1);
    product("00004", "无库存行");
    exec("insert into Stock (P_ID, Chain_ID, Chain_Name, P_SL, P_CBJ) values "
         "('00001', '', '', 3, 5), ('00002', '', '', 0, 2), ('00003', '', '', 1, 1), ('00004', '02', '二店', 8, 1)");
    TF_Stock_Select w;
    EXPECT_EQ(column(*w.grid(), "P_ID"), QStringList({"00001"}));
    // zcb is quantity times cost: 3 × 5 = 15.
    EXPECT_EQ(Money::fromText(w.grid()->model()->text(0, "zcb")), Money::fromInt(15));
    EXPECT_EQ(Money::fromText(w.grid()->model()->text(0, "zxs")), Money::fromInt(30));
    // CheckBox2 adds the zero-quantity row and CheckBox1 adds the stopped product; 00004 never
    // shows, since it is in another branch.
    QTest::mouseClick(child<QCheckBox>(&w, "CheckBox2"), Qt::LeftButton);
    EXPECT_EQ(column(*w.grid(), "P_ID"), QStringList({"00001", "00002"}));
    QTest::mouseClick(child<QCheckBox>(&w, "CheckBox1"), Qt::LeftButton);
    EXPECT_EQ(column(*w.grid(), "P_ID"), QStringList({"00001", "00002", "00003"}));
}

// Purchase prices and amounts are costs: without the right to see them the statistics
// withhold them on screen and in the export of either page.
TEST_F(StockQueryTest, PurchaseStatisticsWithholdTheirPricesWithoutTheCostRight)
{
    product("00001", "车蜡");
    exec("insert into ProvideBasic (Provide_id, Provide_Name, Provide_Stop) values ('G1', '甲商行', 0)");
    moveOn("00001", "10", "5", 2, "", "G1");
    // The eighth character 0 withholds the cost right.
    session().StockRights = "1111111011";
    TF_cgjhtj w;
    auto *summary = child<widgets::DataGrid>(&w, "DBGridEh1");
    auto *detail = child<widgets::DataGrid>(&w, "DBGridEh2");
    QTest::mouseClick(child<QPushButton>(&w, "Button1"), Qt::LeftButton);
    ASSERT_EQ(summary->model()->rowCount(), 1);
    EXPECT_EQ(visible(*summary), QStringList({"dw_id", "Provide_Name", "tsl"}));
    EXPECT_FALSE(visible(*detail).contains("Dj"));
    EXPECT_FALSE(visible(*detail).contains("zje"));
    EXPECT_TRUE(visible(*detail).contains("sl"));
    for (int page : {0, 1}) {
        child<QTabWidget>(&w, "PageControl1")->setCurrentIndex(page);
        const QString file = programDir() + QString("/purchases%1").arg(page);
        seam::file(file);
        seam::expectMessage("导出成功！");
        QTest::keyClick(&w, Qt::Key_F6);
        QProcess unzip;
        // unzip -p prints the workbook's shared strings, where the header captions of the export
        // are stored.
        unzip.start("unzip", {"-p", file + ".xlsx", "xl/sharedStrings.xml"});
        ASSERT_TRUE(unzip.waitForFinished(30000));
        const QString strings = QString::fromUtf8(unzip.readAllStandardOutput());
        // The supplier-name caption must be there, which proves the file was written and read.
        EXPECT_TRUE(strings.contains("供货商名称")) << page;
        for (const char *caption : {"进货总额", "单价", "总金额"})
            EXPECT_FALSE(strings.contains(QString::fromUtf8(caption))) << page << caption;
    }
}

TEST_F(StockQueryTest, TheCostRightDecidesTheColumnsShownOnOpening)
{
    product("00001", "车蜡");
    exec("insert into Stock (P_ID, Chain_ID, Chain_Name, P_SL, P_CBJ) values ('00001', '', '', 3, 5)");
    const struct {
        const char *right;
        bool shown;
    } cases[] = {{"0", false}, {"1", true}};
    for (const auto &c : cases) {
        // Only the eighth character changes between the cases, so it alone decides whether P_CBJ
        // and zcb show.
        session().StockRights = QString("1111111") + c.right + "11";
        TF_Stock_Select w;
        EXPECT_EQ(visible(*w.grid()).contains("P_CBJ"), c.shown) << c.right;
        EXPECT_EQ(visible(*w.grid()).contains("zcb"), c.shown) << c.right;
        EXPECT_TRUE(visible(*w.grid()).contains("P_SL")) << c.right;
        // Closing through reject stores the grid layout, which the next construction reads.
        w.reject();
    }
    // The layout an operator without the right leaves behind hides nothing for one with it.
    session().StockRights = "1111111011";
    {
        TF_Stock_Select w;
        // Without the right, P_BZ is hidden and the layout is stored on close.
        w.grid()->setColumnVisible(w.grid()->model()->columnOf("P_BZ"), false);
        w.reject();
    }
    session().StockRights = "1111111111";
    {
        TF_Stock_Select w;
        EXPECT_TRUE(visible(*w.grid()).contains("P_CBJ"));
        EXPECT_TRUE(visible(*w.grid()).contains("zcb"));
        // With the right, the cost columns show again while P_BZ stays hidden as stored.
        EXPECT_FALSE(visible(*w.grid()).contains("P_BZ")); // the rest of the layout stands
        w.grid()->setColumnVisible(w.grid()->model()->columnOf("zcb"), false);
        w.reject();
    }
    // One with the right may hide them himself; that stays through a visit without it.
    session().StockRights = "1111111011";
    {
        TF_Stock_Select w;
        // A visit without the right must not rewrite what the earlier layout says of zcb.
        w.reject();
    }
    session().StockRights = "1111111111";
    TF_Stock_Select w;
    EXPECT_TRUE(visible(*w.grid()).contains("P_CBJ"));
    // zcb stays hidden by his own choice; P_CBJ shows.
    EXPECT_FALSE(visible(*w.grid()).contains("zcb"));
}

// Without the right to see costs each stock list withholds its cost columns by every
// route: a stored layout that shows them, the column chooser, export, and closing the
// window, which leaves what the stored layout says of them to the next operator.
TEST_F(StockQueryTest, WithoutTheCostRightNoRouteShowsTheCostColumns)
{
    product("00001", "车蜡");
    exec("insert into Stock (P_ID, Chain_ID, Chain_Name, P_SL, P_CBJ) values ('00001', '', '', 3, 5.55)");
    moveOn("00001", "2", "6.66", 2);
    const struct {
        const char *section;
        std::function<std::unique_ptr<widgets::ListWindow>()> make;
        QStringList fields, captions;
        // The message expected from exportItems; it differs between windows.
        const char *exported; // the window's own word once the file is written
    } windows[] = {
        {"F_Stock_Select", [] { return std::make_unique<TF_Stock_Select>(); }, {"P_CBJ", "zcb"}, {"成本价", "库存总值"},
         "导出完成！"},
        {"F_Stock_Beginning", [] { return std::make_unique<TF_Stock_Beginning>(); }, {"P_P_Price", "P_CBJ", "zje"},
         {"进价", "成本价", "库存总值"}, "导出完成！"},
        {"FspChange",
         [] {
             auto w = std::make_unique<TFspChange>();
             // Button1Click runs the query, so the movement grid has a row to export.
             w->Button1Click();
             return std::unique_ptr<widgets::ListWindow>(std::move(w));
         },
         {"Dj", "zje"},
         {"单价", "总金额"},
         "导出成功！"},
    };
    for (const auto &win : windows) {
        // The layout an operator with the right left: the first cost column hidden by him.
        QStringList stored;
        for (int i = 0; i < win.fields.size(); ++i)
            stored << win.fields[i] + (i == 0 ? ":77:0" : ":77:1");
        settings::open(settings::Ini::Grid).writeString(win.section, "DBGridEh1", stored.join(u';'));
        // A string with the eighth character 0 and a string only seven characters long both lack
        // the cost right.
        for (const char *rights : {"1111111011", "1111111"}) {
            session().StockRights = rights;
            std::unique_ptr<widgets::ListWindow> w = win.make();
            for (const QString &f : win.fields)
                EXPECT_FALSE(visible(*w->grid()).contains(f)) << win.section << " " << f.toStdString();
            // The chooser must not list any cost caption, and ticking every item it does offer
            // must still leave the cost columns hidden.
            seam::modal([&](QDialog *d) {
                auto *list = d->findChild<QListWidget *>("CheckListBox1");
                for (int i = 0; i < list->count(); ++i) {
                    EXPECT_FALSE(win.captions.contains(list->item(i)->text())) << win.section;
                    list->item(i)->setCheckState(Qt::Checked);
                }
                return int(QDialog::Accepted);
            });
            w->chooseColumns();
            for (const QString &f : win.fields)
                EXPECT_FALSE(visible(*w->grid()).contains(f)) << win.section << " " << f.toStdString();
            // The grid must hold rows, so the export below has data in it.
            EXPECT_FALSE(w->grid()->isEmpty()) << win.section;
            {
                const QString file = programDir() + "/" + win.section;
                seam::file(file);
                seam::expectMessage(QString::fromUtf8(win.exported));
                w->exportItems();
                seam::clear();
                QProcess unzip;
                unzip.start("unzip", {"-p", file + ".xlsx", "xl/sharedStrings.xml"});
                ASSERT_TRUE(unzip.waitForFinished(kv::test::PatienceMs));
                const QString strings = QString::fromUtf8(unzip.readAllStandardOutput());
                EXPECT_TRUE(strings.contains("产品名称")) << win.section;
                for (const QString &caption : win.captions)
                    EXPECT_FALSE(strings.contains(caption)) << win.section << " " << caption.toStdString();
            }
            w->reject();
            // Closing left what the stored layout said of them.
            const QString after = settings::open(settings::Ini::Grid).readString(win.section, "DBGridEh1");
            for (int i = 0; i < win.fields.size(); ++i)
                EXPECT_EQ(shownIn(after, win.fields[i]), i != 0) << win.section << " " << after.toStdString();
        }
        // With the right they show as the layout says.
        session().StockRights = "1111111111";
        std::unique_ptr<widgets::ListWindow> w = win.make();
        for (int i = 0; i < win.fields.size(); ++i)
            EXPECT_EQ(visible(*w->grid()).contains(win.fields[i]), i != 0) << win.section;
        w->reject();
    }
}

TEST_F(StockQueryTest, ChangingTheCostWritesTheCostAndItsLogTogether)
{
    product("00001", "车蜡");
    exec("insert into Stock (P_ID, Chain_ID, Chain_Name, P_SL, P_CBJ) values ('00001', '', '', 3, 5)");
    TF_Stock_Select w;
    QString shown;
    seam::modal([&](QDialog *d) {
        // Label8 shows the current cost, 5 followed by 元.
        shown = child<QLabel>(d, "Label8")->text();
        auto *e = child<QLineEdit>(d, "AdvEdit1");
        e->selectAll();
        // The minus sign is not accepted, so the entered cost becomes 6.5.
        QTest::keyClicks(e, "-6.5"); // no minus sign
        QTest::keyClick(e, Qt::Key_Return);
        return d->result();
    });
    w.changeCost();
    EXPECT_EQ(shown, "5元");
    EXPECT_EQ(stock("00001"), "3 6.5");
    EXPECT_EQ(scalar("select NR from Sys_Log where NR like '修改成本价%'").toString(),
              "修改成本价：产品编号：00001 由成本价：5修改成：6.5");
    EXPECT_EQ(Money::fromText(w.grid()->model()->text(0, "P_CBJ")).toString(), "6.5");

    // A failing log line leaves the cost as it was.
    exec("create function no_log() returns trigger language plpgsql as $$ begin raise exception 'log'; end $$");
    // From here every insert into Sys_Log raises an exception.
    exec("create trigger no_log before insert on Sys_Log for each row execute function no_log()");
    seam::modal([&](QDialog *d) {
        auto *e = child<QLineEdit>(d, "AdvEdit1");
        e->selectAll();
        QTest::keyClicks(e, "9");
        QTest::mouseClick(child<QPushButton>(d, "Button1"), Qt::LeftButton);
        return d->result();
    });
    // The database error text reaches the operator as the message, and the stock keeps 6.5, so the
    // cost update and its log line commit or fail together.
    seam::expectMessage("log\n"
                        "CONTEXT:  PL/pgSQL function no_log() line 1 at RAISE\n"
                        "SQL statement \"INSERT INTO Sys_Log (U_Name, rq, NR, Chain_ID)\n"
                        "    VALUES (coalesce(a_U_Name, ''), coalesce(a_rq, ''), coalesce(a_nr, ''), coalesce(a_Chain_ID, ''))\"\n"
                        "PL/pgSQL function p_insert_rz(text,text,text,text) line 3 at SQL statement");
    w.changeCost();
    EXPECT_EQ(stock("00001"), "3 6.5");

    // Without right 10: the notice, nothing changes.
    session().StockRights = "1111111110";
    seam::clear();
    seam::modal([](QDialog *p) {
        EXPECT_EQ(p->objectName(), "F_Popedom");
        return int(QDialog::Rejected);
    });
    w.changeCost();
    ASSERT_EQ(seam::shown().size(), 1);
    EXPECT_EQ(seam::shown().back().text, "F_Popedom");
    EXPECT_EQ(stock("00001"), "3 6.5");
}

TEST_F(StockQueryTest, DetailNeedsTheMovementRightAndShowsTheProductsMovements)
{
    product("00001", "车蜡");
    product("00002", "脚垫");
    moveOn("00001", "3", "5", 2);
    moveOn("00002", "4", "5", 2);
    TF_Stock_Select w;
    ASSERT_TRUE(w.grid()->locate("P_ID", "00002"));
    // The seventh character 0 withholds the movement right, so F4 shows the F_Popedom notice.
    session().StockRights = "1111110111";
    seam::modal([](QDialog *p) {
        EXPECT_EQ(p->objectName(), "F_Popedom");
        return int(QDialog::Rejected);
    });
    QTest::keyClick(w.grid()->view(), Qt::Key_F4);
    ASSERT_EQ(seam::shown().size(), 1);
    EXPECT_EQ(seam::shown().back().text, "F_Popedom");

    session().StockRights = "1111111111";
    QStringList codes;
    seam::modal([&](QDialog *d) {
        auto *m = qobject_cast<TFspChange *>(d);
        EXPECT_NE(m, nullptr);
        // Guarded, so a failed cast fails the EXPECT above without dereferencing null.
        if (m)
            codes = column(*m->grid(), "P_ID");
        return int(QDialog::Rejected);
    });
    QTest::keyClick(w.grid()->view(), Qt::Key_F4);
    // The movement window opened for the selected row lists only that product's movements.
    EXPECT_EQ(codes, QStringList({"00002"}));
}

namespace {
// The list's statement with its values written in, to count its rows or read its plan.
QString written(const ListQuery &q)
{
    QString sql = q.sql;
    // Replaces from the highest index down, so :v1 cannot clobber the start of :v10 and above.
    for (int i = int(q.params.size()) - 1; i >= 0; --i) {
        const QVariant &v = q.params[i];
        // Int values go in bare; any other value is quoted, with embedded single quotes doubled.
        sql.replace(QStringLiteral(":v%1").arg(i), v.typeId() == QMetaType::Int
                                                      ? v.toString()
                                                      : u'\'' + v.toString().replace(u'\'', u"''"_qs) + u'\'');
    }
    return sql;
}
} // namespace

// Movements are picked by the day of their time text, both end days whole.
TEST_F(StockQueryTest, TheDateRangeTakesBothEndDaysWhole)
{
    product("00001", "车蜡");
    // Of the eight time texts, five fall on the two end days or between them; the day before, the
    // day after and the empty text do not count.
    const char *const times[] = {"2026-03-09 23:59:59", "2026-03-10", "2026-03-10 00:00:00", "2026-03-15 12:00:00",
                                 "2026-03-20 23:59:59", "2026-03-20", "2026-03-21 00:00:00", ""};
    int n = 0;
    for (const char *t : times)
        exec("insert into StockChange (id, zt, Ztsm, P_ID, Dj, sl, Date_Time, DW_ID) values "
             "(:v0, 2, '产品进货', '00001', 1, 1, :v1, 'G1')",
             {QString::number(++n), QString::fromLatin1(t)});
    queries::MovementFilter f;
    f.from = QDate(2026, 3, 10);
    f.to = QDate(2026, 3, 20);
    const struct {
        const char *what;
        ListQuery q;
    } cases[] = {{"movements", queries::movementQuery(f)},
                 {"purchase detail", queries::purchaseDetail(f.from, f.to, QString(), QString())},
                 {"purchase summary", queries::purchaseSummary(f.from, f.to, QString())}};
    for (const auto &c : cases) {
        // The summary groups by supplier dw_id and gives a row per supplier, so its total quantity
        // is checked; each row has sl 1, so the sum is also 5.
        const QString sum = c.q.key == u"dw_id" ? u"sum(tsl)::int"_qs : u"count(*)"_qs;
        EXPECT_EQ(scalar(u"select %1 from (%2) t"_qs.arg(sum, written(c.q))).toInt(), 5) << c.what;
    }
    f.from = f.to = QDate(2026, 3, 9);
    // A range of the day before alone picks just the one row timed 23:59:59 on that day.
    EXPECT_EQ(scalar(u"select count(*) from (%1) t"_qs.arg(written(queries::movementQuery(f)))).toInt(), 1);
}

// A month of movements out of a million must not read the whole table: the day range of
// each stock list is one the index on the time can serve.
TEST_F(StockQueryTest, TheDateRangeOfEachStockListIsServedByTheTimeIndex)
{
    queries::MovementFilter f;
    f.from = QDate(2026, 3, 1);
    f.to = QDate(2026, 3, 31);
    f.text = QStringLiteral("蜡");
    f.kinds = {2, 6};
    const struct {
        const char *what;
        ListQuery q;
    } cases[] = {{"movements", queries::movementQuery(f)},
                 {"purchase detail", queries::purchaseDetail(f.from, f.to, u"商"_qs, u"蜡"_qs)},
                 {"purchase summary", queries::purchaseSummary(f.from, f.to, u"商"_qs)}};
    // With sequential scans disabled, the planner picks the time index whenever the condition lets
    // it, so a missing index name in the plan means the range cannot use it.
    exec("set enable_seqscan = off");
    for (const auto &c : cases) {
        const QString plan = scalar(u"explain (format json) "_qs + written(c.q)).toString();
        EXPECT_TRUE(plan.contains(u"\"Index Name\": \"stockchange_time\""_qs)) << c.what << "\n" << plan.toStdString();
    }
    // Restores normal planning for the rest of the session.
    exec("reset enable_seqscan");
}
