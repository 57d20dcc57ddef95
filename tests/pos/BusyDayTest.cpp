#include "FrontDesks.h"
#include "PosDbTest.h"
#include <QMap>
#include <QRandomGenerator>
#include <QRegularExpression>

using namespace kv;
using namespace kv::data;

namespace {
const QStringList Members{"0000001", "0000002", "0000003"};
const QStringList Desks{"desk1", "desk2", "desk3"};
const QStringList Products{"00011", "00012", "00013", "00014"};
constexpr int Commands = 45; // per desk
} // namespace

// A day of three desks at once, through the stores the windows call: sales of every
// tender, package uses, bills held and taken up, voids, top-ups and stored-value refunds,
// package purchases and refunds, repayments, purchases and returns. However the desks
// meet, the books agree with themselves at the end of the day.
class BusyDayTest : public test::PosDbTest {
protected:
    void SetUp() override
    {
        PosDbTest::SetUp();
        exec("insert into Services (S_ID, S_Name, S_Price) values ('00001', '洗车', 30)");
        for (const QString &p : Products) {
            exec("insert into Product (P_ID, P_Name, P_S_Price) values (:v0, :v0, 10)", {p});
            exec("insert into Stock (P_ID, Chain_ID, P_SL, P_CBJ) values (:v0, '', 500, 6)", {p});
        }
        exec("insert into Member (Member_ID, Member_Name, Member_Money) values ('0000002', '李四', 300), "
             "('0000003', '王五', 0)");
        exec("insert into Package (Package_ID, Package_Name) values ('P01', '洗车套餐')");
        exec("insert into Package_mx (Package_id, S_ID, Package_CS, Package_DJ, Package_lx) values "
             "('P01', '00001', 5, 20, 0), ('P01', '00012', 3, 8, 1)");
        // Each member a service package and a product package, every row at a price of
        // its own, so that a refund total names its row.
        int price = 21;
        for (const QString &mem : Members)
            for (const auto &[item, kind] : {std::pair{"00001", 0}, std::pair{"00013", 1}}) {
                const int id = scalar("insert into Member_Package (Member_ID, S_id, Package_CS, Package_SYCS, "
                                      "Package_DJ, Package_LX) values (:v0, :v1, 10, 10, :v2, :v3) returning id",
                                      {mem, item, price++, kind})
                                   .toInt();
                m_rows[mem] << id;
            }
        // Each desk's own bill (a service with its staff, two of a product) and its
        // staged purchase.
        for (int d = 0; d < Desks.size(); ++d) {
            exec("insert into T_Consumption (T_ID, T_Name, zt, dj, sl, tcbz, U_Name) values "
                 "('00001', '洗车', 1, 30, 1, '小王;', :v0), (:v1, :v1, 2, 10, 2, '', :v0)",
                 {Desks[d], Products[d]});
            exec("insert into T_StaffTC (Staff_name, T_id, zt, tclx, tcbl, tcje, bz, T_Save, U_Name) "
                 "values ('小王', '00001', 1, 1, 10, 0, '提成比例：10%', 1, :v0)",
                 {Desks[d]});
            for (const QString &p : Products)
                exec("insert into TempTable (p_id, dj, sl, U_Name, Chain_ID, Chain_Name) values (:v0, 6, 3, :v1, '', '')",
                     {p, Desks[d]});
        }
    }

    // A desk's day, the same every run.
    QStringList script(int desk)
    {
        QRandomGenerator rnd(quint32(1216 + desk));
        auto pick = [&](const QStringList &l) { return l[rnd.bounded(int(l.size()))]; };
        const QStringList tenders{"cash", "card", "credit", "voucher", "combined", "account"};
        QStringList out;
        while (out.size() < Commands) {
            const QString mem = pick(Members);
            const QString row = QString::number(m_rows[mem][rnd.bounded(2)]);
            switch (rnd.bounded(13)) {
            case 0: case 1: out << "sale " + mem + " 0 " + pick(tenders) + " 50"; break;
            case 2: out << "sale 无 0 " + pick({"cash", "credit", "voucher"}) + " 50"; break;
            case 3: out << "use " + mem + " " + row + " 1"; break;
            case 4: out << "hold " + mem << "takeup " + mem + " " + pick(tenders) + " 50"; break;
            case 5: out << "voidlast " + mem; break;
            case 6: out << "topup " + mem + " 100"; break;
            case 7: out << "cardrefund " + mem + " 30"; break;
            case 8: out << "buypackage " + mem + " P01 120 " + pick({"0", "20"}); break;
            case 9: out << "refundline " + mem + " " + row; break;
            case 10: out << "repayall " + mem; break;
            case 11: out << "purchase"; break;
            case 12: out << "return"; break;
            }
        }
        return out;
    }

    QMap<QString, QList<int>> m_rows; // each member's package rows of the morning
};

TEST_F(BusyDayTest, ThreeDesksADayAndTheBooksAgree)
{
    exec("update Member set Member_YS = 0, Member_SS = 0, Member_YH = 0");
    struct Opening {
        Money balance, spent;
        qint64 points;
    };
    QMap<QString, Opening> opening;
    for (const QString &mem : Members)
        opening[mem] = {Money::fromVariant(scalar("select Member_Money from Member where Member_ID = :v0", {mem})),
                        Money::fromVariant(scalar("select Member_xfje from Member where Member_ID = :v0", {mem})),
                        scalar("select Member_Integral from Member where Member_ID = :v0", {mem}).toLongLong()};

    QList<QStringList> scripts;
    for (int d = 0; d < Desks.size(); ++d)
        scripts << script(d);
    QMap<QString, int> saved, refused;
    QMap<int, int> refundedUses; // package row → uses given back
    {
        test::FrontDesks desks(clusterServer(), databaseName(), Desks, openSecond("gate"));
        // All three at once, each through its own day.
        for (int d = 0; d < desks.size(); ++d)
            for (const QString &c : scripts[d])
                desks.send(d, c);
        for (int d = 0; d < desks.size(); ++d)
            for (const QString &c : scripts[d]) {
                const QString a = desks.answer(d);
                const QString kind = c.section(u' ', 0, 0);
                if (a == u"saved") {
                    ++saved[kind];
                    if (kind == u"refundline")
                        ++refundedUses[c.section(u' ', 2, 2).toInt()];
                } else {
                    ++refused[kind];
                    // A refusal is a sentence for the operator, never the server's text.
                    EXPECT_FALSE(a.contains(QRegularExpression("[A-Za-z]"))) << c.toStdString() << ": " << a.toStdString();
                    EXPECT_FALSE(a.isEmpty()) << c.toStdString();
                }
            }
    }
    for (const char *kind : {"sale", "use", "takeup", "topup", "buypackage", "refundline", "purchase"})
        EXPECT_GT(saved.value(kind), 0) << kind;
    EXPECT_GT(count("Member_Account", "Consumption_ZT = 2"), 20);

    for (const QString &mem : Members) {
        SCOPED_TRACE(mem.toStdString());
        const Opening &o = opening[mem];
        // Amounts as text, so that a difference reads as one.
        auto sum = [&](const char *sql) { return Money::fromVariant(scalar(sql, {mem})).toString(); };
        auto plus = [](const QString &a, const QString &b) {
            return (Money::fromText(a) + Money::fromText(b)).toString();
        };
        // The balance: the morning's, plus what the ledger stored and refunded on the card,
        // less what the bills took from it.
        EXPECT_EQ(sum("select Member_Money from Member where Member_ID = :v0"),
                  plus(o.balance.toString(),
                       sum("select coalesce(sum(Card_Money - CZK), 0) from Member_Account where Member_ID = :v0")));
        EXPECT_EQ(sum("select Member_xfje from Member where Member_ID = :v0"),
                  plus(o.spent.toString(), sum("select coalesce(sum(YS - YH), 0) from Member_Account "
                                               "where Member_ID = :v0 and Consumption_ZT = 2")));
        // The totals are those of the ledger rows, and what was received is what the
        // payment records hold.
        EXPECT_EQ(sum("select Member_YS from Member where Member_ID = :v0"),
                  sum("select coalesce(sum(YS), 0) from Member_Account where Member_ID = :v0"));
        EXPECT_EQ(sum("select Member_YH from Member where Member_ID = :v0"),
                  sum("select coalesce(sum(YH), 0) from Member_Account where Member_ID = :v0"));
        EXPECT_EQ(sum("select Member_SS from Member where Member_ID = :v0"),
                  sum("select coalesce(sum(SS), 0) from Member_Account where Member_ID = :v0"));
        EXPECT_EQ(sum("select Member_SS from Member where Member_ID = :v0"),
                  sum("select coalesce(sum(SS), 0) from Member_Account_FKJL where Member_ID = :v0"));
        // Points: the morning's and the history's.
        EXPECT_EQ(scalar("select Member_Integral from Member where Member_ID = :v0", {mem}).toLongLong(),
                  o.points + scalar("select coalesce(sum(Integral_Add - Integral_Dec), 0) from Member_Integral "
                                    "where Member_ID = :v0",
                                    {mem})
                                 .toLongLong());
    }
    // Every package row: bought, less what the bills used and the refunds gave back.
    QSqlDatabase db = openSecond("check");
    TMyADOQuery q(db);
    q.setSql("select p.id, p.Package_CS, p.Package_SYCS, coalesce((select sum(c.sl) from Member_Consumption c "
             "where c.zt = 3 and c.Member_Package_id = p.id), 0) from Member_Package p order by p.id");
    q.Open();
    int rows = 0;
    for (; !q.Eof(); q.Next(), ++rows) {
        const int id = q.Fields(0).AsInteger();
        EXPECT_EQ(q.Fields(2).AsInteger(),
                  q.Fields(1).AsInteger() - int(q.Fields(3).AsMoney().units() / Money::Scale) - refundedUses.value(id))
            << "package row " << id;
    }
    EXPECT_GT(rows, 6);
    // Stock: the morning's and its movements.
    EXPECT_EQ(count("Stock s", "P_SL <> 500 + coalesce((select sum(c.sl) from StockChange c where c.P_ID = s.P_ID), 0)"),
              0);
    // Nothing orphaned: every item, commission line and payment record of a bill has its
    // bill, and every bill that took money its payment record.
    EXPECT_EQ(count("Member_Consumption c",
                    "not exists (select 1 from Member_Account a where a.DJ_ID = c.Consumption_id and "
                    "a.Member_ID = c.Member_ID and a.U_Name = c.U_name and a.Consumption_ZT = 2)"),
              0);
    EXPECT_EQ(count("StaffTC t", "t.DJ_ID <> '' and not exists (select 1 from Member_Account a where "
                                 "a.DJ_ID = t.DJ_ID and a.Member_ID = t.Member_ID and a.U_Name = t.U_Name)"),
              0);
    EXPECT_EQ(count("Member_Account_FKJL f", "f.DJ_ID <> '' and not exists (select 1 from Member_Account a where "
                                             "a.DJ_ID = f.DJ_ID and a.Member_ID = f.Member_ID and a.U_Name = f.U_Name)"),
              0);
    EXPECT_EQ(count("Member_Account a", "a.Consumption_ZT = 2 and a.SS <> 0 and not exists (select 1 from "
                                        "Member_Account_FKJL f where f.DJ_ID = a.DJ_ID and f.Member_ID = a.Member_ID "
                                        "and f.U_Name = a.U_Name)"),
              0);
    EXPECT_EQ(count("Member_Package p", "not exists (select 1 from Member m where m.Member_ID = p.Member_ID)"), 0);
}
