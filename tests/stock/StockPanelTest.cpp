/*
 * Runs one end-to-end test through the stock panel: opening stock, a purchase from a newly added
 * supplier, a return, then the stock query. Each seam::modal call registers a handler for the next
 * modal dialog, so it must come before the click that opens that dialog. A modal call made inside
 * a handler covers the dialog that handler's own actions open. The test finally checks stock rows,
 * grid columns and the messages shown, in order.
 */
#include "app/CatalogueLinks.h"
#include "app/LauncherFrame.h"
#include "app/StockLinks.h"
#include "stock/TF_Stock_Select.h"
#include "data/Session.h"
#include "util/Dialogs.h"
#include "widgets/DataGrid.h"
#include "StockFixture.h"
#include "StockWindows.h"
#include <QTableView>
#include <QToolButton>

using namespace kv;
using namespace stocktest;
namespace seam = kv::ui::seam;

// From the stock panel: opening stock, a purchase of two products from a supplier added
// in the purchase window, a return of one, and the stock query over all of it.
TEST_F(StockDeskTest, FromThePanelToTheStockQuery)
{
    product("00001", "车蜡");
    product("00002", "脚垫", "00000201");
    data::session().StockRights = "1111111111";
    app::TF_Basic_Settings basic;
    app::WireCatalogue(basic);
    app::TF_Stock panel;
    app::WireStock(panel);

    // The handler picks product 00001 in the list and presses F2; the dialog that opens takes
    // quantity 10 at price 5.
    seam::modal([](QDialog *list) {
        auto *grid = child<widgets::DataGrid>(list, "DBGridEh1");
        EXPECT_TRUE(grid->locate("P_ID", "00001"));
        seam::modal([](QDialog *d) { return enterAndSave(d, "10", "5"); });
        QTest::keyClick(grid->view(), Qt::Key_F2);
        return int(QDialog::Rejected);
    });
    panel.button("AdvShapeButton2")->click();
    // Opening stock: quantity 10 at a cost of 5.
    EXPECT_EQ(stock("00001"), "10 5");

    seam::modal([](QDialog *w) {
        DocumentDriver doc{w};
        // Handles the supplier dialog that Button5 opens: it enters code G9 and a name, then
        // saves.
        seam::modal([](QDialog *d) {
            type(d, "AdvEdit1", "G9");
            child<QLineEdit>(d, "AdvEdit2")->setText("新商行"); // keyClicks types ASCII only
            press(d, "Button1");
            return d->result();
        });
        doc.press("Button5");
        // The arguments of add are code, price, quantity: product 00001 at price 6 for quantity
        // 10, then product 00002 at price 4 for quantity 5.
        doc.add("00001", "6", "10");
        doc.add("00002", "4", "5");
        seam::expectMessage("保存成功");
        doc.press("Button4");
        return w->result();
    });
    panel.button("AdvShapeButton3")->click();

    seam::modal([](QDialog *w) {
        DocumentDriver doc{w};
        doc.add("00002", "4", "2");
        // The return names no supplier, so a question comes before saving; answering yes lets the
        // save continue.
        seam::answer(true); // no supplier
        seam::expectMessage("保存成功");
        doc.press("Button4");
        return w->result();
    });
    panel.button("AdvShapeButton4")->click();
    // Only the two purchase lines carry supplier G9; the return has none.
    EXPECT_EQ(scalar("select count(*) from StockChange where DW_ID = 'G9'").toInt(), 2);
    EXPECT_EQ(count("TempTable"), 0);

    QStringList shown;
    seam::modal([&](QDialog *w) {
        auto *grid = child<widgets::DataGrid>(w, "DBGridEh1");
        shown = column(*grid, "P_ID") + amounts(*grid, "P_SL") + amounts(*grid, "P_CBJ");
        return int(QDialog::Rejected);
    });
    panel.button("AdvShapeButton6")->click();
    // For 00001, 10 at 5 plus 10 at 6 gives 20 at (50+60)/20 = 5.5. For 00002, 5 bought minus 2
    // returned leaves 3, and the cost stays 4.
    EXPECT_EQ(shown, QStringList({"00001", "00002", "20", "3", "5.5", "4"}));
    // The messages in order: the purchase saved, the empty-supplier question, the return saved.
    EXPECT_EQ(seam::messages(), QStringList({"保存成功", "供货商为空，是否继续保存?", "保存成功"}));
}
