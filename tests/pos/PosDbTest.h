#pragma once
#include "data/Session.h"
#include "data/TDM.h"
#include "TestDb.h"
#include <memory>

namespace kv::test {

// A database with the data module on it, the operator "cashier", and the member 0000001
// with 100.00 on the card, 50.00 spent and 10 points.
class PosDbTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        m_dm = std::make_unique<data::TDM>();
        m_dm->attachShared(&helper());
        data::setDm(m_dm.get());
        data::session() = data::Session{};
        data::session().CurrentUser = "cashier";
        exec("insert into Member (Member_ID, Member_Name, Member_Money, Member_xfje, Member_Integral) "
             "values ('0000001', '张三', 100, 50, 10)");
    }
    void TearDown() override
    {
        data::setDm(nullptr);
        m_dm.reset();
        DbTest::TearDown();
    }
    // A package row of the member: uses left, kind (0 service, 1 product), unit price.
    int package(const char *item, int left, int kind = 0, const char *price = "25")
    {
        return scalar("insert into Member_Package (Member_ID, S_id, Package_CS, Package_SYCS, Package_DJ, Package_LX) "
                      "values ('0000001', :v0, 10, :v1, cast(:v2 as numeric), :v3) returning id",
                      {item, left, price, kind})
            .toInt();
    }
    std::unique_ptr<data::TDM> m_dm;
};

} // namespace kv::test
