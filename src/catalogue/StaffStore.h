#pragma once
#include "data/ListSql.h"
#include "data/SavePattern.h"
#include <QString>
#include <QStringList>
#include <QVector>

namespace kv::catalogue {

// One staff member as the dialog holds it.
struct StaffRecord {
    QString Staff_ID;
    QString Staff_Name;
    QString Staff_LB; // the category's name
    bool disabled = false;
    QString Staff_bz;
};

// One row of the staff categories, in display order.
struct StaffCategory {
    int id = 0;
    QString name;
};

// Staff members and their categories. Saves run inside the caller's transaction.
namespace staff {

// The keys of the fields that refusals of an employee focus; each window maps them to
// its widgets.
namespace field {
inline const QString Code = QStringLiteral("staff.code");
inline const QString Name = QStringLiteral("staff.name");
inline const QString Category = QStringLiteral("staff.category");
} // namespace field

using data::SaveMode;

// The session's branch's staff; category empty for every category.
data::ListQuery searchQuery(const QString &text, bool showDisabled, const QString &category);

// Required fields, the name test (trimmed, over the other staff in modify mode), then
// p_Insert_Staff or p_Update_Staff. The old name is read "for update" in the same
// transaction, so a rename carries what the row holds now.
void save(data::Tx &, const StaffRecord &s, SaveMode mode);

// The staff member has commission lines.
bool inUse(const QString &name);
void remove(data::Tx &, const QString &code, const QString &name);

QVector<StaffCategory> categories();
QStringList categoryNames();
// Category names are keys: empty or taken names (trimmed, case ignored) are refused.
// A new category returns its id.
int addCategory(data::Tx &, const QString &name);
// Renames the category and carries the new name to its staff and commission scheme
// rows, all in the caller's transaction.
void renameCategory(data::Tx &, int id, const QString &name);
// Refuses a category a staff member has; else deletes it.
bool categoryInUse(int id);
void removeCategory(data::Tx &, int id);

} // namespace staff
} // namespace kv::catalogue
