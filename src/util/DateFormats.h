#pragma once
#include <QDateTime>
#include <QString>

// The process's own date and time formats; dates are always composed with these, never
// with the machine's regional settings.
namespace kv::fmt {

inline constexpr char Date[] = "yyyy-MM-dd";
inline constexpr char Time[] = "HH:mm:ss";
inline constexpr char DateTime[] = "yyyy-MM-dd HH:mm:ss";
inline constexpr char BillDateTime[] = "yyyy-MM-dd HH:mm";
inline constexpr char OrderNumber[] = "yyyyMMddHHmmss";

inline QString date(const QDate &d) { return d.toString(QString::fromLatin1(Date)); }
inline QString dateTime(const QDateTime &t) { return t.toString(QString::fromLatin1(DateTime)); }
inline QString now() { return dateTime(QDateTime::currentDateTime()); }
inline QString today() { return date(QDate::currentDate()); }

} // namespace kv::fmt
