#pragma once
#include "WindowTest.h"
#include "data/Session.h"
#include "data/TMyADOQuery.h"
#include "members/MemberMoneyStore.h"
#include <QStringList>

namespace kv::test {

// A database with the members, lines and ledger rows the money windows work on.
class MoneyFixture : public WindowTest {
protected:
    static inline const QString Id = QStringLiteral("0000001");
    void SetUp() override
    {
        WindowTest::SetUp();
        data::session().CurrentUser = QStringLiteral("cashier");
    }

    void member(const QString &id, Money balance, const QString &cardType = QStringLiteral("金卡"))
    {
        exec("insert into Member (Member_ID, Member_Name, Member_Money, Member_Card_Type, Member_Tel) "
             "values (:v0, '张三', :v1, :v2, '13800000000')",
             {id, balance.toString(), cardType});
    }
    // A ledger row that still owes: due ys, received ss.
    int debtRow(const QString &memberId, const QString &date, const char *ys, const char *ss = "0")
    {
        return scalar("insert into Member_Account (Member_ID, Date_Time, YS, SS, YH, Consumption_ZT, BZ) "
                      "values (:v0, :v1, :v2, :v3, 0, 1, '套餐交费;') returning id",
                      {memberId, date, ys, ss})
            .toInt();
    }
    void service(const char *id, const char *name, const char *price)
    {
        exec("insert into Services (S_ID, S_Name, S_Price) values (:v0, :v1, :v2)",
             {id, QString::fromUtf8(name), price});
    }
    int memberLine(const QString &memberId, const char *serviceId, int left, const char *price)
    {
        return scalar("insert into Member_Package (Member_ID, S_id, Package_CS, Package_SYCS, Package_DJ, Package_LX) "
                      "values (:v0, :v1, :v2, :v2, :v3, 0) returning id",
                      {memberId, serviceId, left, price})
            .toInt();
    }

    // One row's columns as text (the query trims its amounts: trim_scale(x)).
    QStringList row(const QString &sql, const QVariantList &params = {})
    {
        data::TMyADOQuery q;
        q.setSql(sql);
        int i = 0;
        for (const QVariant &v : params)
            q.setParam(QStringLiteral("v%1").arg(i++), v);
        q.Open();
        QStringList out;
        if (q.Eof())
            return out;
        for (int c = 0; c < q.FieldCount(); ++c)
            out << q.Fields(c).AsString();
        return out;
    }
    QString text(const QString &sql, const QVariantList &params = {})
    {
        const QStringList r = row(sql, params);
        return r.isEmpty() ? QString() : r.first();
    }

    // Every table a money save writes, as one text per table.
    QStringList snapshot()
    {
        QStringList out;
        for (const char *t : {"Member", "Member_Account", "Member_Account_FKJL", "Member_Package", "StaffTC",
                              "StaffTC_QK", "Member_Integral", "T_Insert_Package"})
            out << scalar(QStringLiteral("select coalesce(string_agg(t::text, '|' order by t::text), '') from %1 t")
                              .arg(QLatin1String(t)))
                       .toString();
        return out;
    }
    // The next statement on the table fails (a failure at a save's last step).
    void failOn(const char *table, const char *event)
    {
        exec("create function kv_fail() returns trigger language plpgsql as "
             "$$ begin raise exception 'injected failure'; end $$");
        exec(QStringLiteral("create trigger kv_fail before %1 on %2 for each row execute function kv_fail()")
                 .arg(QLatin1String(event), QLatin1String(table)));
    }

    // A cash payment of due with cash entered (change when more), received = due unless less.
    static members::Payment cash(Money due, Money cashIn, Money discount = Money())
    {
        members::Payment p;
        p.due = due;
        p.discount = discount;
        p.cashEntered = cashIn;
        const Money owed = due - discount;
        p.received = std::min(cashIn, owed);
        p.netCash = cashIn > owed ? owed : cashIn;
        return p;
    }
    static Money m(const char *text) { return Money::fromText(QString::fromLatin1(text)); }
};

} // namespace kv::test
