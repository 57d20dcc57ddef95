#pragma once
#include <QDateTime>
#include <QString>

namespace kv::reports {

// The handover record of a shift.
class ShiftStore {
public:
    // One U_Jbtj row through p_Insert_JB: the operator, the login time cut to the minute,
    // now to the minute and the branch. A database error throws DbError and writes nothing.
    static void recordHandover(const QString &user, const QString &loginTime, const QString &chainId,
                               const QDateTime &now = QDateTime::currentDateTime());
};

} // namespace kv::reports
