/*
 * Builds the reminder queries and reads, writes and deletes Member_Remind rows. dueQuery assembles
 * each kind's select with SqlBuilder, binding every value, and takes its date windows from the
 * data helpers. compose and parseStored convert between the editor's fields and the stored
 * Remind_DateTime and Remind_bz texts by type 0 to 3. save inserts with a returned id or updates,
 * and refuses when no row matched.
 */
#include "members/RemindStore.h"
#include "data/ReminderWindows.h"
#include "data/SavePattern.h"
#include "data/SqlBuilder.h"
#include "data/Session.h"
#include "data/TMyADOQuery.h"

namespace kv::members::remind {

namespace {
QString two(int n)
{
    // Pads to two digits, so 5 gives "05"; 12 stays "12" and longer numbers are not cut.
    return QString::number(n).rightJustified(2, u'0');
}

std::optional<int> number(const QString &text)
{
    bool ok = false;
    // Trims before parsing, so "7 " gives 7, while "ab" or an empty string gives nullopt.
    const int n = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

QString reminderText(RemindKind kind, int days)
{
    // For example Expiry with 7 days gives "会员到期提前7天提醒".
    return prefix(kind) + QString::number(days) + QStringLiteral("天提醒");
}

// The custom reminders due today by the choice.
void customCondition(data::SqlBuilder &s, CustomChoice choice, const QDate &today)
{
    // All switches on every type; any other choice switches on exactly one.
    const bool all = choice == CustomChoice::All;
    data::ReminderKinds kinds;
    kinds.once = all || choice == CustomChoice::Once;
    kinds.daily = all || choice == CustomChoice::Daily;
    kinds.monthly = all || choice == CustomChoice::Monthly;
    kinds.yearly = all || choice == CustomChoice::Yearly;
    // The callback binds each value the helper needs, so no value is pasted into the SQL text.
    s.add(data::dueRemindersCondition(QStringLiteral("r"), today,
                                      [&s](int, const QString &text) { return s.bind(text); }, kinds));
}

void readTime(const QString &text, RemindFields &f)
{
    // "H:mm" accepts both "9:05" and "09:05"; text that does not parse leaves the field unchanged.
    const QTime t = QTime::fromString(text.trimmed(), QStringLiteral("H:mm"));
    if (t.isValid())
        f.time = t;
}
} // namespace

void compose(Reminder &r, const RemindFields &f)
{
    // The time is always written as "HH:mm". Monthly with day 5 at 9:30 gives "05 09:30", shown as
    // "05号09:30". Yearly with month 2, day 29 gives "02-29 09:30", shown as "02月29号09:30". Type 0
    // and any unknown type take the one-off form.
    const QString time = f.time.toString(QStringLiteral("HH:mm"));
    switch (r.type) {
    case 1:
        r.dateTime = time;
        r.bz = time;
        break;
    case 2:
        r.dateTime = two(f.day) + u' ' + time;
        r.bz = two(f.day) + QStringLiteral("号") + time;
        break;
    case 3:
        r.dateTime = two(f.month) + u'-' + two(f.day) + u' ' + time;
        r.bz = two(f.month) + QStringLiteral("月") + two(f.day) + QStringLiteral("号") + time;
        break;
    default:
        r.dateTime = f.date.toString(QStringLiteral("yyyy-MM-dd")) + u' ' + time;
        r.bz = r.dateTime;
        break;
    }
}

void parseStored(int type, const QString &text, RemindFields &f)
{
    switch (type) {
    case 0: {
        // This format matches the one-off text that compose writes; date and time are set only
        // together.
        const QDateTime at = QDateTime::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd H:mm"));
        if (at.isValid()) {
            f.date = at.date();
            f.time = at.time();
        }
        break;
    }
    case 1:
        readTime(text, f);
        break;
    case 2:
        // Monthly text "05 09:30" holds the day at 0–1 and the time from 3 on; a day outside 1..31
        // is ignored.
        if (const auto d = number(text.mid(0, 2)); d && *d >= 1 && *d <= 31)
            f.day = *d;
        readTime(text.mid(3), f);
        break;
    case 3: {
        // Yearly text "02-29 09:30" holds the month at 0–1, the day at 3–4 and the time from 6 on.
        const auto m = number(text.mid(0, 2));
        if (m && *m >= 1 && *m <= 12)
            f.month = *m;
        // February 29 is a real yearly date.
        if (const auto d = number(text.mid(3, 2)); d && *d >= 1 && *d <= QDate(2000, f.month, 1).daysInMonth())
            f.day = *d;
        readTime(text.mid(6), f);
        break;
    }
    default:
        break;
    }
}

QString prefix(RemindKind kind)
{
    switch (kind) {
    case RemindKind::Birthday:
        return QStringLiteral("会员生日提前");
    case RemindKind::Expiry:
        return QStringLiteral("会员到期提前");
    case RemindKind::Insurance:
        return QStringLiteral("保险到期提前");
    case RemindKind::Inspection:
        return QStringLiteral("年审到期提前");
    case RemindKind::Visit:
        return QStringLiteral("会员回访提前");
    case RemindKind::Maintenance:
        return QStringLiteral("车辆保养提前");
    case RemindKind::Custom:
        break;
    }
    return QString();
}

data::ListQuery dueQuery(RemindKind kind, int days, const QDate &today, CustomChoice choice)
{
    // A negative count becomes 0, so the window is today only.
    days = qMax(days, 0);
    const QString chain = data::session().CurrentChainID;
    const data::DateWindow window = data::dateWindow(today, days);
    data::SqlBuilder s;
    switch (kind) {
    case RemindKind::Birthday:
        // Solar and lunar birthdays are two selects joined by union all, split by
        // Member_Birthday_zt 0 or 1. The reminder text is bound once per branch, and the column
        // names come from the first select.
        s.add(QStringLiteral("select Member_ID, Member_Name, Member_Tel, '公历' || Member_Birthday as csrq, cast("));
        s.addValue(reminderText(kind, days));
        // The bound text is cast so that the bz column has a text type.
        s.add(QStringLiteral(" as text) as bz from Member where Member_Birthday <> '' and Member_Birthday_zt = 0 "
                             "and "));
        s.add(data::solarBirthdayWindow(today, days).condition(QStringLiteral("Member_Birthday"), s));
        s.add(QStringLiteral(" union all select Member_ID, Member_Name, Member_Tel, '农历' || Member_Birthday, cast("));
        s.addValue(reminderText(kind, days));
        s.add(QStringLiteral(" as text) from Member where Member_Birthday <> '' and Member_Birthday_zt = 1 and "));
        s.add(data::lunarBirthdayWindow(today, days).condition(QStringLiteral("Member_Birthday"), s));
        return s.query(QStringLiteral("Member_ID"));
    case RemindKind::Expiry:
        s.add(QStringLiteral("select Member_ID, Member_Name, Member_Tel, Member_EndDate, cast("));
        s.addValue(reminderText(kind, days));
        s.add(QStringLiteral(" as text) as bz from Member where Member_EndDate <> '' and "));
        s.add(window.condition(QStringLiteral("Member_EndDate"), s));
        return s.query(QStringLiteral("Member_ID"));
    case RemindKind::Insurance:
    case RemindKind::Inspection: {
        const QString column =
            kind == RemindKind::Insurance ? QStringLiteral("InsuranceDate") : QStringLiteral("CensorDate");
        s.add(QStringLiteral("select c.id, c.M_ID as Member_ID, m.Member_Name, m.Member_Tel, c.%1, c.M_CarNO, cast(")
                  .arg(column));
        s.addValue(reminderText(kind, days));
        s.add(QStringLiteral(" as text) as bz from M_CarBasic c join Member m on m.Member_ID = c.M_ID "
                             "where m.Chain_ID = "));
        s.addValue(chain);
        s.add(QStringLiteral(" and c.%1 <> '' and ").arg(column));
        s.add(window.condition(QStringLiteral("c.") + column, s));
        return s.query(QStringLiteral("id"));
    }
    case RemindKind::Custom:
        // The left join keeps reminders whose member row is missing, with an empty name and phone;
        // lx is the caption of Remind_Type.
        s.add(QStringLiteral("select r.id, r.Member_ID, m.Member_Name, m.Member_Tel, %1 as lx, "
                             "r.Remind_bz, r.Remind_Content from Member_Remind r left join Member m on m.Member_ID = "
                             "r.Member_ID where ")
                  .arg(data::reminderKindCaption(QStringLiteral("r.Remind_Type"))));
        customCondition(s, choice, today);
        return s.query(QStringLiteral("id"));
    case RemindKind::Visit:
    case RemindKind::Maintenance: {
        const bool visit = kind == RemindKind::Visit;
        // The service's period column is S_HF for visits and S_Hlzq for maintenance. bz reads
        // "消费后" plus that period plus the suffix, followed by the reminder text.
        const QString shift = visit ? QStringLiteral("s.S_HF") : QStringLiteral("s.S_Hlzq");
        s.add(QStringLiteral("select c.id, c.Member_ID, m.Member_Name, m.Member_Tel, left(c.Date_Time, 10) as xfrq, "
                             "c.T_ID, s.S_Name, '消费后' || %1 || '%2' || cast(")
                  .arg(shift, visit ? QStringLiteral("天回访;") : QStringLiteral("天保养;")));
        s.addValue(reminderText(kind, days));
        s.add(QStringLiteral(" as text) as bz from Member_Consumption c join Services s on s.S_ID = c.T_ID left join "
                             "Member m on m.Member_ID = c.Member_ID where "));
        s.add(data::serviceItems(QStringLiteral("c"), s));
        s.add(QStringLiteral(" and c.Chain_ID = "));
        s.addValue(chain);
        // Services with a period of 0 are left out.
        s.add(QStringLiteral(" and %1 <> 0 and ").arg(shift));
        s.add(window.shiftedCondition(QStringLiteral("c.Date_Time"), shift, s));
        return s.query(QStringLiteral("id"));
    }
    }
    // This is reached only by a value outside the enum, which yields an empty query.
    return {};
}

data::ListQuery memberQuery(const QString &cardType, const QString &text)
{
    data::SqlBuilder s;
    s.add(QStringLiteral("select Member_ID, Member_Name, Member_Card_Type, Member_Tel, Member_EndDate, "
                         "Member_JoinDate, Member_bz, Member_Integral, Member_Money from Member where Member_zt = 0"));
    // An empty card type means all types.
    if (!cardType.isEmpty()) {
        s.add(QStringLiteral(" and Member_Card_Type = "));
        s.addValue(cardType);
    }
    s.contains(text.trimmed(),
               {QStringLiteral("Member_ID"), QStringLiteral("Member_Name"), QStringLiteral("Member_Name_Code")});
    return s.query(QStringLiteral("Member_ID"));
}

data::ListQuery remindersOf(const QString &memberId)
{
    data::SqlBuilder s;
    // Types 0, 1 and 2 have their own captions; any other value shows as yearly.
    s.add(QStringLiteral("select id, Remind_DateTime, Remind_Type, case Remind_Type when 0 then '一次性提醒' when 1 then "
                         "'每天提醒' when 2 then '每月提醒' else '每年提醒' end as lx, Remind_bz, Remind_Content from "
                         "Member_Remind where Member_ID = "));
    s.addValue(memberId);
    return s.query(QStringLiteral("id"));
}

QStringList cardTypes()
{
    data::TMyADOQuery q;
    // Only card types with Card_zt 0 are listed, in ID order.
    q.setSql(QStringLiteral("select Card_Name from Card_Type where Card_zt = 0 order by ID"));
    q.Open();
    QStringList out;
    for (; !q.Eof(); q.Next())
        out << q.FieldByName(QStringLiteral("Card_Name")).AsString();
    return out;
}

std::optional<Reminder> read(int id)
{
    data::TMyADOQuery q;
    q.setSql(QStringLiteral("select id, Member_ID, Remind_Type, Remind_DateTime, Remind_bz, Remind_Content "
                            "from Member_Remind where id = :v0"));
    q.setParams({id});
    q.Open();
    // An id that no longer exists gives nullopt.
    if (q.Eof())
        return std::nullopt;
    Reminder r;
    r.id = q.FieldByName(QStringLiteral("id")).AsInteger();
    r.memberId = q.FieldByName(QStringLiteral("Member_ID")).AsString();
    r.type = q.FieldByName(QStringLiteral("Remind_Type")).AsInteger();
    r.dateTime = q.FieldByName(QStringLiteral("Remind_DateTime")).AsString();
    r.bz = q.FieldByName(QStringLiteral("Remind_bz")).AsString();
    r.content = q.FieldByName(QStringLiteral("Remind_Content")).AsString();
    return r;
}

void save(data::Tx &, Reminder &r)
{
    data::TMyADOQuery q;
    // Id 0 inserts. The returned id is written back into r, so a second save of the same r updates
    // instead of inserting again.
    if (r.id == 0) {
        q.setSql(QStringLiteral("insert into Member_Remind (Member_ID, Remind_Type, Remind_DateTime, Remind_bz, "
                                "Remind_Content) values (:v0, :v1, :v2, :v3, :v4) returning id"));
        q.setParams({r.memberId, r.type, r.dateTime, r.bz, r.content});
        q.Open();
        r.id = q.FieldByName(QStringLiteral("id")).AsInteger();
        return;
    }
    q.setSql(QStringLiteral("update Member_Remind set Remind_Type = :v0, Remind_DateTime = :v1, Remind_bz = :v2, "
                            "Remind_Content = :v3 where id = :v4"));
    q.setParams({r.type, r.dateTime, r.bz, r.content, r.id});
    // An update that touched no rows means the reminder was deleted meanwhile, and SaveRefused is
    // thrown.
    if (q.ExecSQL() == 0)
        throw data::SaveRefused(QStringLiteral("该提醒已经被删除，不能修改！"));
}

void remove(int id)
{
    data::TMyADOQuery q;
    // The count of deleted rows is not checked, so a missing id passes without a message.
    q.setSql(QStringLiteral("delete from Member_Remind where id = :v0"));
    q.setParams({id});
    q.ExecSQL();
}

} // namespace kv::members::remind
