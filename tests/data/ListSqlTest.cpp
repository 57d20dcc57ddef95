/*
 * Checks the list helpers of data/ListSql.h: proposing the next numeric code of a column, escaping
 * operator text into an ILIKE contains-pattern, building a phone search that a trigram index can
 * serve, and turning date presets into ranges. The code and search tests run against the test
 * database. The formatting and date tests need none.
 */
#include "data/ListSql.h"
#include "TestDb.h"

using namespace kv;
using namespace kv::data;

class NextCodeTest : public test::DbTest {};

// Product is emptied at the start of each case, so no code from one case leaks into the next.
TEST_F(NextCodeTest, ProposesLargestNumericCodePlusOne)
{
    struct Case {
        QStringList codes;
        const char *expected;
    };
    // Width 5 is a minimum: 99999 + 1 gives 100000, six digits. Codes are trimmed before they are
    // parsed, and a list with nothing numeric starts from 1.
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
    // A null QVariant means no code yet, so counting starts at 1.
    EXPECT_EQ(formatNextCode(QVariant(), 5), "00001");
    EXPECT_EQ(formatNextCode(QStringLiteral("41"), 5), "00042");
    EXPECT_EQ(formatNextCode(QStringLiteral("9999999"), 7), "10000000");
    EXPECT_EQ(formatNextCode(QStringLiteral("6"), 7), "0000007");
}

TEST(ContainsPattern, EscapesWildcardsAndBackslash)
{
    // Backslash is the escape character, so %, _ and the backslash itself each get one. Empty text
    // gives "%%", which matches every row.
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
    // 5000 and 打50折 hold a 5 and a 0 but not "50%", so the escaped % matches only a literal
    // percent sign. ilike makes Wax match in any case.
    EXPECT_EQ(find("50%"), QStringList({"50%折扣", "Wax 50% OFF"}));
    EXPECT_EQ(find("a_b"), QStringList({"A_B"}));
    EXPECT_EQ(find("k\\s"), QStringList({"back\\slash"}));
    EXPECT_EQ(find("wax"), QStringList({"Wax 50% OFF"}));
    // The text is bound as a parameter and only ever becomes a pattern, so it matches nothing.
    EXPECT_EQ(find("' or 1=1 --"), QStringList());
}

// A long number is looked up by its part after the first three characters, and only the
// rows holding the whole text are found; a short one goes to the index whole.
TEST_F(ContainsSearchTest, PhoneSearchFindsTheWholeTextOnly)
{
    exec("create table p_t (tel text)");
    // The lookup pattern is what the trigram index can serve. The full text is still tested, so
    // only rows holding the whole text remain.
    exec("create index p_t_tel on p_t using gin (tel gin_trgm_ops)");
    for (const char *t : {"13900000002", "13800000002", "0755-12345678", "1390000000", "13900000002转8", "139%00000002"})
        exec("insert into p_t values (:v0)", {QString::fromUtf8(t)});
    auto find = [&](const QString &text) {
        const PhoneSearch s = phoneSearch(text);
        TMyADOQuery q;
        q.setSql("select tel from p_t where " + s.test("tel", ":v0", ":v1") + " order by tel");
        q.setParam("v0", s.full);
        if (!s.lookup.isEmpty())
            q.setParam("v1", s.lookup);
        q.Open();
        QStringList out;
        for (; !q.Eof(); q.Next())
            out << q.Fields(0).AsString();
        return out;
    };
    // Eight characters give no lookup, while nine give one. The lookup is everything after the
    // first three characters, escaped and wrapped in %: 139%0000002 leaves %0000002, which is
    // escaped to \%0000002.
    EXPECT_TRUE(phoneSearch("13900000").lookup.isEmpty());
    EXPECT_EQ(phoneSearch("139000000").lookup, "%000000%");
    EXPECT_EQ(phoneSearch("139%0000002").lookup, "%\\%0000002%");
    EXPECT_EQ(find("13900000002"), QStringList({"13900000002", "13900000002转8"}));
    EXPECT_EQ(find("755-1234567"), QStringList({"0755-12345678"}));
    EXPECT_EQ(find("139%00000002"), QStringList({"139%00000002"}));
    // The underscore is matched literally, so it stands for no other character.
    EXPECT_EQ(find("139_0000000"), QStringList());
    EXPECT_EQ(find("00000002转8"), QStringList({"13900000002转8"}));
    // Seven characters are searched by the full text alone. Every row holding seven zeros in a row
    // is found, and only the hyphenated number is left out.
    EXPECT_EQ(find("0000000"),
              QStringList({"13800000002", "139%00000002", "1390000000", "13900000002", "13900000002转8"}));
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
    // A Sunday gives the Monday before it as the start. Yesterday on the first day of a year
    // crosses into the last day of the year before. All always starts on the same fixed day.
    for (const Case &c : cases) {
        const DateRange r = presetRange(c.preset, c.today);
        EXPECT_EQ(r.from, c.from) << presetCaption(c.preset).toStdString() << " " << c.today.toString().toStdString();
        EXPECT_EQ(r.to, c.to) << presetCaption(c.preset).toStdString();
    }
    EXPECT_EQ(presetCaption(DatePreset::ThisWeek), "本周");
}
