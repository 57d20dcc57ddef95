/*
 * Checks the money value type. Parsing trims blanks, takes a leading plus and keeps four decimals,
 * rounding half away from zero. toString() prints the shortest form, and toString(n) prints
 * exactly n places. Arithmetic results are also held to four decimals. decimalText reshapes stored
 * text without rounding it.
 */
#include "util/Money.h"
#include "QtPrint.h"
#include <gtest/gtest.h>

using kv::Money;

TEST(Money, ParsesAndPrints)
{
    struct Case { const char *in; const char *full; const char *two; };
    const Case cases[] = {
        {"12", "12", "12.00"},       {"-3.5", "-3.5", "-3.50"},     {"0.0001", "0.0001", "0.00"},
        {" 7.25 ", "7.25", "7.25"},  {"1.23456", "1.2346", "1.23"}, {"-1.23455", "-1.2346", "-1.23"},
        {"0.005", "0.005", "0.01"},  {"-0.005", "-0.005", "-0.01"}, {"+2", "2", "2.00"},
        {"922337203685477.5807", "922337203685477.5807", "922337203685477.58"},
    };
    // For example, "1.23456" is held as 1.2346 and printed to two places as 1.23, while "0.005"
    // prints as 0.01 and "-0.005" as -0.01.
    for (const Case &c : cases) {
        auto m = Money::parse(QString::fromLatin1(c.in));
        ASSERT_TRUE(m.has_value()) << c.in;
        EXPECT_EQ(m->toString().toStdString(), c.full) << c.in;
        EXPECT_EQ(m->toString(2).toStdString(), c.two) << c.in;
    }
    // Input with no digits, two points or an exponent is refused, and so is 922337203685478, which
    // lies just past the largest accepted value.
    for (const char *bad : {"", "abc", "1.2.3", "-", ".", "1e5", "922337203685478"})
        EXPECT_FALSE(Money::parse(QString::fromLatin1(bad)).has_value()) << bad;
}

TEST(Money, ArithmeticRoundsToFourDecimals)
{
    const Money price = Money::fromText("5.75"), qty = Money::fromText("3");
    EXPECT_EQ((price * qty).toString(), "17.25");
    // Moving average: (10 * 5 + 30 * 6) / 40
    const Money avg = (Money::fromInt(10) * Money::fromInt(5) + Money::fromInt(30) * Money::fromInt(6)) / Money::fromInt(40);
    // Here (50 + 180) / 40 = 230 / 40 = 5.75, padded to four places.
    EXPECT_EQ(avg.toString(4), "5.7500");
    EXPECT_EQ((Money::fromInt(1) / Money::fromInt(3)).toString(), "0.3333");
    EXPECT_EQ((Money::fromInt(2) / Money::fromInt(3)).toString(), "0.6667");
    EXPECT_EQ((Money::fromInt(-2) / Money::fromInt(3)).toString(), "-0.6667");
    // Dividing by a zero amount gives 0 rather than failing.
    EXPECT_EQ((Money::fromInt(1) / Money()).toString(), "0");
    EXPECT_EQ(Money::fromText("0.30").rounded(0).toString(), "0");
    EXPECT_EQ(Money::fromText("2.5").rounded(0).toString(), "3");
    EXPECT_EQ(Money::fromText("-2.5").rounded(0).toString(), "-3");
    // 12.345 looks only at the digit after the first place (4), so it rounds down to 12.3, while
    // 12.35 rounds up.
    EXPECT_EQ(Money::fromText("12.345").rounded(1).toString(1), "12.3");
    EXPECT_EQ(Money::fromText("12.35").rounded(1).toString(1), "12.4");
    EXPECT_LT(Money::fromText("-0.01"), Money());
}

TEST(Money, CountsReadInTheirShortestFormNeverRounded)
{
    struct Case { const char *stored, *shown; };
    const Case cases[] = {
        {"2.0000", "2"},    {"1.5000", "1.5"},         {"50.0000", "50"},  {"50", "50"},
        {"0.0000", "0"},    {"-0.0000", "0"},          {"-3.2500", "-3.25"}, {"0.00001", "0.00001"},
        {"1.123456789", "1.123456789"}, {"100", "100"}, {"10.00", "10"},     {"", ""},
        {"1e-05", "1e-05"}, {" 7.50 ", "7.5"},
    };
    // Trailing zeros and a bare point are dropped and negative zero becomes 0. Digits past four
    // decimals and exponent text pass through unchanged, and empty input stays empty.
    for (const Case &c : cases)
        EXPECT_EQ(kv::decimalText(QString::fromLatin1(c.stored)).toStdString(), c.shown) << c.stored;
}
