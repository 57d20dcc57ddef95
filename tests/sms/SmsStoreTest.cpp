/*
 * Runs the member lists that SmsStore builds against the test database, checking birthday windows
 * that cross the year end and literal matching of search text.
 */
#include "TestDb.h"
#include "sms/SmsStore.h"

using namespace kv;
using namespace kv::sms;

namespace {

class SmsStoreTest : public test::DbTest {
protected:
    // Wraps the returned SQL in an outer query ordered by Member_ID, binds its parameters as v0,
    // v1, … in list order, and returns the IDs.
    QStringList ids(const data::ListQuery &q)
    {
        data::TMyADOQuery query;
        query.setSql("select * from (" + q.sql + ") s order by Member_ID");
        for (int i = 0; i < q.params.size(); ++i)
            query.setParam(QStringLiteral("v%1").arg(i), q.params.at(i));
        query.Open();
        QStringList out;
        for (; !query.Eof(); query.Next())
            out.append(query.FieldByName("Member_ID").AsString());
        return out;
    }
};

TEST_F(SmsStoreTest, BirthdayWindowsRunAcrossTheEndOfTheYear)
{
    exec("insert into Member (Member_ID, Member_Name, Member_Birthday, Member_Birthday_zt, Member_zt) values "
         "('1','a','12-28',0,0), ('2','b','01-03',0,0), ('3','c','06-01',0,0), ('4','d','12-30',1,0), "
         "('5','e','',0,0), ('6','f','12-26',0,1)");
    struct Case { const char *from, *to; int kind; QStringList expect; };
    // 12-25 to 01-05 wraps the year end and catches 12-28 and 01-03; kind 1 picks only
    // Member_Birthday_zt 1; the empty birthday and member 6, with Member_zt 1, never appear.
    const Case cases[] = {
        {"12-25", "01-05", 0, {"1", "2"}},
        {"12-25", "01-05", 1, {"4"}},
        {"05-01", "12-31", 0, {"1", "3"}},
        {"01-01", "01-02", 0, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ids(SmsStore::members(QString(), false, BirthdayFilter{data::BirthdayWindow::between(c.from, c.to), c.kind})), c.expect) << c.from;
}

TEST_F(SmsStoreTest, TheSearchTextIsMatchedLiterally)
{
    exec("insert into Member (Member_ID, Member_Name, Member_Name_Code, Member_Tel, Member_zt) values "
         "('0000001','50%会员','HY','',0), ('0000002','500会员','HY','138',0), ('0000003','x','ABC','138',0)");
    // "%" is matched as a character, so "500会员" does not match "50%"; with the flag set, lowercase
    // "hy" matches the HY code, but 0000001, whose phone is empty, is not returned.
    EXPECT_EQ(ids(SmsStore::members("50%", false)), QStringList{"0000001"});
    EXPECT_EQ(ids(SmsStore::members("hy", true)), QStringList{"0000002"});
    EXPECT_EQ(ids(SmsStore::members("", false)).size(), 3);
}

} // namespace
