#pragma once
#include "data/ListSql.h"
#include "data/SavePattern.h"
#include "util/Money.h"
#include <QString>

namespace kv::catalogue {

// One member card type as its dialog holds it.
struct CardTypeRecord {
    QString id;
    QString Card_Name;
    Money Card_Money;
    Money Card_Price;
    Money Services_DZL = Money::fromInt(1);
    Money Product_DZL = Money::fromInt(1);
    QString Card_BZ;
    bool disabled = false; // Card_zt
};

// The member card types: list query, save with its rename, delete. Saves run inside
// the caller's transaction (runSave) and refuse with SaveRefused naming the dialog's field.
namespace cardtypes {

// The keys of the fields that refusals of a card type focus; each window maps them to
// its widgets.
namespace field {
inline const QString Code = QStringLiteral("cardType.code");
inline const QString Name = QStringLiteral("cardType.name");
inline const QString ServiceRate = QStringLiteral("cardType.serviceRate");
inline const QString ProductRate = QStringLiteral("cardType.productRate");
} // namespace field

using data::SaveMode;

// Types with a name, searched in code, name and name code.
data::ListQuery searchQuery(const QString &text, bool showDisabled);

// A rate as typed: digits and at most one point; false for anything else.
bool parseRate(const QString &text, Money &rate);

// Required fields, the rates (never above 1), the code test (add mode) and the name test
// over the other types, then the row. A modified type whose stored name differs from the
// new one carries the new name to its promotion rows (by code) and to every member
// holding the stored name, in the same transaction; the stored name is read "for update"
// there, so a rename made meanwhile at another desk is carried as well.
void save(data::Tx &, const CardTypeRecord &t, SaveMode mode);

bool read(const QString &code, CardTypeRecord &t);
// A member holds the type.
bool inUse(const QString &name);
// Refuses a type a member holds; deletes the row and writes the log line.
void remove(data::Tx &, const QString &code, const QString &name);

} // namespace cardtypes
} // namespace kv::catalogue
