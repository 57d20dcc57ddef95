/*
 * Tests the database's price and commission procedures against small seeded tables. PriceTest
 * seeds list prices, card-type discount rates and dated promotions, and its price helper reads the
 * single row a price function returns as text. SchemeTest seeds staff categories, items and
 * commission rows, and its tests call the scheme and promotion procedures and then read back the
 * rows they wrote. Each fixture reseeds in SetUp, so no test depends on rows written by another.
 * The last test fills two tables in bulk and checks that the query plans use their indexes.
 */
#include "ProcTestSupport.h"

using namespace kv::test;

namespace {

// Fixture with one item of each kind (service, product, package), all with ID '00001', so every
// price lookup uses the same item ID and varies only the card, day and kind.
class PriceTest : public ProcTest {
protected:
    void SetUp() override
    {
        ProcTest::SetUp();
        // The list prices 100, 50 and 300 are the values the lookups fall back to when no
        // promotion applies.
        exec("insert into Services (S_ID, S_Name, S_Price) values ('00001', '精洗', 100)");
        exec("insert into Product (P_ID, P_Name, P_S_Price) values ('00001', '机油', 50)");
        exec("insert into Package (Package_ID, Package_Name, Package_Price) values ('00001', '洗车十次', 300)");
        // Services_DZL and Product_DZL are the card's rates for services and products; the lookups
        // return them as the rate when no promotion applies.
        exec("insert into Card_Type (ID, Card_Name, Services_DZL, Product_DZL) values "
             "('00001', '金卡', 0.85, 0.95), ('00002', '银卡', 0.9, 0.9), ('00003', '铜卡', 0.8, 0.7)");
        // zt, item, card, money, text, rate, begin, end
        const QVariantList promotions[] = {
            {1, "00001", "金卡", "80", "五月促销", "0.8", "2024-05-01", "2024-05-31"},
            {1, "00001", "银卡", "70", "长期优惠", "0.7", "", ""},
            {1, "00001", "银卡", "60", "后设的优惠", "0.6", "", ""},
            {1, "00001", "铜卡", "0", "零价", "1", "", ""},
            {2, "00001", "金卡", "45", "产品促销", "0.9", "2024-05-01", "2024-05-31"},
            {2, "00001", "铜卡", "0", "零价", "1", "", ""},
            {3, "00001", "金卡", "260", "套餐促销", "1", "2024-05-01", "2024-05-31"},
            {3, "00001", "铜卡", "0", "零价", "1", "", ""},
        };
        // Each array is bound to :v0..:v7 in column order. Empty dates leave the promotion
        // open-ended, and the copper-card rows with money 0 are expected to count as no promotion.
        for (const QVariantList &p : promotions)
            exec("insert into Promotions (zt, T_ID, C_Name, Promotions_Money, Promotions_bz, Promotions_dzl, "
                 "Date_Begin, Date_End) values (:v0, :v1, :v2, :v3, :v4, :v5, :v6, :v7)",
                 p);
    }
    // Returns price, promotion text and rate as strings, or an empty list when the function yields
    // no row, so a missing row fails the comparison instead of crashing.
    QStringList price(const char *function, const char *card, const char *day, int zt)
    {
        // The function name is spliced into the SQL while the card, day and kind are bound.
        // trim_scale drops trailing zeros, so 80.00 compares as "80".
        const auto r = rows(QStringLiteral("select trim_scale(x.Price)::text, x.Promotion, trim_scale(x.Rate)::text "
                                           "from %1(:v0, '00001', :v1, :v2) x").arg(QLatin1String(function)),
                            {card, day, zt});
        return r.isEmpty() ? QStringList() : r.first();
    }
};

// One row of the lookup table; function selects the service or product procedure and zt is the
// kind passed to it.
struct PriceCase {
    const char *name;
    const char *function;
    int zt;
    const char *card;
    const char *day;
    QStringList expected; // price, text, rate
};
// gtest uses this to print a failing case by its name rather than as raw bytes.
inline void PrintTo(const PriceCase &c, std::ostream *os) { *os << c.name; }


class Prices : public PriceTest, public ::testing::WithParamInterface<PriceCase> {};

} // namespace

TEST_P(Prices, MemberPriceOfTheDay)
{
    const PriceCase &c = GetParam();
    EXPECT_EQ(price(c.function, c.card, c.day, c.zt), c.expected);
}

// The cases read as follows. Promotion dates include both the first and last day, and on
// 2024-04-30 or 2024-06-01 the gold card gets list price 100 with rate 0.85. Of two open-ended
// silver rows, the first inserted (70) wins over the later one (60). An unknown or empty card
// gives rate 1.
INSTANTIATE_TEST_SUITE_P(
    Lookups, Prices,
    ::testing::Values(
        PriceCase{"ServiceNoCardType", "p_Select_ServicesMoney", 1, "", "2024-05-10", {"100", "无", "1"}},
        PriceCase{"ServiceFirstDayOfPromotion", "p_Select_ServicesMoney", 1, "金卡", "2024-05-01", {"80", "五月促销", "0.8"}},
        PriceCase{"ServiceLastDayOfPromotion", "p_Select_ServicesMoney", 1, "金卡", "2024-05-31", {"80", "五月促销", "0.8"}},
        PriceCase{"ServiceBeforePromotion", "p_Select_ServicesMoney", 1, "金卡", "2024-04-30", {"100", "无", "0.85"}},
        PriceCase{"ServiceExpiredPromotion", "p_Select_ServicesMoney", 1, "金卡", "2024-06-01", {"100", "无", "0.85"}},
        PriceCase{"ServiceOpenEndedOldestWins", "p_Select_ServicesMoney", 1, "银卡", "2031-01-01", {"70", "长期优惠", "0.7"}},
        PriceCase{"ServiceZeroPromotionIsNone", "p_Select_ServicesMoney", 1, "铜卡", "2024-05-10", {"100", "无", "0.8"}},
        PriceCase{"ServiceUnknownCardType", "p_Select_ServicesMoney", 1, "钻石卡", "2024-05-10", {"100", "无", "1"}},
        PriceCase{"ProductNoCardType", "p_Select_ProductMoney", 2, "", "2024-05-10", {"50", "无", "1"}},
        PriceCase{"ProductPromotion", "p_Select_ProductMoney", 2, "金卡", "2024-05-10", {"45", "产品促销", "0.9"}},
        PriceCase{"ProductExpired", "p_Select_ProductMoney", 2, "金卡", "2024-06-10", {"50", "无", "0.95"}},
        PriceCase{"ProductZeroPromotionIsNone", "p_Select_ProductMoney", 2, "铜卡", "2024-05-10", {"50", "无", "0.7"}},
        PriceCase{"ProductNoPromotion", "p_Select_ProductMoney", 2, "银卡", "2024-05-10", {"50", "无", "0.9"}}),
    [](const ::testing::TestParamInfo<PriceCase> &i) { return std::string(i.param.name); });

// A card type saved without a name, with its rates and a promotion: a sale without a
// card name is none of its business.
class NamelessCardType : public PriceTest, public ::testing::WithParamInterface<PriceCase> {
protected:
    // Adds a card type with an empty name and a promotion for it on each of the three kinds.
    void SetUp() override
    {
        PriceTest::SetUp();
        exec("insert into Card_Type (ID, Card_Name, Services_DZL, Product_DZL) values ('00009', '', 0.5, 0.6)");
        // The loop variable is bound to :v0, so each kind gets its own nameless promotion worth 10
        // at rate 0.1.
        for (int zt : {1, 2, 3})
            exec("insert into Promotions (zt, T_ID, C_Name, Promotions_Money, Promotions_bz, Promotions_dzl) "
                 "values (:v0, '00001', '', 10, '无名卡促销', 0.1)", {zt});
    }
};

TEST_P(NamelessCardType, LeavesThePriceOfNoCardAlone)
{
    const PriceCase &c = GetParam();
    EXPECT_EQ(price(c.function, c.card, c.day, c.zt), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lookups, NamelessCardType,
    ::testing::Values(
        PriceCase{"Service", "p_Select_ServicesMoney", 1, "", "2024-05-10", {"100", "无", "1"}},
        PriceCase{"Product", "p_Select_ProductMoney", 2, "", "2024-05-10", {"50", "无", "1"}},
        PriceCase{"ServiceWithCard", "p_Select_ServicesMoney", 1, "银卡", "2024-05-10", {"70", "长期优惠", "0.7"}},
        PriceCase{"ProductWithCard", "p_Select_ProductMoney", 2, "银卡", "2024-05-10", {"50", "无", "0.9"}}),
    [](const ::testing::TestParamInfo<PriceCase> &i) { return std::string(i.param.name); });

// Even with a promotion stored under an empty card name, an empty card still gets the package's
// list price 300.
TEST_F(NamelessCardType, PackagePriceOfNoCardIsItsOwn)
{
    EXPECT_EQ(scalar("select trim_scale(Price)::text from p_Select_PackageMoney('', '00001', '2024-05-10', 3)").toString(),
              "300");
}

// Packages return only a price, so the test reads a scalar instead of the three-column row.
TEST_F(PriceTest, PackagePriceFromItsPromotionOrItsOwnPrice)
{
    auto packagePrice = [&](const char *card, const char *day) {
        return scalar("select trim_scale(Price)::text from p_Select_PackageMoney(:v0, '00001', :v1, 3)", {card, day})
            .toString();
    };
    EXPECT_EQ(packagePrice("", "2024-05-10"), "300");
    // 260 comes from the gold package promotion dated May 2024; on 2024-06-01 it has expired and
    // the price falls back to 300.
    EXPECT_EQ(packagePrice("金卡", "2024-05-10"), "260");
    EXPECT_EQ(packagePrice("金卡", "2024-06-01"), "300");
    // The copper promotion with money 0 does not override the list price.
    EXPECT_EQ(packagePrice("铜卡", "2024-05-10"), "300");
    // Silver has no package promotion, yet the function still returns exactly one row.
    EXPECT_EQ(rows("select * from p_Select_PackageMoney('银卡', '00001', '2024-05-10', 3)").size(), 1);
}

namespace {

// Fixture with three staff categories and one employee in each. Services 00001 and 00002 share
// category '00000002' and 00003 is alone in '00000003'. Card types double as items priced 300 and
// 200, and there are commission rows for the car wash (kind 1) and the package (kind 4).
class SchemeTest : public ProcTest {
protected:
    void SetUp() override
    {
        ProcTest::SetUp();
        exec("insert into Staff_LB (Staff_LB) values ('技师'), ('学徒'), ('前台')");
        exec("insert into Staff (Staff_ID, Staff_Name, Staff_LB) values "
             "('00001', '老张', '技师'), ('00002', '小李', '学徒'), ('00003', '小王', '前台')");
        exec("insert into Services (S_ID, S_Name, S_Price, Services_Lb) values "
             "('00001', '精洗', 100, '00000002'), ('00002', '打蜡', 80, '00000002'), ('00003', '补漆', 200, '00000003')");
        exec("insert into Card_Type (ID, Card_Name, Card_Price) values ('00001', '金卡', 300), ('00002', '银卡', 200)");
        exec("insert into Package (Package_ID, Package_Name, Package_Price) values ('00001', '洗车十次', 500)");
        // The first two categories earn on the car wash; the third has a row that earns nothing.
        exec("insert into Deduct_Program (zt, T_ID, Staff_LB, Deduct_Type, Deduct_Proportion, Deduct_Money, Deduct_bz) "
             "values (1, '00001', '技师', 1, 10, 10, '按比例提成，提成比例10%'), "
             "(1, '00001', '学徒', 2, 0, 5, '按固定金额提成，提成金额5元'), "
             "(1, '00001', '前台', 0, 0, 0, '不提成'), "
             "(4, '00001', '技师', 1, 3, 15, '套餐3%')");
    }
    // Returns every commission row of one kind, sorted by item then category, with numbers as
    // trimmed text so whole rows compare as string lists.
    QList<QStringList> schemes(int zt)
    {
        return rows("select T_ID, Staff_LB, Deduct_zt::text, Deduct_Type::text, trim_scale(Deduct_Proportion)::text, "
                    "trim_scale(Deduct_Money)::text, Deduct_bz from Deduct_Program where zt = :v0 "
                    "order by T_ID, Staff_LB",
                    {zt});
    }
};

// One commission lookup: the staff name, the item, the kind, and the sale amount passed as text.
struct CommissionCase {
    const char *staff;
    const char *item;
    int zt;
    const char *amount;
    QStringList expected; // commission, text, type
};
// Cases have no name field, so printing joins staff, item and kind, and gtest numbers the
// instances.
inline void PrintTo(const CommissionCase &c, std::ostream *os) { *os << c.staff << ' ' << c.item << ' ' << c.zt; }


class Commissions : public SchemeTest, public ::testing::WithParamInterface<CommissionCase> {};

} // namespace

// p_Select_StaffTC is looked up by staff name, and the shown cases expect it to map that name to
// the employee's category.
TEST_P(Commissions, ByTheStaffCategory)
{
    const CommissionCase &c = GetParam();
    const auto r = rows("select trim_scale(Commission)::text, Rule_Text, Rule_Type::text "
                        "from p_Select_StaffTC(:v0, :v1, :v2, :v3)",
                        {c.staff, c.item, c.zt, c.amount});
    // Even when nothing matches, one row is expected (0, empty text, type 0), never an empty
    // result.
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r.first(), c.expected);
}

// Type 1 takes a percentage of the amount: 10% of 88.88 is 8.888, and 3% of 333.33 is 9.9999. Type
// 2 pays its fixed sum of 5 whatever the amount. An apprentice with no kind-4 row, an item with no
// rows and an unknown person all give 0.
INSTANTIATE_TEST_SUITE_P(
    Schemes, Commissions,
    ::testing::Values(CommissionCase{"老张", "00001", 1, "88.88", {"8.888", "按比例提成，提成比例10%", "1"}},
                      CommissionCase{"小李", "00001", 1, "88.88", {"5", "按固定金额提成，提成金额5元", "2"}},
                      CommissionCase{"小王", "00001", 1, "88.88", {"0", "不提成", "0"}},
                      CommissionCase{"老张", "00001", 4, "333.33", {"9.9999", "套餐3%", "1"}},
                      CommissionCase{"小李", "00001", 4, "500", {"0", "", "0"}},
                      CommissionCase{"老张", "00002", 1, "80", {"0", "", "0"}},
                      CommissionCase{"无此人", "00001", 1, "80", {"0", "", "0"}}));

// The sale-line editor gets only categories whose rule earns something, so the type-0 front-desk
// row and an unknown category both return no rows.
TEST_F(SchemeTest, SaleLineEditorSeesOnlyCategoriesThatEarn)
{
    auto hyxf = [&](const char *category) {
        return rows("select Deduct_Type::text, trim_scale(Deduct_Proportion)::text, trim_scale(Deduct_Money)::text "
                    "from p_Select_Stafftc_Hyxf(:v0, '00001', 1)",
                    {category});
    };
    EXPECT_EQ(hyxf("技师"), (QList<QStringList>{{"1", "10", "10"}}));
    EXPECT_EQ(hyxf("学徒"), (QList<QStringList>{{"2", "0", "5"}}));
    EXPECT_TRUE(hyxf("前台").isEmpty());
    EXPECT_TRUE(hyxf("保安").isEmpty());
}

// The last argument 1 applies the scheme to every item of kind 3, here the two card types. A 5%
// rule yields 15 for the 300 card and 10 for the 200 card, with a row for each staff category.
TEST_F(SchemeTest, UniformSchemeForEveryCardTypeComputesEachAmount)
{
    call("p_Update_Deduct_Program", {3, "00001", 0, 1, "5", "15", "按比例提成，提成比例5%", 1});
    const QString bz = QStringLiteral("按比例提成，提成比例5%");
    EXPECT_EQ(schemes(3), (QList<QStringList>{{"00001", "前台", "0", "1", "5", "15", bz},
                                              {"00001", "学徒", "0", "1", "5", "15", bz},
                                              {"00001", "技师", "0", "1", "5", "15", bz},
                                              {"00002", "前台", "0", "1", "5", "10", bz},
                                              {"00002", "学徒", "0", "1", "5", "10", bz},
                                              {"00002", "技师", "0", "1", "5", "10", bz}}));
    // Only kind 3 is rewritten; the three seeded kind-1 rows remain.
    EXPECT_EQ(schemes(1).size(), 3); // other kinds untouched
}

TEST_F(SchemeTest, UniformSchemeForOneItemKeepsTheOthers)
{
    // Scope 0 targets one item. Service 00002 had no rows, so it gets one row for each of the
    // three categories.
    call("p_Update_Deduct_Program", {1, "00002", 0, 2, "0", "6", "固定6元", 0});
    // Applying a scheme to 00001 replaces its three seeded rows rather than adding to them, which
    // keeps the total at 6.
    call("p_Update_Deduct_Program", {1, "00001", 0, 0, "0", "0", "不提成", 0});
    const auto all = schemes(1);
    ASSERT_EQ(all.size(), 6);
    EXPECT_EQ(all[0], (QStringList{"00001", "前台", "0", "0", "0", "0", "不提成"}));
    EXPECT_EQ(all[5], (QStringList{"00002", "技师", "0", "2", "0", "6", "固定6元"}));
}

// Per-category schemes are copied from the work rows of the user passed last, so the 'other' row
// with money 99 is never used.
TEST_F(SchemeTest, PerCategorySchemeFromTheWorkRows)
{
    exec("insert into T_Deduct_Program (Staff_LB, Deduct_Type, Deduct_Proportion, Deduct_Money, Deduct_bz, U_Name) "
         "values ('技师', 1, 10, 10, '10%', 'admin'), ('学徒', 2, 0, 3, '3元', 'admin'), "
         "('前台', 0, 0, 0, '不提成', 'admin'), ('技师', 2, 0, 99, '别人的', 'other')");
    call("p_Update_Deduct_Program1", {1, "00002", 0, "admin"});
    // Rows built from work rows are marked Deduct_zt 1, and their insertion order (technician,
    // apprentice, front desk) follows the work rows.
    EXPECT_EQ(rows("select Staff_LB, Deduct_zt::text, Deduct_Type::text, trim_scale(Deduct_Money)::text "
                   "from Deduct_Program where T_ID = '00002' order by id"),
              (QList<QStringList>{{"技师", "1", "1", "10"}, {"学徒", "1", "2", "3"}, {"前台", "1", "0", "0"}}));
    // Every service, with the percentage taken from each one's own price.
    call("p_Update_Deduct_Program1", {1, "00002", 1, "admin"});
    // With scope 1 each service gets the 10% technician rule at its own price: 100 gives 10, 80
    // gives 8 and 200 gives 20.
    EXPECT_EQ(rows("select T_ID, trim_scale(Deduct_Money)::text from Deduct_Program "
                   "where zt = 1 and Staff_LB = '技师' order by T_ID"),
              (QList<QStringList>{{"00001", "10"}, {"00002", "8"}, {"00003", "20"}}));
    // Three services times three categories; the seeded 00001 rows were replaced, not duplicated.
    EXPECT_EQ(count("Deduct_Program", "zt = 1"), 9);
}

// Promotions are written once for each card type, so every item shows up as a gold and a silver
// row.
TEST_F(SchemeTest, PromotionScopes)
{
    auto promotions = [&](int zt) {
        return rows("select T_ID, C_ID, C_Name, Promotions_zt::text, Promotions_Type::text, "
                    "trim_scale(Promotions_dzl)::text, trim_scale(Promotions_Money)::text, Date_Begin, Date_End "
                    "from Promotions where zt = :v0 order by T_ID, C_ID",
                    {zt});
    };
    // One item: the price as passed.
    call("p_Update_Promotions", {1, "00003", 0, 2, "1", "150", "固定150", 0, "2024-05-01", "2024-05-31", "2024-04-30"});
    EXPECT_EQ(promotions(1), (QList<QStringList>{{"00003", "00001", "金卡", "0", "2", "1", "150", "2024-05-01", "2024-05-31"},
                                                 {"00003", "00002", "银卡", "0", "2", "1", "150", "2024-05-01", "2024-05-31"}}));
    // The item's category: each item's own price times the rate; the other category stays.
    call("p_Update_Promotions", {1, "00001", 0, 1, "0.9", "90", "九折", 2, "", "", "2024-04-30"});
    // Scope 2 covers services in 00001's category: 100 × 0.9 = 90 and 80 × 0.9 = 72. Service 00003
    // in category '00000003' keeps its fixed 150 and its dates.
    EXPECT_EQ(promotions(1), (QList<QStringList>{{"00001", "00001", "金卡", "0", "1", "0.9", "90", "", ""},
                                                 {"00001", "00002", "银卡", "0", "1", "0.9", "90", "", ""},
                                                 {"00002", "00001", "金卡", "0", "1", "0.9", "72", "", ""},
                                                 {"00002", "00002", "银卡", "0", "1", "0.9", "72", "", ""},
                                                 {"00003", "00001", "金卡", "0", "2", "1", "150", "2024-05-01", "2024-05-31"},
                                                 {"00003", "00002", "银卡", "0", "2", "1", "150", "2024-05-01", "2024-05-31"}}));
    // Every item of the kind at its list price.
    call("p_Update_Promotions", {1, "00001", 0, 0, "1", "0", "不优惠", 1, "", "", "2024-04-30"});
    // Scope 1 with rate 1 rewrites every service at its list price, so the row count stays 6.
    const auto all = promotions(1);
    ASSERT_EQ(all.size(), 6);
    // Row 4 is 00003 gold, whose list price is 200; row 2 is 00002 gold at 80.
    EXPECT_EQ(all[4][6], "200");
    EXPECT_EQ(all[2][6], "80");
}

// Per-card-type promotions are built from the admin's work rows in T_Promotions, one for each card
// type.
TEST_F(SchemeTest, PerCardTypePromotionFromTheWorkRows)
{
    exec("insert into T_Promotions (C_ID, C_Name, Promotions_Type, Promotions_dzl, Promotions_Money, Promotions_bz, U_Name) "
         "values ('00001', '金卡', 1, 0.8, 80, '八折', 'admin'), ('00002', '银卡', 2, 1, 55, '55元', 'admin')");
    // Rows created this way carry Promotions_zt 1. Gold type 1 stores 80, and silver type 2 stores
    // its fixed 55.
    call("p_Update_Promotions1", {1, "00001", 0, "admin", "", "", "2024-04-30"});
    EXPECT_EQ(rows("select T_ID, C_Name, Promotions_zt::text, trim_scale(Promotions_Money)::text from Promotions "
                   "order by C_ID"),
              (QList<QStringList>{{"00001", "金卡", "1", "80"}, {"00001", "银卡", "1", "55"}}));
    call("p_Update_Promotions1", {1, "00001", 1, "admin", "", "", "2024-04-30"});
    // Spread to every service, the gold rate 0.8 is applied to 00003's price of 200, giving 160,
    // while silver stays at the fixed 55.
    EXPECT_EQ(rows("select T_ID, C_Name, trim_scale(Promotions_Money)::text from Promotions where T_ID = '00003' "
                   "order by C_ID"),
              (QList<QStringList>{{"00003", "金卡", "160"}, {"00003", "银卡", "55"}}));
    // Three services times two card types.
    EXPECT_EQ(count("Promotions"), 6);
}

// Turns the admin's pending sale lines into commission rows for an order. Only staff rows with
// T_Save 1 and the admin's U_Name qualify, so the unsaved front-desk row and the 'other' rows
// leave no trace.
TEST_F(SchemeTest, CommissionLinesOfAnOrder)
{
    exec("insert into Member (Member_ID) values ('0000001')");
    exec("insert into T_Consumption (T_ID, T_Name, zt, dj, sl, tcbz, U_Name) values "
         "('00001', '精洗', 1, 50, 2, '老张;小李;', 'admin'), ('00001', '机油', 2, 33.33, 3, '老张;', 'admin'), "
         "('00002', '打蜡', 1, 80, 1, '', 'other')");
    // The member package records 2 uses taken (Package_XFCS) at a per-use price of 40
    // (Package_DJ), and the kind-3 commission rows point at it by id.
    exec("insert into Member_Package (Member_ID, S_id, Package_CS, Package_SYCS, Package_XFCS, Package_DJ, xzzt) "
         "values ('0000001', '00002', 10, 8, 2, 40, 1)");
    const int mp = scalar("select id from Member_Package").toInt();
    // Member_Package_Id 0 marks ordinary sale lines, and the package lines bind :v0 to the id read
    // just above.
    exec("insert into T_StaffTC (Staff_name, T_id, zt, tclx, tcbl, tcje, bz, T_Save, Member_Package_Id, U_Name) values "
         "('老张', '00001', 1, 1, 10, 0, '比例10%', 1, 0, 'admin'), "
         "('小李', '00001', 1, 2, 0, 3, '固定3元', 1, 0, 'admin'), "
         "('老张', '00001', 2, 1, 5, 0, '比例5%', 1, 0, 'admin'), "
         "('小王', '00001', 1, 2, 0, 9, '待定', 0, 0, 'admin'), "
         "('老张', '00002', 3, 1, 5, 0, '套餐比例5%', 1, :v0, 'admin'), "
         "('小李', '00002', 3, 2, 0, 4, '套餐固定4元', 1, :v0, 'admin'), "
         "('老张', '00002', 1, 2, 0, 7, '别人的', 1, 0, 'other')",
         {mp});
    // The member, time and order ID D1 passed here are copied onto every StaffTC row written.
    call("p_Inset_StaffTC", {"admin", "0000001", "2024-03-01 10:00", "", "", "D1"});
    // Ordinary lines: 10% of 50 × 2 is 10, a fixed 3 × 2 is 6, and 5% of 33.33 × 3 = 99.99 is
    // 4.9995. For the package lines, 5% of 80 × 2 is 8 and a fixed 4 × 2 is also 8.
    EXPECT_EQ(rows("select Staff_name, T_ID, T_Name, zt::text, trim_scale(dj)::text, trim_scale(sl)::text, "
                   "trim_scale(tcje)::text, tcbz, Member_ID, DJ_ID, Date_Time, U_Name from StaffTC order by id"),
              (QList<QStringList>{
                  {"老张", "00001", "精洗", "1", "50", "2", "10", "比例10%", "0000001", "D1", "2024-03-01 10:00", "admin"},
                  {"小李", "00001", "精洗", "1", "50", "2", "6", "固定3元", "0000001", "D1", "2024-03-01 10:00", "admin"},
                  {"老张", "00001", "机油", "2", "33.33", "3", "4.9995", "比例5%", "0000001", "D1", "2024-03-01 10:00", "admin"},
                  // Package uses: the picked count at the service's list price (80).
                  {"老张", "00002", "打蜡", "3", "40", "2", "8", "套餐比例5%", "0000001", "D1", "2024-03-01 10:00", "admin"},
                  {"小李", "00002", "打蜡", "3", "40", "2", "8", "套餐固定4元", "0000001", "D1", "2024-03-01 10:00", "admin"}}));
}

// With a shop's numbers of promotions and bills, a price lookup and a day of the ledger
// are found through an index, not by reading the whole table.
TEST_F(PriceTest, PromotionsAndLedgerDatesAreIndexed)
{
    // Spreads 60000 promotions over 20000 item IDs, 15 card names and the three kinds, so an index
    // lookup is far cheaper than reading the whole table.
    exec("insert into Promotions (zt, T_ID, C_Name, Promotions_Money, Date_Begin, Date_End) "
         "select 1 + i % 3, lpad((i % 20000)::text, 5, '0'), 'card' || (i % 15), 10, '', '' "
         "from generate_series(1, 60000) i");
    // Ledger entries 7 minutes apart, so one day holds about 205 of the 60000 rows.
    exec("insert into Member_Account (Member_ID, Date_Time) "
         "select '0000001', to_char(timestamp '2020-01-01' + i * interval '7 minutes', 'YYYY-MM-DD HH24:MI') "
         "from generate_series(1, 60000) i");
    // Fresh statistics let the planner see how selective these columns are; without them it might
    // choose a full scan.
    exec("analyze Promotions");
    exec("analyze Member_Account");
    // Joins the EXPLAIN output into text so the test can search it for an index name and print it
    // on failure.
    auto plan = [&](const QString &sql) {
        QStringList lines;
        for (const QStringList &r : rows("explain " + sql))
            lines << r.join(u' ');
        return lines.join(u'\n');
    };
    const QString lookup = plan("select p.Promotions_Money from Promotions p where p.T_ID = '00042' "
                                "and p.C_Name = 'card3' and p.zt = 1 order by p.id limit 1");
    // The plan must name the promotions_item index for an item, card and kind lookup.
    EXPECT_TRUE(lookup.contains("promotions_item")) << lookup.toStdString();
    const QString day = plan("select count(*) from Member_Account where Date_Time >= '2020-03-01' "
                             "and Date_Time < '2020-03-02'");
    // A one-day range on Date_Time must use the member_account_date_time index.
    EXPECT_TRUE(day.contains("member_account_date_time")) << day.toStdString();
}
