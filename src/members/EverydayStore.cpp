#include "members/EverydayStore.h"
#include "data/ReminderWindows.h"
#include "data/SqlBuilder.h"
#include "util/DateFormats.h"

namespace kv::members::everyday {

namespace {

QString dayAfter(const QString &day)
{
    return fmt::date(QDate::fromString(day, QString::fromLatin1(fmt::Date)).addDays(1));
}

// A range of the stored text itself, which an index on the column serves, holding every
// text whose first ten characters lie in the window: the texts sort by their characters
// (the database's collation is byte order), so each of them sorts from the first day on
// and before the day after the last. Its bounds are bound in text order.
QString indexed(data::SqlBuilder &s, const data::DateWindow &w, const QString &column)
{
    const QString from = s.bind(w.from);
    const QString next = s.bind(dayAfter(w.to));
    return QStringLiteral("%1 >= %2 and %1 < %3").arg(column, from, next);
}

// The same for items due `shift` days after their day: the range of every service's
// shift at once.
QString indexedShifted(data::SqlBuilder &s, const data::DateWindow &w, const QString &column, const QString &shift)
{
    const QString from = s.bind(w.from);
    const QString next = s.bind(dayAfter(w.to));
    return QStringLiteral("%1 >= (select to_char(cast(%2 as date) - max(%4), 'YYYY-MM-DD') from Services where %4 <> 0)"
                          " and %1 < (select to_char(cast(%3 as date) - min(%4), 'YYYY-MM-DD') from Services"
                          " where %4 <> 0)")
        .arg(column, from, next, shift);
}

// A text parameter, typed so that the union's columns agree.
QString text(data::SqlBuilder &s, const QString &value)
{
    return QStringLiteral("cast(%1 as text)").arg(s.bind(value));
}

QString ahead(const char *what, int days)
{
    return QString::fromUtf8(what) + QString::number(days) + QStringLiteral("天提醒");
}

} // namespace

data::ListQuery listQuery(const QDate &today, const EverydayDays &days, const QString &chainId)
{
    data::SqlBuilder p;
    QStringList parts;

    const QString birthday = ahead("会员生日提前", days.birthday);
    const struct {
        int src;
        int kind;
        const char *calendar;
        data::BirthdayWindow window;
    } calendars[] = {
        {1, 0, "公历", data::solarBirthdayWindow(today, days.birthday)},
        {2, 1, "农历", data::lunarBirthdayWindow(today, days.birthday)},
    };
    // Parameters are numbered as they are handed out, so each is taken in text order.
    for (const auto &c : calendars) {
        const QString content = text(p, birthday);
        const QString window = c.window.condition(QStringLiteral("Member_Birthday"), p);
        parts << QStringLiteral("select %1 as src, Member_ID, Member_Name, Member_Tel, cast('会员生日提醒' as text) as lx,"
                                " '%2' || Member_Birthday as Remind_bz, %3 as Remind_Content from Member"
                                " where Member_Birthday_zt = %4 and Member_Birthday <> '' and %5")
                     .arg(QString::number(c.src), QString::fromUtf8(c.calendar), content, QString::number(c.kind), window);
    }

    {
        const QString content = text(p, ahead("会员到期提前", days.maturity));
        const data::DateWindow w = data::dateWindow(today, days.maturity);
        const QString range = indexed(p, w, QStringLiteral("Member_EndDate"));
        const QString window = w.condition(QStringLiteral("Member_EndDate"), p);
        parts << QStringLiteral("select 3, Member_ID, Member_Name, Member_Tel, '会员到期提醒', Member_EndDate, %1 from Member"
                                " where Member_EndDate <> '' and %2 and %3")
                     .arg(content, range, window);
    }

    const struct {
        int src;
        const char *column;
        const char *kind;
        const char *what;
        int days;
    } cars[] = {
        {4, "InsuranceDate", "保险到期提醒", "保险到期提前", days.insurance},
        {5, "CensorDate", "年审到期提醒", "年审到期提前", days.inspection},
    };
    for (const auto &c : cars) {
        const QString column = QStringLiteral("c.") + QLatin1String(c.column);
        const QString content = text(p, ahead(c.what, c.days));
        const QString chain = p.bind(chainId);
        const data::DateWindow w = data::dateWindow(today, c.days);
        const QString range = indexed(p, w, column);
        const QString window = w.condition(column, p);
        parts << QStringLiteral("select %1, m.Member_ID, m.Member_Name, m.Member_Tel, '%2', %3,"
                                " '车牌号:' || coalesce(c.M_CarNO, '') || ';' || %4"
                                " from M_CarBasic c join Member m on m.Member_ID = c.M_ID"
                                " where m.Chain_ID = %5 and %3 <> '' and %6 and %7")
                     .arg(QString::number(c.src), QString::fromUtf8(c.kind), column, content, chain, range, window);
    }

    const struct {
        int src;
        const char *shift;
        const char *kind;
        const char *after;
        const char *what;
        int days;
    } services[] = {
        {6, "S_HF", "会员回访提醒", "天回访;", "会员回访提前", days.visit},
        {7, "S_Hlzq", "车辆保养提醒", "天保养;", "车辆保养提前", days.maintenance},
    };
    for (const auto &s : services) {
        const QString shift = QStringLiteral("s.") + QLatin1String(s.shift);
        const QString content = text(p, ahead(s.what, s.days));
        const QString services = data::serviceItems(QStringLiteral("mc"), p);
        const QString chain = p.bind(chainId);
        const data::DateWindow w = data::dateWindow(today, s.days);
        const QString range = indexedShifted(p, w, QStringLiteral("mc.Date_Time"), QLatin1String(s.shift));
        const QString window = w.shiftedCondition(QStringLiteral("mc.Date_Time"), shift, p);
        parts << QStringLiteral("select %1, m.Member_ID, m.Member_Name, m.Member_Tel, '%2', mc.Date_Time,"
                                " coalesce(s.S_Name, '') || '消费后' || %3 || '%4' || %5"
                                " from Member_Consumption mc join Services s on s.S_ID = mc.T_ID"
                                " join Member m on m.Member_ID = mc.Member_ID"
                                " where %9 and mc.Chain_ID = %6 and %3 <> 0 and %7 and %8")
                     .arg(QString::number(s.src), QString::fromUtf8(s.kind), shift, QString::fromUtf8(s.after), content,
                          chain, range, window, services);
    }

    parts << QStringLiteral("select 8, m.Member_ID, m.Member_Name, m.Member_Tel, %1, r.Remind_bz, r.Remind_Content"
                            " from Member_Remind r join Member m on m.Member_ID = r.Member_ID where %2")
                 .arg(data::reminderKindCaption(QStringLiteral("r.Remind_Type")),
                      data::dueRemindersCondition(QStringLiteral("r"), today,
                                                  [&p](int, const QString &value) { return p.bind(value); }));

    // Each kind's identical rows once, as a union lists them; the row number keeps the
    // kinds in their order (a union alone does not) and keys the pages.
    p.add(QStringLiteral("select row_number() over (order by src, Member_ID, Remind_bz, lx, Remind_Content, "
                         "Member_Name, Member_Tel) as n, src, Member_ID, Member_Name, Member_Tel, lx, Remind_bz, Remind_Content"
                         " from (")
          + parts.join(QStringLiteral(" union ")) + QStringLiteral(") kinds"));
    return p.query(QStringLiteral("n"));
}

} // namespace kv::members::everyday
