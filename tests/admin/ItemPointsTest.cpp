/*
 * Checks the points-setting list, which shows services and products in one grid, and the per-item
 * editor that switches an item between points per piece and none. The fixture loads three
 * services, one with S_zt set to 1, and two products. Search text filters both halves by name or
 * by name code. The editor writes a state/points pair to Services or Product according to the type
 * it is given.
 */
#include "AdminFixture.h"
#include "admin/TF_jfsz_set.h"
#include "admin/TF_jfsz_sl.h"
#include "util/Dialogs.h"
#include "widgets/DataGrid.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace kv;

namespace {

class ItemPointsTest : public AdminTest {
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        exec("delete from Services");
        exec("delete from Product");
        exec("insert into Services (S_ID, S_Name, S_Name_Code, S_Price, S_zt) values "
             "('00001', '洗车', 'XC', 30, 0), ('00002', '打蜡', 'DL', 80, 0), ('00003', '停用洗车', 'TYXC', 10, 1)");
        exec("insert into Product (P_ID, P_Name, P_Name_Code, P_S_Price, p_zt) values "
             "('00001', '洗车液', 'XCY', 25, 0), ('00009', '轮胎', 'LT', 300, 0)");
    }
    // Lists each grid row as its lb and id columns joined by a colon, after the model has finished
    // loading.
    static QStringList rows(widgets::DataGrid *g)
    {
        g->model()->waitForTotals();
        QStringList out;
        for (int r = 0; r < g->model()->rowCount(); ++r)
            out << g->model()->text(r, "lb") + ":" + g->model()->text(r, "id");
        return out;
    }
};

TEST_F(ItemPointsTest, ServicesComeBeforeProductsAndTheSearchFiltersBothHalves)
{
    admin::TF_jfsz_sl w;
    auto *g = child<widgets::DataGrid>(&w, "dxDBGrid1");
    // Services come first, each half in id order, and the service with S_zt 1 is not listed.
    EXPECT_EQ(rows(g), QStringList({"服务项目:00001", "服务项目:00002", "产品:00001", "产品:00009"}));
    child<QLineEdit>(&w, "Edit1")->setText("洗车");
    QTest::mouseClick(child<QPushButton>(&w, "SpeedButton1"), Qt::LeftButton);
    EXPECT_EQ(rows(g), QStringList({"服务项目:00001", "产品:00001"}));
    // Lower-case lt still finds the product whose name code is LT.
    child<QLineEdit>(&w, "Edit1")->setText("lt");
    QTest::mouseClick(child<QPushButton>(&w, "SpeedButton1"), Qt::LeftButton);
    EXPECT_EQ(rows(g), QStringList({"产品:00009"}));
    child<QComboBox>(&w, "ComboBox1")->setCurrentIndex(1);
    EXPECT_TRUE(rows(g).isEmpty());
    // Under the combo's second choice, a bare percent sign lists nothing, just as the earlier text
    // did.
    child<QLineEdit>(&w, "Edit1")->setText("%");
    QTest::mouseClick(child<QPushButton>(&w, "SpeedButton1"), Qt::LeftButton);
    EXPECT_TRUE(rows(g).isEmpty());
}

TEST_F(ItemPointsTest, AnItemSwitchesToPointsPerPieceAndBack)
{
    admin::TF_jfsz_sl w;
    auto *g = child<widgets::DataGrid>(&w, "dxDBGrid1");
    // Grid keys join the type, 2 for a product, and the id with a hyphen.
    ASSERT_TRUE(g->locate("k", "2-00009"));
    QString captions;
    // The edit dialog opens modally, so its handler is queued before the button press; it turns
    // points on and leaves the amount empty.
    ui::seam::modal([&](QDialog *d) {
        captions = d->findChild<QLabel *>("Label1")->text() + d->findChild<QLabel *>("Label6")->text();
        QTest::mouseClick(d->findChild<QCheckBox *>("CheckBox1"), Qt::LeftButton);
        d->findChild<QLineEdit *>("AdvEdit1")->clear();
        QTest::mouseClick(d->findChild<QPushButton *>("Button1"), Qt::LeftButton);
        return d->result();
    });
    QTest::mouseClick(child<QPushButton>(&w, "SpeedButton2"), Qt::LeftButton);
    EXPECT_EQ(captions, "产品编号：300.00");
    // An empty amount is stored as one point, and the grid row shows it at once.
    EXPECT_EQ(scalar("select p_jfzt || '/' || p_jf from Product where P_ID='00009'").toString(), "1/1");
    EXPECT_EQ(g->currentText("jf"), "1");

    // Built directly with type 2, the editor writes to Product; unchecking stores both state and
    // points as zero.
    admin::TF_jfsz_set off(2, "00009", "轮胎", "300.00", true, 5);
    off.findChild<QCheckBox *>("CheckBox1")->setChecked(false);
    QTest::mouseClick(off.findChild<QPushButton *>("Button1"), Qt::LeftButton);
    EXPECT_EQ(scalar("select p_jfzt || '/' || p_jf from Product where P_ID='00009'").toString(), "0/0");

    // Type 1 writes to Services, with the typed number of points.
    admin::TF_jfsz_set service(1, "00002", "打蜡", "80.00", false, 0);
    service.findChild<QCheckBox *>("CheckBox1")->setChecked(true);
    service.findChild<QLineEdit *>("AdvEdit1")->setText("3");
    QTest::mouseClick(service.findChild<QPushButton *>("Button1"), Qt::LeftButton);
    EXPECT_EQ(scalar("select s_jfzt || '/' || s_jf from Services where S_ID='00002'").toString(), "1/3");
}

} // namespace
