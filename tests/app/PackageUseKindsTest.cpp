// A package use is written with kind 3 and its line's code, whether the line is a service
// or a product; a product and a service may share a code. Every reader that takes kind-3
// rows as services must tell them apart through the package line the use came from.
#include "catalogue/ServiceStore.h"
#include "data/CursorModel.h"
#include "data/SavePattern.h"
#include "members/EverydayStore.h"
#include "members/RemindStore.h"
#include "reports/ReportStore.h"
#include "TestDb.h"

using namespace kv;

namespace {

const QDate Today(2026, 5, 20);

struct UseCase {
    const char *name;
    int packageLine;   // Member_Package_id of the use: 1 the service's line, 2 the product's, 0 none kept
    bool asService;    // the use counts as the service 00001
};
void PrintTo(const UseCase &c, std::ostream *os) { *os << c.name; }

class PackageUseKindsTest : public test::DbTest, public ::testing::WithParamInterface<UseCase> {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Service 00001 and product 00001; the service is followed up 10 days after it is
        // had and maintained every 10 days.
        exec("insert into Services (S_ID, S_Name, S_HF, S_Hlzq) values ('00001', '精洗', 10, 10)");
        exec("insert into Product (P_ID, P_Name) values ('00001', '机油')");
        exec("insert into Member (Member_ID, Member_Name, Member_Tel) values ('0000001', '车主', '13900000001')");
        exec("insert into Member_Package (id, Member_ID, S_id, Package_CS, Package_SYCS, Package_LX) values "
             "(1, '0000001', '00001', 5, 4, 0), (2, '0000001', '00001', 5, 4, 1)");
        // The use ten days ago, as the checkout writes it.
        exec("insert into Member_Consumption (Member_ID, Date_Time, T_ID, T_Name, zt, dj, sl, Member_Package_id, "
             "Chain_ID, Chain_Name) values ('0000001', '2026-05-10 10:00', '00001', :v0, 3, 20, 1, :v1, '', '')",
             {GetParam().packageLine == 2 ? QStringLiteral("机油") : QStringLiteral("精洗"), GetParam().packageLine});
    }

    static int rows(const data::ListQuery &q)
    {
        data::CursorModel m;
        m.open(q);
        m.waitForCount();
        return m.rowCount();
    }
};

TEST_P(PackageUseKindsTest, EveryReaderOfServicesTellsAProductUseFromAServiceUse)
{
    const bool service = GetParam().asService;
    const int listed = service ? 1 : 0;

    members::EverydayDays days;
    // The daily reminder lists the visit and the maintenance.
    EXPECT_EQ(rows(members::everyday::listQuery(Today, days, QString())), 2 * listed) << "daily reminder";
    EXPECT_EQ(rows(members::remind::dueQuery(members::RemindKind::Visit, 0, Today)), listed) << "return visits";
    EXPECT_EQ(rows(members::remind::dueQuery(members::RemindKind::Maintenance, 0, Today)), listed) << "maintenance";

    const reports::Period all{QDate(2026, 1, 1), Today};
    EXPECT_EQ(rows(reports::ReportStore::itemRanking(all, QString(), QString(), false)), listed) << "service ranking";

    EXPECT_EQ(catalogue::services::inUse(QStringLiteral("00001")), service);
    const data::SaveOutcome out = data::saveInTransaction(helper(), [](data::Tx &tx) {
        catalogue::services::remove(tx, QStringLiteral("00001"), QStringLiteral("精洗"));
    });
    if (service) {
        EXPECT_EQ(out.status, data::SaveOutcome::Refused);
        EXPECT_EQ(out.text, QStringLiteral("该服务已经在使用，不能删除！"));
        EXPECT_EQ(count("Services"), 1);
    } else {
        EXPECT_TRUE(out.saved()) << out.text.toStdString();
        EXPECT_EQ(count("Services"), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Uses, PackageUseKindsTest,
                         ::testing::Values(UseCase{"FromAServiceLine", 1, true}, UseCase{"FromAProductLine", 2, false},
                                           // written before a use kept its line: a service, as always
                                           UseCase{"WithoutItsLine", 0, true}),
                         [](const ::testing::TestParamInfo<UseCase> &i) { return std::string(i.param.name); });

} // namespace
