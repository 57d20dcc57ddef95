/*
 * Tests the opening-stock list TF_Stock_Beginning and its entry dialog TF_PartBeginAdd against the
 * fixture's database, with the ui seam scripting each modal dialog and recording each message.
 * OpeningList finds the list's widgets by object name. Its open() locates a row, queues a dialog
 * script with seam::modal and only then presses F2, so the dialog F2 opens is the one the script
 * drives. The tests cover what the list shows per branch, Enter moving through the dialog, the
 * coupling of quantity, price and value, an entry replacing the earlier one, refusal once other
 * movements exist or appear while the dialog is open, the window keys, and the cost right.
 */
#include "stock/StockStore.h"
#include "stock/TF_PartBeginAdd.h"
#include "stock/TF_Stock_Beginning.h"
#include "util/Dialogs.h"
#include "widgets/DataGrid.h"
#include "StockFixture.h"
#include "StockWindows.h"
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace kv;
using namespace kv::stock;
using namespace kv::data;
namespace seam = kv::ui::seam;

using namespace stocktest;

namespace {
// The opening-stock list by the names of its widgets.
struct OpeningList {
    // Members are initialised in declaration order, so the window is fully built before the
    // findChild lookups below run on it.
    TF_Stock_Beginning w;
    widgets::DataGrid *grid = w.findChild<widgets::DataGrid *>("DBGridEh1");
    QComboBox *category = w.findChild<QComboBox *>("AdvComboBox1");
    QLineEdit *search = w.findChild<QLineEdit *>("AdvEdit2");

    void select(const char *code) { ASSERT_TRUE(grid->locate("P_ID", code)) << code; }
    // F2 on the row, the dialog driven by `drive` (which answers how it closed).
    void open(const char *code, std::function<int(QDialog *)> drive)
    {
        select(code);
        // The script is queued before the key press so that it is in place when F2 opens the
        // dialog.
        seam::modal(std::move(drive));
        QTest::keyClick(grid->view(), Qt::Key_F2);
    }
    // F2 on a row whose dialog must not open (the strict seam fails a window nobody
    // scripted).
    void openRefused(const char *code)
    {
        // No script is queued here, so a dialog that did open would fail the test through the
        // strict seam.
        select(code);
        QTest::keyClick(grid->view(), Qt::Key_F2);
    }
};

} // namespace

TEST_F(StockDeskTest, TheListShowsEachProductOnceWithTheStockOfTheBranch)
{
    // The trailing 1 on 00003 keeps it out of the list, which shows 00001 and 00002 only.
    product("00001", "车蜡", "00000101", "4");
    product("00002", "脚垫", "00000201", "7.5");
    product("00003", "停用", "00000101", "1", 1);
    // 00001 holds 3 at 5 in the current branch '' and 9 in branch 02; the list shows 3, so only
    // the current branch's row counts.
    exec("insert into Stock (P_ID, Chain_ID, Chain_Name, P_SL, P_CBJ) values "
         "('00001', '', '', 3, 5), ('00001', '02', '二店', 9, 9)");
    OpeningList l;
    // Three items: 所有产品 first, then one per category used by the listed products.
    EXPECT_EQ(l.category->itemText(0), "所有产品");
    EXPECT_EQ(l.category->count(), 3);
    EXPECT_EQ(column(*l.grid, "P_ID"), QStringList({"00001", "00002"}));
    EXPECT_EQ(amounts(*l.grid, "P_SL"), QStringList({"3", "0"}));
    // zje is quantity times cost: 3 × 5 = 15; 00002 has no stock row, so it shows 0 and a zero
    // value.
    EXPECT_EQ(Money::fromText(l.grid->model()->text(0, "zje")), Money::fromInt(15));
    EXPECT_TRUE(Money::fromText(l.grid->model()->text(1, "zje")).isZero());

    l.category->setCurrentText("配件");
    EXPECT_EQ(column(*l.grid, "P_ID"), QStringList({"00002"}));
    l.category->setCurrentIndex(0);
    // The search applies on Return and matches 00001 by its name.
    l.search->setText("蜡");
    QTest::keyClick(l.search, Qt::Key_Return);
    EXPECT_EQ(column(*l.grid, "P_ID"), QStringList({"00001"}));
    EXPECT_TRUE(seam::messages().isEmpty());
}

// Enter walks the dialog's fields to 保存 and, on 保存, saves; Enter typed in a field
// presses no button of its own accord (the buttons are no default buttons).
TEST_F(StockDeskTest, EnterOnTheSaveButtonSaves)
{
    product("00001", "车蜡", "00000101", "4");
    OpeningList l;
    QStringList focusTrail;
    l.open("00001", [&](QDialog *d) {
        d->show();
        d->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(d));
        // No button may be default or auto-default, otherwise Enter in a field would press it.
        for (auto *b : d->findChildren<QPushButton *>())
            EXPECT_FALSE(b->autoDefault() || b->isDefault()) << b->objectName().toStdString();
        QLineEdit *q = child<QLineEdit>(d, "AdvEdit1");
        q->setFocus();
        q->selectAll();
        // The quantity is selected first, so typing replaces it with 2 rather than appending.
        QTest::keyClicks(q, "2");
        // Each Return moves focus one step: AdvEdit1 to AdvEdit2, to AdvEdit3, to Button1, and the
        // trail records where focus landed.
        for (int i = 0; i < 3; ++i) { // quantity, price, stock value, then 保存
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            focusTrail << QApplication::focusWidget()->objectName();
        }
        EXPECT_TRUE(d->isVisible()); // nothing saved while Enter walked the fields
        // The fourth Return lands on Button1 (保存) and saves, closing the dialog.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        return d->result();
    });
    EXPECT_EQ(focusTrail, QStringList({"AdvEdit2", "AdvEdit3", "Button1"}));
    // Quantity 2 at cost 4, the price the dialog took from the product's reference purchase price.
    EXPECT_EQ(stock("00001"), "2 4");
    EXPECT_EQ(amounts(*l.grid, "P_SL"), QStringList({"2"}));
}

TEST_F(StockDeskTest, TheDialogKeepsValueQuantityAndPriceInStep)
{
    TF_PartBeginAdd d;
    // Starts with an empty quantity, price 4 and an empty value.
    d.setEntry("00001", Money(), Money::fromInt(4), Money());
    d.show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    QLineEdit *q = child<QLineEdit>(&d, "AdvEdit1"), *p = child<QLineEdit>(&d, "AdvEdit2"), *v = child<QLineEdit>(&d, "AdvEdit3");
    q->selectAll();
    // The value follows the quantity at the fixed price: 2.5 × 4 = 10.00.
    QTest::keyClicks(q, "2.5");
    EXPECT_EQ(v->text(), "10.00");
    q->selectAll();
    QTest::keyClicks(q, "1.5");
    v->setFocus();
    v->selectAll();
    QTest::keyClicks(v, "9.00");
    // Return on a typed value recomputes the price from value and quantity: 9.00 / 1.5 = 6.00.
    QTest::keyClick(v, Qt::Key_Return); // leaves the value for 保存
    EXPECT_EQ(p->text(), "6.00");
    // With no quantity the price stays.
    q->selectAll();
    QTest::keyClicks(q, "0");
    v->setFocus();
    v->selectAll();
    QTest::keyClicks(v, "12");
    QTest::keyClick(v, Qt::Key_Return);
    // With quantity 0 the price is not derived from the value 12, so it keeps 6.00.
    EXPECT_EQ(p->text(), "6.00");
}

TEST_F(StockDeskTest, AnOpeningEntryStartsFromWhatTheRowHoldsAndIsSavedThroughTheList)
{
    product("00001", "车蜡", "00000101", "4");
    OpeningList l;
    QString shown;
    l.open("00001", [&](QDialog *d) {
        shown = child<QLineEdit>(d, "AdvEdit2")->text() + "|" + child<QLineEdit>(d, "AdvEdit1")->text();
        return enterAndSave(d, "2.5", "4");
    });
    EXPECT_EQ(shown, "4.00|0.000"); // no stock row: the reference purchase price
    EXPECT_EQ(stock("00001"), "2.5 4");
    // Saving writes one StockChange row of kind zt = 1 for the product.
    EXPECT_EQ(scalar("select count(*) from StockChange where P_ID = '00001' and zt = 1").toInt(), 1);
    EXPECT_EQ(amounts(*l.grid, "P_SL"), QStringList({"2.5"}));

    // Opening entries only: a new one replaces the old and starts from it.
    l.open("00001", [&](QDialog *d) {
        shown = child<QLineEdit>(d, "AdvEdit2")->text() + "|" + child<QLineEdit>(d, "AdvEdit1")->text();
        return enterAndSave(d, "3", "6");
    });
    // The second dialog starts from the stored entry: price 4.00 and quantity 2.500.
    EXPECT_EQ(shown, "4.00|2.500");
    EXPECT_EQ(stock("00001"), "3 6");
    // The count covers every kind and is still 1, so the new entry replaced the old one rather
    // than adding a row.
    EXPECT_EQ(scalar("select count(*) from StockChange where P_ID = '00001'").toInt(), 1);
    EXPECT_TRUE(seam::messages().isEmpty());
}

TEST_F(StockDeskTest, AnOpeningEntryIsRefusedOnceAnotherMovementExists)
{
    product("00001", "车蜡");
    // A movement of kind 2 already exists, so an opening entry is refused before any dialog opens.
    move("00001", "10", "5", 2);
    OpeningList l;
    seam::expectMessage(opening::kRefusal);
    l.openRefused("00001");
    EXPECT_EQ(seam::messages(), QStringList({opening::kRefusal}));
    EXPECT_EQ(seam::shown().back().caption, "系统信息");
    // The refusal changes nothing: the stock still holds the purchase's 10 at 5.
    EXPECT_EQ(stock("00001"), "10 5");
}

TEST_F(StockDeskTest, APurchaseCommittedElsewhereAfterTheTestIsNeverOverwritten)
{
    product("00001", "车蜡");
    OpeningList l;
    // A second connection, so the purchase is committed outside the window's own session.
    QSqlDatabase other = openSecond("desk2");
    seam::expectMessage(opening::kRefusal);
    l.open("00001", [&](QDialog *d) {
        // The window's test has passed; another desk books a purchase now.
        QSqlQuery q(other);
        // The purchase is booked while the dialog is open, after the window checked for other
        // movements, so the save must check again and refuse.
        EXPECT_TRUE(q.exec("select * from p_Insert_Stock('00001', 10, 5, 'D9', '2026-01-02 09:00:00', 'bob', '', '', "
                           "2, '采购进货', '')"));
        return enterAndSave(d, "3", "6");
    });
    EXPECT_EQ(seam::messages(), QStringList({opening::kRefusal}));
    EXPECT_EQ(seam::shown().back().caption, "系统信息");
    EXPECT_EQ(stock("00001"), "10 5");
    // No opening row was written and the purchase's stock is kept.
    EXPECT_EQ(scalar("select count(*) from StockChange where zt = 1").toInt(), 0);
}

TEST_F(StockDeskTest, TheWindowKeysAreF2F3F4)
{
    product("00001", "车蜡");
    OpeningList l;
    EXPECT_TRUE(l.w.findChild<QToolButton *>("AddButton")->isHidden());
    EXPECT_EQ(l.w.findChild<QToolButton *>("EditButton")->text(), "建账");
    // F4 exports to the file path the seam supplies and reports completion.
    seam::file(programDir() + "/out");
    seam::expectMessage("导出完成！");
    QTest::keyClick(l.grid->view(), Qt::Key_F4);
    EXPECT_EQ(seam::messages(), QStringList({"导出完成！"}));
    seam::clear();
    // F3 opens a modal dialog, rejected at once by the script.
    seam::modal([](QDialog *) { return int(QDialog::Rejected); });
    QTest::keyClick(l.grid->view(), Qt::Key_F3);
    ASSERT_FALSE(seam::shown().isEmpty());
    EXPECT_EQ(seam::shown().back().kind, ui::Shown::Modal);
    seam::clear();
    // F6 and F5 are not bound here: neither shows anything.
    QTest::keyClick(l.grid->view(), Qt::Key_F6);
    QTest::keyClick(l.grid->view(), Qt::Key_F5);
    EXPECT_TRUE(seam::shown().isEmpty());
}

// Without the right to see costs the price is neither shown nor lost: a quantity
// correction keeps the stored cost; a price typed is saved.
TEST_F(StockDeskTest, WithoutTheCostRightAnUntouchedPriceKeepsTheStoredCost)
{
    product("00001", "车蜡", "00000101", "4");
    exec("insert into Stock (P_ID, Chain_ID, Chain_Name, P_SL, P_CBJ) values ('00001', '', '', 3, 6.66)");
    // The eighth character is 0, which withholds the cost right.
    data::session().StockRights = "1111111011";
    OpeningList l;
    QString shown;
    l.open("00001", [&](QDialog *d) {
        shown = child<QLineEdit>(d, "AdvEdit2")->text() + "|" + child<QLineEdit>(d, "AdvEdit3")->text();
        type(d, "AdvEdit1", "5");
        shown += "|" + child<QLineEdit>(d, "AdvEdit3")->text();
        press(d, "Button1");
        return d->result();
    });
    // Without the right, price and value stay empty, even after the quantity is changed to 5.
    EXPECT_EQ(shown, "||");
    // The untouched price keeps the stored cost 6.66 while the quantity becomes 5.
    EXPECT_EQ(stock("00001"), "5 6.66");
    // A price typed without the right is saved as typed: 4 at 7.
    l.open("00001", [&](QDialog *d) { return enterAndSave(d, "4", "7"); });
    EXPECT_EQ(stock("00001"), "4 7");
}
