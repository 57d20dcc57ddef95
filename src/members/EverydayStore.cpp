#include "members/EverydayStore.h"
#include "data/Kinds.h"
#include "data/ReminderWindows.h"
#include "util/DateFormats.h"

namespace kv::members::everyday {

namespace {

QString dayAfter(const QString &day)
{
    return fmt::date(QDate::fromString(day, QString::fromLatin1(fmt::Date)).addDays(1));
}

// Hands out :v0, :v1… in the order the text uses them, with their values.
class Params {
public:
    explicit Params(data::ListQuery &q) : m_q(q) {}
    QString operator()(const QVariant &value)
    {
        m_q.params << value;
        return QStringLiteral(":v%1").arg(m_q.params.size() - 1);
    }
    QString text(const QString &value) { return QStringLiteral("cast(%1 as text)").arg((*this)(value)); }
    QString birthdays(const data::BirthdayWindow &w, const QString &column)
    {
        using K = data::BirthdayWindow::Kind;
        if (w.kind != K::Range && w.kind != K::Wrap)
            return w.condition(column, QString(), QString());
        const QString from = (*this)(w.from);
        const QString to = (*this)(w.to);
        return w.condition(column, from, to);
    }
    QString dates(const data::DateWindow &w, const QString &column)
    {
        const QString from = (*this)(w.from);
        const QString to = (*this)(w.to);
        return w.condition(column, from, to);
    }
    // A range of the stored text itself, which an index on the column serves, holding
    // every text whose first ten characters lie in the window: the texts sort by their
    // characters (the database's collation is byte order), so each of them sorts from the
    // first day on and before the day after the last.
    QString indexed(const data::DateWindow &w, const QString &column)
    {
        const QString from = (*this)(w.from);
        const QString next = (*this)(dayAfter(w.to));
        return QStringLiteral("%1 >= %2 and %1 < %3").arg(column, from, next);
    }
    // The same for items due `shift` days after their day: the range of every service's
    // shift at once.
    QString indexedShifted(const data::DateWindow &w, const QString &column, const QString &shift)
    {
        const QString from = (*this)(w.from);
        const QString next = (*this)(dayAfter(w.to));
        return QStringLiteral("%1 >= (select to_char(cast(%2 as date) - max(%4), 'YYYY-MM-DD') from Services where %4 <> 0)"
                              " and %1 < (select to_char(cast(%3 as date) - min(%4), 'YYYY-MM-DD') from Services"
                              " where %4 <> 0)")
            .arg(column, from, next, shift);
    }
    QString shifted(const data::DateWindow &w, const QString &column, const QString &shift)
    {
        const QString from = (*this)(w.from);
        const QString to = (*this)(w.to);
        return w.shiftedCondition(column, shift, from, to);
    }

private:
    data::ListQuery &m_q;
};

QString ahead(const char *what, int days)
{
    return QString::fromUtf8(what) + QString::number(days) + QStringLiteral("天提醒");
}

} // namespace

data::ListQuery listQuery(const QDate &today, const EverydayDays &days, const QString &chainId)
{
    data::ListQuery l;
    Params p(l);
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
        const QString content = p.text(birthday);
        const QString window = p.birthdays(c.window, QStringLiteral("Member_Birthday"));
        parts << QStringLiteral("select %1 as src, Member_ID, Member_Name, Member_Tel, cast('会员生日提醒' as text) as lx,"
                                " '%2' || Member_Birthday as Remind_bz, %3 as Remind_Content from Member"
                                " where Member_Birthday_zt = %4 and Member_Birthday <> '' and %5")
                     .arg(QString::number(c.src), QString::fromUtf8(c.calendar), content, QString::number(c.kind), window);
    }

    {
        const QString content = p.text(ahead("会员到期提前", days.maturity));
        const data::DateWindow w = data::dateWindow(today, days.maturity);
        const QString range = p.indexed(w, QStringLiteral("Member_EndDate"));
        const QString window = p.dates(w, QStringLiteral("Member_EndDate"));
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
        const QString content = p.text(ahead(c.what, c.days));
        const QString chain = p(chainId);
        const data::DateWindow w = data::dateWindow(today, c.days);
        const QString range = p.indexed(w, column);
        const QString window = p.dates(w, column);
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
        const QString content = p.text(ahead(s.what, s.days));
        const QString service = p(data::kindCode(data::ItemKind::Service));
        const QString kinds = service + QStringLiteral(", ") + p(data::kindCode(data::ItemKind::PackageUse));
        const QString chain = p(chainId);
        const data::DateWindow w = data::dateWindow(today, s.days);
        const QString range = p.indexedShifted(w, QStringLiteral("mc.Date_Time"), QLatin1String(s.shift));
        const QString window = p.shifted(w, QStringLiteral("mc.Date_Time"), shift);
        parts << QStringLiteral("select %1, m.Member_ID, m.Member_Name, m.Member_Tel, '%2', mc.Date_Time,"
                                " coalesce(s.S_Name, '') || '消费后' || %3 || '%4' || %5"
                                " from Member_Consumption mc join Services s on s.S_ID = mc.T_ID"
                                " join Member m on m.Member_ID = mc.Member_ID"
                                " where mc.zt in (%9) and mc.Chain_ID = %6 and %3 <> 0 and %7 and %8")
                     .arg(QString::number(s.src), QString::fromUtf8(s.kind), shift, QString::fromUtf8(s.after), content,
                          chain, range, window, kinds);
    }

    parts << QStringLiteral("select 8, m.Member_ID, m.Member_Name, m.Member_Tel, %1, r.Remind_bz, r.Remind_Content"
                            " from Member_Remind r join Member m on m.Member_ID = r.Member_ID where %2")
                 .arg(data::reminderKindCaption(QStringLiteral("r.Remind_Type")),
                      data::dueRemindersCondition(QStringLiteral("r"), today,
                                                  [&p](int, const QString &text) { return p(text); }));

    // Each kind's identical rows once, as a union lists them; the row number keeps the
    // kinds in their order (a union alone does not) and keys the pages.
    l.sql = QStringLiteral("select row_number() over (order by src, Member_ID, Remind_bz, lx, Remind_Content, Member_Name,"
                           " Member_Tel) as n, src, Member_ID, Member_Name, Member_Tel, lx, Remind_bz, Remind_Content"
                           " from (")
        + parts.join(QStringLiteral(" union ")) + QStringLiteral(") kinds");
    l.key = QStringLiteral("n");
    return l;
}

} // namespace kv::members::everyday
