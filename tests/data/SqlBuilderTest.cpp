/*
 * Checks SqlBuilder against a real table: placeholders are numbered in the order values are handed
 * out, whether they come from the starting text, bind(), or a contains search. It also checks that
 * the query it yields carries its text and values unchanged. Each test runs the builder's text
 * through codes() to see which rows it picks.
 */
#include "data/SqlBuilder.h"
#include "data/StoreSql.h"
#include "TestDb.h"

using namespace kv;
using namespace kv::data;

class SqlBuilderTest : public test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        exec("create table b_t (code text, name text, kind integer)");
        exec("insert into b_t values ('001', '车蜡 50%', 1), ('002', '车蜡 500', 1), ('003', '玻璃水', 2)");
    }
    // Appends an order so the compared lists do not depend on the order in which the server
    // returns rows.
    QStringList codes(const SqlBuilder &s) { return sql::column(s.sql() + QStringLiteral(" order by code"), s.params()); }
};

// Each value takes the next number in the order handed out, whatever text comes between,
// and a placeholder written twice binds its value once.
TEST_F(SqlBuilderTest, ValuesAreNumberedInTheOrderTheyAreHandedOut)
{
    struct Case {
        const char *search;
        int kind;
        QStringList expected;
    };
    const Case cases[] = {
        {"", 1, {"001", "002"}},      // an empty search adds nothing
        {"50%", 1, {"001"}},          // its own % is matched, not a wildcard
        {"00", 2, {"003"}},
        {"玻璃", 1, {}},
    };
    for (const Case &c : cases) {
        // The starting text already uses :v0 with its value, so the next value bound gets :v1.
        SqlBuilder s(QStringLiteral("select code from b_t where kind >= :v0"), {0});
        const QString kind = s.bind(c.kind);
        s.andWhere(kind + QStringLiteral(" = kind and kind <= ") + kind);
        s.contains(QString::fromUtf8(c.search), {QStringLiteral("code"), QStringLiteral("name")});
        EXPECT_EQ(kind, ":v1");
        // Three values with a search and two without: the kind written twice is bound once.
        EXPECT_EQ(s.params().size(), *c.search ? 3 : 2) << c.search;
        EXPECT_EQ(codes(s), c.expected) << c.search;
    }
}

TEST_F(SqlBuilderTest, AValueAddedInTheTextAndTheQueryItGives)
{
    SqlBuilder s;
    s.add(QStringLiteral("select code from b_t where name = ")).addValue(QStringLiteral("玻璃水"));
    EXPECT_EQ(s.sql(), "select code from b_t where name = :v0");
    EXPECT_EQ(codes(s), QStringList{"003"});
    const ListQuery q = s.query(QStringLiteral("code"), QStringLiteral("name"));
    EXPECT_EQ(q.sql, s.sql());
    EXPECT_EQ(q.params, s.params());
    EXPECT_EQ(q.key, "code");
    EXPECT_EQ(q.order, "name");
}
