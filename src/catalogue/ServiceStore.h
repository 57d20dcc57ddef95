#pragma once
#include "data/ListSql.h"
#include "data/SavePattern.h"
#include "util/Money.h"
#include <QString>
#include <QStringList>

namespace kv::catalogue {

// One service item as its dialog holds it. The day counts are those saved: 0 when
// their box is unticked.
struct ServiceRecord {
    QString S_ID;
    QString S_Name;
    QString Services_Lb; // category code
    bool disabled = false;
    Money S_Price;
    int S_Time = 0;
    QString S_Bz;
    int S_HF = 0;
    int S_Hlzq = 0;
};

// The service items: list queries, save, delete. Saves and deletes run inside the
// caller's transaction and refuse with SaveRefused naming the dialog's field.
namespace services {

// The keys of the fields that refusals of a service focus; each window maps them to its
// widgets.
namespace field {
inline const QString Code = QStringLiteral("service.code");
inline const QString Name = QStringLiteral("service.name");
inline const QString Category = QStringLiteral("service.category");
} // namespace field

using data::SaveMode;

// Services with a code and a category that exists (an inner join: an orphan is never
// listed), searched in code, name and name code.
data::ListQuery searchQuery(const QString &text, bool showDisabled);
// The services of a set of category codes.
data::ListQuery categoryQuery(const QStringList &codes, bool showDisabled);

// Required fields (code, name, a category that exists), the code test in add mode and
// the name test over the other services, then p_Insert_Services or p_Update_Services.
void save(data::Tx &, const ServiceRecord &s, SaveMode mode);

// Sold or used from a package (a bill line of kind 1 or 3).
bool inUse(const QString &code);
// Refuses a service in use; deletes it and writes the log line.
void remove(data::Tx &, const QString &code, const QString &name);
int countInCategory(const QString &code);

} // namespace services
} // namespace kv::catalogue
