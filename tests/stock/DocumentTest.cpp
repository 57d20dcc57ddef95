/*
 * Drives the purchase (TFjh) and return (TFth) stock windows end to end against the test database.
 * Each test seeds products and history through the StockDeskTest helpers, stages lines into
 * TempTable by the window or by runSave, and presses buttons. Dialog answers and expected messages
 * are queued beforehand through seam. The tests then check StockChange, Stock, Sys_Log and
 * TempTable by SQL. The two cases with a second connection or no window call document::save and
 * saveInTransaction directly, to reach states the window alone cannot produce.
 */
#include "data/SavePattern.h"
#include "stock/DocumentStore.h"
#include "stock/TFjh.h"
#include "util/Dialogs.h"
#include "widgets/DataGrid.h"
#include "widgets/RunSave.h"
#include "widgets/SupplierOpeners.h"
#include <QComboBox>
#include "StockFixture.h"
#include "StockWindows.h"
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <memory>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

using namespace kv;
using namespace kv::stock;
using namespace kv::data;
namespace seam = kv::ui::seam;
using kv::widgets::runSave;

using namespace stocktest;

// A purchase of 10 at 5 and 30 at 6 leaves a stock of 40 at the weighted cost (10×5 + 30×6) / 40 =
// 230 / 40 = 5.75.
TEST_F(StockDeskTest, APurchaseMovesTheAverageCostAndWritesOneDocument)
{
    product("00001", "车蜡");
    Document<TFjh> d;
    d.add("00001", "5", "10");
    d.add("00001", "6", "30");
    EXPECT_EQ(amounts(*d.lines, "sl"), QStringList({"10", "30"}));
    // The empty-supplier question comes first on save, and the yes queued here lets the save go
    // on, as the message list after the press shows.
    seam::answer(true); // no supplier: save anyway
    seam::expectMessage("保存成功");
    d.press("Button4");
    EXPECT_EQ(seam::messages(), QStringList({"供货商为空，是否继续保存?", "保存成功"}));
    EXPECT_EQ(stock("00001"), "40 5.75");
    // One distinct id across both rows shows the two lines were written as a single document, and
    // the empty DW_ID shows no supplier was stored.
    EXPECT_EQ(scalar("select count(distinct id) from StockChange where zt = 2").toInt(), 1);
    EXPECT_EQ(scalar("select count(*) from StockChange where zt = 2 and DW_ID = '' and Ztsm = '采购进货'").toInt(), 2);
    EXPECT_EQ(scalar("select string_agg(NR, '|' order by NR) from Sys_Log where NR like '产品进货%'").toString(),
              "产品进货:车蜡;单价5元;数量10|产品进货:车蜡;单价6元;数量30");
    // A successful save closes the window as accepted and clears the operator's staged lines.
    EXPECT_EQ(d.w.result(), QDialog::Accepted);
    EXPECT_EQ(count("TempTable"), 0);
}

TEST_F(StockDeskTest, AFailingLineLeavesNoMovementAndNoLogLine)
{
    product("00001", "车蜡");
    product("00002", "脚垫");
    product("00003", "玻璃水");
    // The trigger raises only for the third product, so the first two rows are inserted inside the
    // same save before it fails.
    exec("create function fail_third() returns trigger language plpgsql as $$ begin "
         "if new.P_ID = '00003' then raise exception 'third line'; end if; return new; end $$");
    exec("create trigger fail_third before insert on StockChange for each row execute function fail_third()");
    Document<TFjh> d;
    d.add("00001", "5", "1");
    d.add("00002", "5", "2");
    d.add("00003", "5", "3");
    seam::answer(true);
    // The operator is shown the full database error with its PL/pgSQL context, not a shortened
    // text.
    seam::expectMessage("third line\n"
                        "CONTEXT:  PL/pgSQL function fail_third() line 1 at RAISE\n"
                        "SQL statement \"INSERT INTO StockChange (id, zt, Ztsm, P_ID, Dj, sl, cb, KC_sl, Date_Time, U_Name, Chain_ID, Chain_Name, DW_ID)\n"
                        "    VALUES (coalesce(a_id, ''), coalesce(a_zt, 0), coalesce(a_ztsm, ''), a_P_ID, v_dj, v_sl, v_cost, v_after,\n"
                        "            coalesce(a_Date_Time, ''), coalesce(a_U_Name, ''), v_chain, coalesce(a_Chain_Name, ''),\n"
                        "            coalesce(a_ghsid, ''))\"\n"
                        "PL/pgSQL function p_insert_stock(text,numeric,numeric,text,text,text,text,text,integer,text,text) line 51 at SQL statement");
    d.press("Button4");
    EXPECT_EQ(seam::shown().back().caption, "保存失败");
    // No movement, stock row or log line survives from the first two lines, so the whole save is
    // rolled back together.
    EXPECT_EQ(count("StockChange"), 0);
    EXPECT_EQ(count("Stock"), 0);
    EXPECT_EQ(scalar("select count(*) from Sys_Log where NR like '产品进货%'").toInt(), 0);
    EXPECT_EQ(count("TempTable"), 3); // the window keeps the document
}

// From a stock of 3, a return of 5 is asked about and saved, leaving -2 at cost 5, when stock may
// go below zero. Otherwise it is refused without a question, leaving 3 at 5.
TEST_F(StockDeskTest, AReturnBeyondTheStockIsAskedOrRefused)
{
    const struct {
        bool belowZero;
        const char *stockAfter;
    } cases[] = {{true, "-2 5"}, {false, "3 5"}};
    for (const auto &c : cases) {
        // Each case starts from empty movement, stock and product tables, so both begin from the
        // same stock of 3.
        exec("delete from StockChange");
        exec("delete from Stock");
        exec("delete from Product");
        product("00001", "车蜡");
        // Seeds a stock of 3 at cost 5, matching the "3 5" the refused case reads back.
        move("00001", "3", "5", 2);
        m_dm->SystemParams.Stock = c.belowZero;
        // Clears the previous case's messages so the list check below sees only this case's.
        seam::clear();
        Document<TFth> d;
        d.add("00001", "5", "5");
        // Each shortfall line gives the product, the stock on hand and the return quantity, and
        // follows the heading text.
        const QString list = "产品编号：00001  库存数量：3  退货数量：5\n";
        seam::answer(true); // no supplier
        if (c.belowZero) {
            seam::answer(true); // below the stock
            seam::expectMessage("保存成功");
        } else {
            seam::expectMessage(document::kShortfallRefused + "\n" + list); // asked nothing
        }
        d.press("Button4");
        if (c.belowZero)
            EXPECT_EQ(seam::messages(), QStringList({"供货商为空，是否继续保存?",
                                                     document::kShortfallQuestion + "\n" + list, "保存成功"}));
        else
            EXPECT_EQ(seam::messages(),
                      QStringList({"供货商为空，是否继续保存?", document::kShortfallRefused + "\n" + list}));
        EXPECT_EQ(stock("00001"), c.stockAfter) << c.belowZero;
        // Closes the window so the next case builds a fresh one.
        d.w.reject();
    }
}

// The window's check sees 5 in stock for a return of 5. A sale of 3 on a second connection then
// leaves 2, so the save, checking again with the rows locked, refuses and stock stays at 2 at cost
// 5.
TEST_F(StockDeskTest, AReturnIsCheckedAgainUnderTheLocksOfItsRows)
{
    product("00001", "车蜡");
    move("00001", "5", "5", 2);
    // Stages the return line directly, without a window.
    runSave([](data::Tx &tx) { document::addLine(tx, "00001", Money::fromInt(5), Money::fromInt(5)); });
    ASSERT_TRUE(document::shortfalls().isEmpty()); // the window's check passes
    QSqlQuery sale(openSecond("desk2"));
    ASSERT_TRUE(sale.exec("select * from p_Insert_Stock('00001', -3, 10, 'S1', '2026-01-02 09:00:00', 'bob', '', '', "
                          "6, '产品销售', '')"));
    // saveInTransaction returns the outcome as a status and text, so the refusal can be checked
    // without a message box.
    const SaveOutcome o = saveInTransaction([](data::Tx &tx) {
        document::save(tx, document::Kind::Return, QString(), DocumentStamp::at(QDateTime::currentDateTime()), false);
    });
    EXPECT_EQ(o.status, SaveOutcome::Refused);
    EXPECT_EQ(o.text, document::kShortfallRefused + "\n产品编号：00001  库存数量：2  退货数量：5\n");
    EXPECT_EQ(stock("00001"), "2 5");
}

TEST_F(StockDeskTest, AnotherOperatorsLinesAreNeverTouched)
{
    product("00001", "车蜡");
    // Bob's line is staged under another operator name in the same table the admin's window uses.
    exec("insert into TempTable (p_id, dj, sl, U_Name) values ('00001', 1, 1, 'bob')");
    const int bobs = scalar("select id from TempTable where U_Name = 'bob'").toInt();
    {
        Document<TFjh> d;
        d.add("00001", "5", "2");
        runSave([&](data::Tx &tx) {
            // Changing and deleting bob's line by its id from the admin's session leaves it
            // unchanged, as the quantity check of 1 shows.
            document::modifyLine(tx, bobs, Money::fromInt(9), Money::fromInt(9));
            document::deleteLine(tx, bobs);
        });
        EXPECT_EQ(scalar("select trim_scale(sl)::text from TempTable where id = :v0", {bobs}).toString(), "1");
        EXPECT_EQ(count("TempTable", "U_Name = 'admin'"), 1);
        d.w.reject();
    }
    // Rejecting the window drops the admin's staged line but keeps bob's.
    EXPECT_EQ(count("TempTable", "U_Name = 'admin'"), 0);
    EXPECT_EQ(count("TempTable", "U_Name = 'bob'"), 1);
}

TEST_F(StockDeskTest, AQuantityOfZeroIsRefusedByTheDialog)
{
    product("00001", "车蜡");
    Document<TFjh> d;
    seam::expectMessage("数量不能为0");
    // The dialog refuses a zero quantity before anything reaches TempTable.
    d.add("00001", "5", "0");
    EXPECT_EQ(seam::messages(), QStringList({"数量不能为0"}));
    EXPECT_EQ(count("TempTable"), 0);
}

TEST_F(StockDeskTest, AThreeLinePurchaseIsOneDocumentWithThreeLogLines)
{
    product("00001", "车蜡");
    product("00002", "脚垫");
    Document<TFjh> d;
    d.add("00001", "12.5", "3");
    d.add("00002", "4", "2");
    // Two lines of the same product at different prices stay separate, so three StockChange rows
    // and three log lines share one id.
    d.add("00001", "10", "1");
    seam::answer(true);
    seam::expectMessage("保存成功");
    d.press("Button4");
    EXPECT_EQ(scalar("select count(*) from StockChange").toInt(), 3);
    EXPECT_EQ(scalar("select count(distinct id) from StockChange").toInt(), 1);
    EXPECT_EQ(scalar("select count(*) from Sys_Log where NR like '产品进货%'").toInt(), 3);
    // The log prints 12.5 without trailing zeros.
    EXPECT_EQ(scalar("select count(*) from Sys_Log where NR = '产品进货:车蜡;单价12.5元;数量3'").toInt(), 1);
    EXPECT_EQ(stock("00002"), "2 4");
}

TEST_F(StockDeskTest, ASupplierAddedFromTheWindowIsChosenAndStored)
{
    product("00001", "车蜡");
    exec("insert into ProvideBasic (Provide_id, Provide_Name, Provide_Stop) values ('G1', '旧供货商', 0), "
         "('G2', '停用供货商', 1)");
    int asked = 0;
    widgets::setSupplierAdder([&](QWidget *) -> std::optional<widgets::NewSupplier> {
        ++asked;
        exec("insert into ProvideBasic (Provide_id, Provide_Name, Provide_Stop) values ('G3', '新供货商', 0)");
        return widgets::NewSupplier{"G3", "新供货商"};
    });
    Document<TFjh> d;
    auto *suppliers = child<QComboBox>(&d.w, "ComboBox2");
    // The stopped supplier G2 is left out, so the list holds only 无 and the active G1.
    EXPECT_EQ(suppliers->count(), 2); // 无, 旧供货商
    EXPECT_EQ(suppliers->itemText(0), "无");

    // With the first rights character 0, Button5 opens the F_Popedom dialog instead of calling the
    // supplier adder.
    session().StockRights = "0111111111";
    seam::modal([](QDialog *p) {
        EXPECT_EQ(p->objectName(), "F_Popedom");
        return int(QDialog::Rejected);
    });
    d.press("Button5");
    EXPECT_EQ(asked, 0);
    ASSERT_FALSE(seam::shown().isEmpty());
    EXPECT_EQ(seam::shown().back().text, "F_Popedom");

    session().StockRights = "1111111111";
    d.press("Button5");
    EXPECT_EQ(asked, 1);
    // After the adder returns, the new supplier is selected in the list and is later stored as
    // DW_ID.
    EXPECT_EQ(suppliers->currentText(), "新供货商");
    d.add("00001", "5", "2");
    seam::expectMessage("保存成功");
    d.press("Button4");
    EXPECT_EQ(scalar("select DW_ID from StockChange").toString(), "G3");
    // Resets the adder hook so later tests do not call this lambda.
    widgets::setSupplierAdder({});
}

TEST_F(StockDeskTest, AProductAlreadyInAReturnOffersItsLine)
{
    product("00001", "车蜡");
    move("00001", "10", "5", 2);
    Document<TFth> d;
    d.add("00001", "5", "2");
    ASSERT_TRUE(d.products->locate("P_ID", "00001"));
    // Answers yes to modifying the staged line, so the dialog replaces its quantity 2 with 4
    // instead of adding a second line.
    seam::answer(true); // modify the staged line
    seam::modal([](QDialog *dlg) {
        auto *q = child<QLineEdit>(dlg, "dxCurrencyEdit2");
        q->selectAll();
        QTest::keyClicks(q, "4");
        QTest::mouseClick(child<QPushButton>(dlg, "Button1"), Qt::LeftButton);
        return dlg->result();
    });
    d.press("Button1");
    EXPECT_EQ(amounts(*d.lines, "sl"), QStringList({"4"}));
    EXPECT_EQ(seam::messages().back(), "该产品已经添加过了，是否要修改该产品?");
    d.w.reject();
}

TEST_F(StockDeskTest, TheDialogTakesTheLatestPriceOfTheHistory)
{
    product("00001", "车蜡");
    exec("update Product set ZJ_Price = 7 where P_ID = '00001'");
    Document<TFjh> d;
    QString shown;
    ASSERT_TRUE(d.products->locate("P_ID", "00001"));
    seam::modal([&](QDialog *dlg) {
        shown = child<QLineEdit>(dlg, "dxCurrencyEdit1")->text();
        return int(QDialog::Rejected);
    });
    d.press("Button1");
    // With no history, the starting price falls back to the product's ZJ_Price.
    EXPECT_EQ(shown, "7.00"); // no history: the latest purchase price
    // History rows: code 2 at 5 on the 1st, code 3 at 6.5 on the 3rd, and code 6 at 9 on the 4th.
    // The newest row is a code 6 sale, yet 6.50 is shown, so only purchase and return codes count.
    exec("insert into StockChange (id, zt, P_ID, Dj, sl, Date_Time) values "
         "('A', 2, '00001', 5, 1, '2026-01-01 10:00:00'), ('B', 3, '00001', 6.5, -1, '2026-01-03 10:00:00'), "
         "('C', 6, '00001', 9, -1, '2026-01-04 10:00:00')");
    seam::modal([&](QDialog *dlg) {
        shown = child<QLineEdit>(dlg, "dxCurrencyEdit1")->text();
        return int(QDialog::Rejected);
    });
    d.press("Button1");
    EXPECT_EQ(shown, "6.50"); // the newest purchase or return
    // Opening and rejecting the dialog stages nothing.
    EXPECT_EQ(count("TempTable"), 0);
}

// Changing a staged line keeps its own price: a line of 10.00 x 2 opened to change the
// quantity saves 10.00 x 3 although the history's newest price is 6.00. A history row
// sets the price only when the operator moves to it with the arrow keys or clicks it;
// adding still takes the newest history price.
TEST_F(StockDeskTest, ChangingALineKeepsItsPriceUnlessAHistoryRowIsChosen)
{
    product("00001", "车蜡");
    exec("insert into StockChange (id, zt, P_ID, Dj, sl, Date_Time) values "
         "('A', 2, '00001', 5, 1, '2026-01-01 10:00:00'), ('B', 2, '00001', 6, 1, '2026-01-03 10:00:00')");
    Document<TFjh> d;
    d.add("00001", "10", "2");
    const struct {
        const char *name;
        std::function<void(QDialog *)> choose; // what the operator does in the history
        const char *shown;                     // the price field afterwards
        const char *saved;                     // "price x quantity" of the line
    } cases[] = {
        {"quantity only", [](QDialog *) {}, "10.00", "10 3"},
        {"down to the older row",
         [](QDialog *dlg) {
             auto *h = child<kv::widgets::DataGrid>(dlg, "DBGridEh1");
             // The history lists the newest row first, so Down moves from the 6.00 row to the
             // older 5.00 row and the price follows.
             QTest::keyClick(h->view(), Qt::Key_Down);
         },
         "5.00", "5 3"},
        {"a click on the newest row",
         [](QDialog *dlg) {
             dlg->show(); // the view lays its rows out once shown
             QTableView *v = child<kv::widgets::DataGrid>(dlg, "DBGridEh1")->view();
             // Clicks the centre of row 0, column 1, the newest history row at 6.00.
             QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(v->model()->index(0, 1)).center());
         },
         "6.00", "6 3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case resets the line to 10 x 2, because the previous case saved a different price
        // and quantity.
        exec("update TempTable set dj = 10, sl = 2");
        // Reopens the lines grid so it shows the reset values before row 0 is selected for
        // Button2.
        d.lines->reopen();
        d.lines->selectRow(0);
        QString opened, shown;
        seam::modal([&](QDialog *dlg) {
            opened = child<QLineEdit>(dlg, "dxCurrencyEdit1")->text();
            c.choose(dlg);
            shown = child<QLineEdit>(dlg, "dxCurrencyEdit1")->text();
            type(dlg, "dxCurrencyEdit2", "3");
            stocktest::press(dlg, "Button1");
            return dlg->result();
        });
        d.press("Button2");
        EXPECT_EQ(opened, "10.00");
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(scalar("select trim_scale(dj)::text || ' ' || trim_scale(sl)::text from TempTable").toString(),
                  c.saved);
    }
    // Adding: the newest history price replaces the product's own.
    QString added;
    seam::modal([&](QDialog *dlg) {
        added = child<QLineEdit>(dlg, "dxCurrencyEdit1")->text();
        return int(QDialog::Rejected);
    });
    ASSERT_TRUE(d.products->locate("P_ID", "00001"));
    d.press("Button1");
    // On adding, the newest history price 6.00 replaces the staged 10.
    EXPECT_EQ(added, "6.00");
    d.w.reject();
}

// Without the right to see purchase prices the purchase and return windows show none:
// no 进价 in the product list, no price menu, no history, and the price starts empty
// for the operator to type; what is typed is what is staged.
TEST_F(StockDeskTest, WithoutTheCostRightThePriceIsTypedNotShown)
{
    product("00001", "车蜡", "00000101", "4.5");
    exec("update Product set ZJ_Price = 7 where P_ID = '00001'");
    exec("insert into StockChange (id, zt, P_ID, Dj, sl, Date_Time) values "
         "('A', 2, '00001', 5, 1, '2026-01-01 10:00:00')");
    const struct {
        const char *rights;
        bool shows;
        const char *price; // the dialog's starting price, purchase and return
        const char *returnPrice;
    } cases[] = {{"1111111111", true, "5.00", "5.00"}, {"1111111011", false, "0.00", "0.00"},
                 {"1111111", false, "0.00", "0.00"}};
    for (const auto &c : cases) {
        session().StockRights = c.rights;
        for (bool purchase : {true, false}) {
            std::unique_ptr<QDialog> w;
            if (purchase)
                w = std::make_unique<TFjh>();
            else
                w = std::make_unique<TFth>();
            DocumentDriver d{w.get()};
            // The product list's P_P_Price column is visible only with the right.
            const int cost = d.products->model()->columnOf("P_P_Price");
            EXPECT_EQ(d.products->isColumnVisible(cost), c.shows) << c.rights;
            ASSERT_TRUE(d.products->locate("P_ID", "00001"));
            seam::modal([&](QDialog *dlg) {
                EXPECT_EQ(child<QLineEdit>(dlg, "dxCurrencyEdit1")->text(), purchase ? c.price : c.returnPrice)
                    << c.rights;
                EXPECT_EQ(!child<QWidget>(dlg, "GroupBox1")->isHidden(), c.shows) << c.rights;
                auto *menuButton = child<QToolButton>(dlg, "SpeedButton1");
                EXPECT_EQ(!menuButton->isHidden() && menuButton->isEnabled(), c.shows && purchase) << c.rights;
                auto *menu = child<QMenu>(dlg, "PopupMenu1");
                // The price menu has two actions only in a purchase with the right, and none
                // otherwise.
                EXPECT_EQ(menu->actions().size(), c.shows && purchase ? 2 : 0) << c.rights;
                type(dlg, "dxCurrencyEdit1", "3.25");
                type(dlg, "dxCurrencyEdit2", "2");
                press(dlg, "Button1");
                return dlg->result();
            });
            d.press("Button1");
            // The typed 3.25 is staged as is, whether or not the price was shown.
            EXPECT_EQ(amounts(*d.lines, "dj"), QStringList({"3.25"})) << c.rights;
            w->reject();
        }
    }
}
