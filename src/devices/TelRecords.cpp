/*
 * Builds the SQL for the call list and maps the list's preset index to a date range.
 */
#include "devices/TelRecords.h"
#include "data/ListSql.h"

namespace kv::devices {

data::ListQuery telRecordQuery(const QDate &from, const QDate &to, const QString &search)
{
    data::ListQuery l;
    l.sql = QStringLiteral("select id, M_id as M_ID, M_Name, cp_hm, Date_Time, Tel_HM from Tel_Record "
                           "where left(Date_Time,10) between :v0 and :v1");
    // The first ten characters of Date_Time are compared as yyyy-MM-dd text, so both end days are
    // included whole.
    l.params << from.toString(QStringLiteral("yyyy-MM-dd")) << to.toString(QStringLiteral("yyyy-MM-dd"));
    const QString text = search.trimmed();
    if (!text.isEmpty()) {
        l.sql += QStringLiteral(" and (M_id ilike :v2 or M_Name ilike :v3 or Tel_HM ilike :v4 or cp_hm ilike :v5)");
        const QString p = data::containsPattern(text);
        // The same pattern is bound four times, once for each placeholder.
        l.params << p << p << p << p;
    }
    l.key = QStringLiteral("id");
    l.order = QStringLiteral("Date_Time");
    return l;
}

std::pair<QDate, QDate> presetRange(int preset, const QDate &today)
{
    using data::DatePreset;
    const DatePreset kinds[] = {DatePreset::Today,     DatePreset::Yesterday, DatePreset::ThisWeek,
                                DatePreset::ThisMonth, DatePreset::ThisYear,  DatePreset::All};
    // An index outside 0..5, such as -1 or 6, falls back to today.
    const data::DateRange r = data::presetRange(preset >= 0 && preset < 6 ? kinds[preset] : DatePreset::Today, today);
    return {r.from, r.to};
}

} // namespace kv::devices
