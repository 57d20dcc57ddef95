/*
 * Gives stock tests a fixture built on WindowTest: SetUp resets the product categories to the root
 * row plus two children and sets the session's user. The helpers then seed products, record
 * movements through the database function p_Insert_Stock, read back a product's Stock row, and
 * read grid columns. Call product before move, because a movement names its product by code.
 */
#pragma once
#include "data/Session.h"
#include "data/TDM.h"
#include "util/Money.h"
#include "widgets/DataGrid.h"
#include "WindowTest.h"

// A shop database with two product categories, the data module on it and "admin"
// logged in with every right.
class StockDeskTest : public kv::test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Stops when the base SetUp has already failed fatally, so no SQL runs against a fixture
        // that was never set up.
        if (HasFatalFailure())
            return;
        m_dm = &dm();
        kv::data::session().CurrentUser = "admin";
        // Deleting every category except '00000001' first keeps the two inserts below repeatable,
        // whatever an earlier test left behind.
        exec("delete from Product_Lb where Child_Num <> '00000001'");
        exec("insert into Product_Lb (Father_Num, Child_Num, NoteName, Folder, FileType, Product_Lb) values "
             "('00000001', '00000101', '清洁用品', 0, 0, '00000101'), "
             "('00000001', '00000201', '配件', 0, 0, '00000201')");
    }
    void product(const char *code, const char *name, const char *category = "00000101", const char *price = "4",
                 int disabled = 0)
    {
        // The price travels as text and is cast to numeric in SQL, so a value such as "4.5"
        // arrives exactly; the sale price is always 10.
        exec("insert into Product (P_ID, P_Name, P_Name_Code, Product_Lb, p_zt, P_P_Price, P_S_Price) "
             "values (:v0, :v1, '', :v2, :v3, cast(:v4 as numeric), 10)",
             {code, QString::fromUtf8(name), category, disabled, price});
    }
    // A movement as any window writes it.
    void move(const char *code, const char *sl, const char *dj, int zt, const char *ztsm = "采购进货")
    {
        // The time and user are fixed, so each movement differs only in product, quantity, price
        // and the two status arguments.
        exec("select * from p_Insert_Stock(:v0, cast(:v1 as numeric), cast(:v2 as numeric), 'D0', "
             "'2026-01-01 10:00:00', 'admin', '', '', :v3, :v4, '')",
             {code, sl, dj, zt, QString::fromUtf8(ztsm)});
    }
    // "quantity cost" of the product's stock row in the branch, without trailing zeros.
    QString stock(const char *code, const char *chain = "")
    {
        // trim_scale drops trailing zeros, so a quantity of 10.000 at a cost of 5.00 reads "10 5".
        // The default chain "" selects the row whose Chain_ID is empty.
        return scalar("select trim_scale(P_SL)::text || ' ' || trim_scale(P_CBJ)::text from Stock "
                      "where P_ID = :v0 and Chain_ID = :v1",
                      {code, chain})
            .toString();
    }
    static QStringList column(const kv::widgets::DataGrid &g, const char *field)
    {
        // Blocks on the model's totals before reading any row.
        g.model()->waitForTotals();
        QStringList out;
        for (int r = 0; r < g.model()->rowCount(); ++r)
            out << g.model()->text(r, field);
        return out;
    }
    // A numeric column as plain decimals ("2.5", "0").
    static QStringList amounts(const kv::widgets::DataGrid &g, const char *field)
    {
        QStringList out;
        for (const QString &t : column(g, field))
            out << kv::Money::fromText(t).toString();
        return out;
    }
    // Set in SetUp to the data module; it stays null until then.
    kv::data::TDM *m_dm = nullptr;
};
