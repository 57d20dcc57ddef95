#include "devices/TelRecords.h"

namespace kv::devices {

data::ListQuery telRecordQuery(const QDate &from, const QDate &to, const QString &search)
{
    data::ListQuery l;
    l.sql = QStringLiteral("select id, M_id as M_ID, M_Name, cp_hm, Date_Time, Tel_HM from Tel_Record "
                           "where left(Date_Time,10) between :v0 and :v1");
    l.params << from.toString(QStringLiteral("yyyy-MM-dd")) << to.toString(QStringLiteral("yyyy-MM-dd"));
    const QString text = search.trimmed();
    if (!text.isEmpty()) {
        l.sql += QStringLiteral(" and (M_id ilike :v2 or M_Name ilike :v3 or Tel_HM ilike :v4 or cp_hm ilike :v5)");
        const QString p = data::containsPattern(text);
        l.params << p << p << p << p;
    }
    l.key = QStringLiteral("id");
    l.order = QStringLiteral("Date_Time");
    return l;
}

std::pair<QDate, QDate> presetRange(int preset, const QDate &today)
{
    switch (preset) {
    case 1: return {today.addDays(-1), today.addDays(-1)};
    case 2: return {today.addDays(1 - today.dayOfWeek()), today};
    case 3: return {QDate(today.year(), today.month(), 1), today};
    case 4: return {QDate(today.year(), 1, 1), today};
    case 5: return {QDate(2000, 1, 1), today};
    default: return {today, today};
    }
}

} // namespace kv::devices
