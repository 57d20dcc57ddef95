#pragma once
#include "data/Tx.h"
#include "data/ListSql.h"
#include <QDate>
#include <QString>
#include <QStringList>

namespace kv::members {

// One prospective member as the editor holds it; id 0 is a new one.
struct MemberTempRecord {
    int id = 0;
    QString Member_Name;
    QString Member_Tel;
    QString Member_Add;
    QString Staff_Name;
    QString bz;
};

// Prospective members of the session's branch. Saves run inside the caller's transaction.
namespace membertemp {

// The keys of the fields that refusals of a temporary member focus; each window maps
// them to its widgets.
namespace field {
inline const QString Name = QStringLiteral("memberTemp.name");
} // namespace field

// Added between the two days (both included), the search text in the name, its code or
// the phone; in the order they were added.
data::ListQuery listQuery(const QDate &from, const QDate &to, const QString &text);

// The non-empty phones of the listed prospects, in list order.
QStringList phones(const data::ListQuery &list);

// The advisers to choose from: the branch's staff in use, in the order the table gives.
QStringList advisers();

// A blank name is refused; else p_Insert_Member_Temp adds (id 0) or changes the row,
// dated today.
void save(data::Tx &, const MemberTempRecord &r, const QDate &today = QDate::currentDate());
// A single statement of its own: also run once the prospect has become a member.
void remove(int id);

} // namespace membertemp
} // namespace kv::members
