/*
 * Tests the pure sale-total helpers. It checks rounding a bill's total to the set decimals, both
 * as text and as a Money value, and sale points from service and product line sums with doubling
 * on a double-points day and on the birthday. It also checks whether a birthday stored as solar or
 * lunar month-day falls on a given date.
 */
#include "pos/SaleTotals.h"
#include "util/LunarCalendar.h"
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::pos;

namespace {
Money m(const char *text) { return Money::fromText(QString::fromLatin1(text)); }
} // namespace

TEST(SaleTotalsTest, TheTotalRoundsHalfAwayFromZeroToTheSetDecimals)
{
    // 10.605 at 2 decimals gives 10.61, and −10.5 at 0 gives −11, so halves round away from zero.
    // A setting of 7 prints the same as 2. The text keeps trailing zeros ("10.60") while the value
    // equals 10.6.
    const struct {
        const char *sum;
        int xsw;
        const char *text;
        const char *value;
    } cases[] = {
        {"10.605", 2, "10.61", "10.61"}, {"10.60", 0, "11", "11"},   {"10.60", 1, "10.6", "10.6"},
        {"10.65", 1, "10.7", "10.7"},    {"10.6049", 2, "10.60", "10.6"}, {"10.605", 7, "10.61", "10.61"},
        {"0", 0, "0", "0"},              {"-10.5", 0, "-11", "-11"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.sum) + " at " + std::to_string(c.xsw));
        EXPECT_EQ(billTotalText(m(c.sum), c.xsw), QString::fromLatin1(c.text));
        EXPECT_EQ(billTotal(m(c.sum), c.xsw), m(c.value));
    }
}

TEST(SaleTotalsTest, PointsOfTheLinesDoubledOnTheDayAndOnTheBirthday)
{
    // 35.00 without fixed points and 20.00 with 5 fixed points.
    const LineSums services{m("55"), m("5"), m("20")};
    const struct {
        const char *name;
        const char *perService;
        const char *perProduct;
        LineSums products;
        bool doubleToday, birthday;
        qint64 points;
    } cases[] = {
        {"plain", "10", "0", {}, false, false, 8},
        {"double-points day", "10", "0", {}, true, false, 16},
        {"and the birthday", "10", "0", {}, true, true, 32},
        {"birthday alone", "10", "0", {}, false, true, 16},
        {"Services_Jf 0 earns nothing, fixed points included", "0", "0", {}, false, false, 0},
        {"products by their own rate", "10", "4", {m("9.99"), m("0"), m("0")}, false, false, 10},
        {"Int drops the fraction of exact decimals", "0", "3.3333", {m("9.9998"), m("0"), m("0")}, false, false, 2},
        {"negative becomes 0", "0", "10", {m("-30"), m("0"), m("0")}, true, true, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PointsRule rule{m(c.perService), m(c.perProduct), c.doubleToday, true};
        EXPECT_EQ(salePoints(services, c.products, rule, c.birthday), c.points);
    }
}

TEST(SaleTotalsTest, TheBirthdayIsTodayBySolarOrLunarDate)
{
    const QDate today(2026, 12, 16);
    EXPECT_TRUE(birthdayIsToday(0, "12-16", today));
    EXPECT_FALSE(birthdayIsToday(0, "12-17", today));
    // Kind 0 compares the solar month-day and kind 1 the lunar date text. Kind 3 gives false even
    // when the text is today's month-day.
    EXPECT_TRUE(birthdayIsToday(1, LunarDateText(1, today), today));
    EXPECT_FALSE(birthdayIsToday(3, "12-16", today));
}
