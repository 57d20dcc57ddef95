#pragma once
#include "data/ListSql.h"
#include "data/SavePattern.h"
#include <QString>

namespace kv::catalogue {

// One supplier as the dialog holds it; the code is typed by the operator.
struct SupplierRecord {
    QString Provide_id;
    QString Provide_Name;
    QString Provide_Linkman;
    QString Provide_Tel;
    QString Provide_Address;
    QString Provide_BZ;
    bool disabled = false; // Provide_Stop
};

// The supplier rows. Saves and deletes run inside the caller's transaction (runSave).
namespace suppliers {

// The keys of the fields that refusals of a supplier focus; each window maps them to
// its widgets.
namespace field {
inline const QString Code = QStringLiteral("supplier.code");
inline const QString Name = QStringLiteral("supplier.name");
} // namespace field

using data::SaveMode;

// The suppliers in use, or all of them.
data::ListQuery listQuery(bool showDisabled);

// The save of the dialog: code and name required; in add mode the trimmed code must be
// new (names may repeat); a modify rewrites every column but the code. Refusals name the
// code's or the name's field.
void save(data::Tx &, const SupplierRecord &s, SaveMode mode);

// Named on a purchase or purchase-return line. Sale lines carry a member's card number
// in the same column and do not count.
bool inUse(const QString &code);
void remove(data::Tx &, const QString &code);

} // namespace suppliers
} // namespace kv::catalogue
