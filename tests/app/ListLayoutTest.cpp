/*
 * A layout test that opens twelve list windows, each newly built from a factory, at 1024×768 and
 * again at 1920×1080. In each window it checks that the grid fills most of the width beside the
 * tree and that no field is reported as too narrow. For the two stock windows it also checks that
 * the quantity, cost and value columns are fully visible without scrolling.
 */
#include "LayoutChecks.h"
#include "WindowTest.h"
#include "catalogue/TF_B_Bed.h"
#include "catalogue/TF_B_Member_Type.h"
#include "catalogue/TF_B_Package.h"
#include "catalogue/TF_B_Product.h"
#include "catalogue/TF_B_Services.h"
#include "catalogue/TF_B_Staff.h"
#include "catalogue/TF_Set_Provide.h"
#include "data/Session.h"
#include "members/TF_Member_Basic.h"
#include "members/TF_Member_Temp.h"
#include "stock/TF_Stock_Beginning.h"
#include "stock/TF_Stock_Select.h"
#include "stock/TFspChange.h"
#include "widgets/DataGrid.h"
#include "widgets/ListWindow.h"
#include <QHeaderView>
#include <QTableView>
#include <QTest>
#include <functional>
#include <memory>

using namespace kv;

namespace {
class ListLayout : public test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        data::session().CurrentUser = "bob";
    }
};

template <class W>
std::function<std::unique_ptr<widgets::ListWindow>()> make()
{
    // A factory rather than an instance, so that every size gets a fresh window.
    return [] { return std::make_unique<W>(); };
}
} // namespace

TEST_F(ListLayout, EveryListWindowsGridFillsTheWindowBesideItsTree)
{
    const std::pair<const char *, std::function<std::unique_ptr<widgets::ListWindow>()>> windows[] = {
        {"products", make<catalogue::TF_B_Product>()},        {"services", make<catalogue::TF_B_Services>()},
        {"packages", make<catalogue::TF_B_Package>()},        {"card types", make<catalogue::TF_B_Member_Type>()},
        {"staff", make<catalogue::TF_B_Staff>()},             {"car models", make<catalogue::TF_B_Bed>()},
        {"suppliers", make<catalogue::TF_Set_Provide>()},     {"opening stock", make<stock::TF_Stock_Beginning>()},
        {"stock query", make<stock::TF_Stock_Select>()},      {"movement query", make<stock::TFspChange>()},
        {"members", make<members::TF_Member_Basic>()},        {"prospects", make<members::TF_Member_Temp>()},
    };
    for (const QSize size : {QSize(1024, 768), QSize(1920, 1080)}) {
        for (const auto &[name, open] : windows) {
            std::unique_ptr<widgets::ListWindow> w = open();
            w->resize(size);
            w->show();
            // Geometry is only read after the window is exposed, when the layout has been applied.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get())) << name;
            const widgets::DataGrid *grid = w->grid();
            // The grid must be at least 90% of the width beside the tree, using integer
            // arithmetic: if 1000 pixels are beside the tree, the grid needs at least 900.
            EXPECT_GE(grid->width(), test::widthBesideTree(w.get()) * 9 / 10) << name << " at " << size.width();
            EXPECT_EQ(test::narrowFields(w.get(), grid), QStringList()) << name << " at " << size.width();
            // The stock lists show their quantity, cost and value without scrolling.
            if (QByteArray(name).contains("stock"))
                for (const char *field : {"P_SL", "P_CBJ", name == QByteArray("stock query") ? "zcb" : "zje"}) {
                    const int c = grid->model()->columnOf(QString::fromLatin1(field));
                    const QHeaderView *h = grid->view()->horizontalHeader();
                    ASSERT_GE(c, 0) << name << field;
                    // A column's right edge, its viewport position plus its width, must lie within
                    // the viewport width.
                    EXPECT_LE(h->sectionViewportPosition(c) + h->sectionSize(c), h->viewport()->width())
                        << name << " " << field << " at " << size.width();
                }
            w->close();
        }
    }
}
