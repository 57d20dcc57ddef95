/*
 * Tests the SQL text helpers: finding named parameters, inlining values for display, splitting
 * scripts on go lines, and case-insensitive replacement.
 */
#include "data/SqlText.h"
#include "data/TMyADOQuery.h"
#include "QtPrint.h"
#include <gtest/gtest.h>

using namespace kv::data;

TEST(SqlText, FindsParametersOutsideQuotesCommentsAndBodies)
{
    // Each trap sits where a name could be picked up: a :: cast, a quoted string, a quoted
    // identifier, both comment forms and a dollar-quoted body.
    const QString sql = QStringLiteral("select a::text, ':x' as q, \"b:y\" from t -- :c\n"
                                       "where n = :v0 and m = :v1 /* :z */ and k = :V0 and $$ :inside $$ = 'a'");
    QStringList names;
    for (const auto &p : sqltext::findParams(sql))
        names << p.name;
    // Names keep their case, so V0 counts apart from v0.
    EXPECT_EQ(names, QStringList({"v0", "v1", "V0"}));
}

TEST(SqlText, InlineParamsQuotesAndTypes)
{
    TMyADOQuery q{QSqlDatabase()};
    q.setSql(QStringLiteral("insert into t values (:v0, :v1, :v2, :v3, :v4)"));
    q.setParams({QStringLiteral("O'Neil"), 42, QVariant(), true, 1.5});
    // Flags are 0/1 smallints here, so a Boolean goes out as 1.
    EXPECT_EQ(InlineParams(q), QStringLiteral("insert into t values ('O''Neil', 42,  null , 1, 1.5)"));
    TMyADOQuery empty{QSqlDatabase()};
    EXPECT_EQ(InlineParams(empty), "");
}

TEST(SqlText, SplitsBatchesOnGoLinesOnly)
{
    // Go lines match in any case and with surrounding spaces, and blank lines around each batch
    // are trimmed.
    const QString script = QStringLiteral("select 1 -- one\nfrom a\n\n  go  \nselect 'a' || 'b'\nGO\n\nselect 3\n");
    const QStringList b = sqltext::splitBatches(script);
    ASSERT_EQ(b.size(), 3);
    EXPECT_EQ(b[0], QStringLiteral("select 1 -- one\nfrom a"));
    EXPECT_EQ(b[1], QStringLiteral("select 'a' || 'b'"));
    EXPECT_EQ(b[2], QStringLiteral("select 3"));
    // A script holding only a go line yields no empty batch.
    EXPECT_TRUE(sqltext::splitBatches("\n\nGO\n").isEmpty());
}

TEST(SqlText, ReplaceNoCaseContinuesAfterInsertedText)
{
    EXPECT_EQ(ReplaceNoCase("error:", "|", "x ERROR: y Error:z"), "x | y |z");
    // Replacing a with aa does not rescan the inserted text, so each original a is doubled once.
    EXPECT_EQ(ReplaceNoCase("a", "aa", "AbA"), "aabaa");
    EXPECT_EQ(ReplaceNoCase("", "x", "abc"), "abc");
}
