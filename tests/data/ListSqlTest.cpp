#include "data/ListSql.h"
#include "TestDb.h"

using namespace kv;
using namespace kv::data;

class NextCodeTest : public test::DbTest {};

TEST_F(NextCodeTest, ProposesLargestNumericCodePlusOne)
{
    struct Case {
        QStringList codes;
        const char *expected;
    };
    const Case cases[] = {
        {{}, "00001"},
        {{"00001", "00002"}, "00003"},
        {{"00999"}, "01000"},
        {{"99999"}, "100000"},
        {{"00005", "abc", " ", "", "12a"}, "00006"},  // blank and non-numeric codes are ignored
        {{"00041", " 00042 "}, "00043"},            // a code stored with blanks still counts
        {{"x1", "-"}, "00001"},                     // nothing numeric at all
    };
    for (const Case &c : cases) {
        exec("delete from Product");
        for (const QString &code : c.codes)
            exec("insert into Product (P_ID, P_Name) values (:v0, :v1)", {code, "n" + code});
        EXPECT_EQ(nextCode("Product", "P_ID"), c.expected) << c.codes.join(u',').toStdString();
    }
}

TEST(FormatNextCode, WidthIsAMinimum)
{
    EXPECT_EQ(formatNextCode(QVariant(), 5), "00001");
    EXPECT_EQ(formatNextCode(QStringLiteral("41"), 5), "00042");
    EXPECT_EQ(formatNextCode(QStringLiteral("9999999"), 7), "10000000");
    EXPECT_EQ(formatNextCode(QStringLiteral("6"), 7), "0000007");
}

TEST(ContainsPattern, EscapesWildcardsAndBackslash)
{
    EXPECT_EQ(containsPattern(QString()), "%%");
    EXPECT_EQ(containsPattern(QStringLiteral("50%")), "%50\\%%");
    EXPECT_EQ(containsPattern(QStringLiteral("a_b")), "%a\\_b%");
    EXPECT_EQ(containsPattern(QStringLiteral("c:\\x")), "%c:\\\\x%");
    EXPECT_EQ(containsPattern(QStringLiteral("车蜡")), "%车蜡%");
}

class ContainsSearchTest : public test::DbTest {};

TEST_F(ContainsSearchTest, OperatorTextMatchesLiterallyWithoutCase)
{
    exec("create table s_t (name text)");
    for (const char *n : {"50%折扣", "5000", "打50折", "A_B", "AXB", "back\\slash", "backslash", "Wax 50% OFF"})
        exec("insert into s_t values (:v0)", {QString::fromUtf8(n)});
    auto find = [&](const QString &text) {
        TMyADOQuery q;
        q.setSql("select name from s_t where name ilike :v0 order by name");
        q.setParams({containsPattern(text)});
        q.Open();
        QStringList out;
        for (; !q.Eof(); q.Next())
            out << q.Fields(0).AsString();
        return out;
    };
    EXPECT_EQ(find("50%"), QStringList({"50%折扣", "Wax 50% OFF"}));
    EXPECT_EQ(find("a_b"), QStringList({"A_B"}));
    EXPECT_EQ(find("k\\s"), QStringList({"back\\slash"}));
    EXPECT_EQ(find("wax"), QStringList({"Wax 50% OFF"}));
    EXPECT_EQ(find("' or 1=1 --"), QStringList());
}

TEST(DatePresets, RangesEndTodayAndStartWhereTheirNameSays)
{
    struct Case {
        DatePreset preset;
        QDate today, from, to;
    };
    const QDate wed(2024, 5, 15), sun(2024, 5, 19), mon(2024, 5, 13), jan1(2025, 1, 1);
    const Case cases[] = {
        {DatePreset::Today, wed, wed, wed},
        {DatePreset::Yesterday, wed, QDate(2024, 5, 14), QDate(2024, 5, 14)},
        {DatePreset::Yesterday, jan1, QDate(2024, 12, 31), QDate(2024, 12, 31)},
        {DatePreset::ThisWeek, wed, mon, wed},
        {DatePreset::ThisWeek, sun, mon, sun}, // the week starts on Monday
        {DatePreset::ThisWeek, mon, mon, mon},
        {DatePreset::ThisMonth, wed, QDate(2024, 5, 1), wed},
        {DatePreset::ThisYear, wed, QDate(2024, 1, 1), wed},
        {DatePreset::All, wed, QDate(2000, 1, 1), wed},
    };
    for (const Case &c : cases) {
        const DateRange r = presetRange(c.preset, c.today);
        EXPECT_EQ(r.from, c.from) << presetCaption(c.preset).toStdString() << " " << c.today.toString().toStdString();
        EXPECT_EQ(r.to, c.to) << presetCaption(c.preset).toStdString();
    }
    EXPECT_EQ(presetCaption(DatePreset::ThisWeek), "本周");
}
