/*
 * Shared fixture for the catalogue tests. SetUp sets admin as the current user with a stock rights
 * string, keeps the data module in m_dm, and replaces every category below 00000001 with a fixed
 * tree of three nodes. product() inserts a product with an empty name code and a sale price of 10.
 * codes() lists the product codes a grid shows once its model has been waited on.
 */
#pragma once
#include "data/Session.h"
#include "data/TDM.h"
#include "widgets/DataGrid.h"
#include "WindowTest.h"

// A shop database with three product categories under the top node, the data module
// on it and "admin" logged in.
class ProductTest : public kv::test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Stops if the base setup failed, before the data module is used.
        if (HasFatalFailure())
            return;
        m_dm = &dm();
        kv::data::session().CurrentUser = "admin";
        kv::data::session().StockRights = "1111111111";
        // Clears earlier categories so that only the tree below is present.
        exec("delete from Product_Lb where Child_Num <> '00000001'");
        exec("insert into Product_Lb (Father_Num, Child_Num, NoteName, Folder, FileType, Product_Lb) values "
             "('00000001', '00000101', '清洁用品', 0, 0, '00000101'), "
             "('00000101', '00000102', '车蜡', 0, 0, '00000102'), "
             "('00000001', '00000201', '配件', 0, 0, '00000201')");
    }
    void product(const char *code, const char *name, const char *category, int disabled = 0)
    {
        exec("insert into Product (P_ID, P_Name, P_Name_Code, Product_Lb, p_zt, P_S_Price) values (:v0, :v1, :v2, :v3, :v4, 10)",
             {code, QString::fromUtf8(name), QString(), category, disabled});
    }
    static QStringList codes(const kv::widgets::DataGrid &g)
    {
        g.model()->waitForTotals();
        QStringList out;
        for (int r = 0; r < g.model()->rowCount(); ++r)
            out << g.model()->text(r, "P_ID");
        return out;
    }
    kv::data::TDM *m_dm = nullptr;
};

