#pragma once
#include <QDate>
#include <QString>

namespace kv::admin {

// The keys of the fields that refusals of the points rules focus; each window maps them
// to its widgets.
namespace pointsField {
inline const QString Services = QStringLiteral("points.services");
inline const QString Product = QStringLiteral("points.product");
inline const QString Package = QStringLiteral("points.package");
inline const QString DoubleDates = QStringLiteral("points.doubleDates");
} // namespace pointsField

// The one row of jfsz as the points settings window edits it.
struct PointsRules {
    qint64 services = 0; // yuan per point, whole and not negative
    qint64 product = 0;
    qint64 package = 0;
    bool birthday = false;
    int mode = 0; // 0 none, 1 date range, 2 weekdays
    QDate begin, end;
    QString week; // seven '0'/'1', Monday first
};
PointsRules LoadPointsRules();
// Writes the rules (dates only in mode 1, the week only in mode 2). Refusals name their
// field.
void SavePointsRules(const PointsRules &r);

} // namespace kv::admin
