#pragma once
#include "data/Tx.h"
#include <QString>

namespace kv::admin {

// The keys of the fields that refusals of the parameters focus; each window maps them
// to its widgets.
namespace parameterField {
inline const QString SearchFields = QStringLiteral("parameters.searchFields");
inline const QString Decimals = QStringLiteral("parameters.decimals");
} // namespace parameterField

// The one row of Sys_Parameter as the parameters window edits it (the card group apart).
struct Parameters {
    int birthdayDays = 0;   // MemberBirthday_Remind
    int maturityDays = 0;   // MemberMaturity_Remind
    int insuranceDays = 0;  // MemberReturn_Remind
    int inspectionDays = 0; // MemberNursing_Remind
    int visitDays = 0;      // hf_Remind
    int serviceDays = 0;    // by_Remind
    bool fuzzySelect = false;
    bool stock = false;
    bool useId = false;
    bool creditCard = false;
    bool memberClear = false;
    QString mrhm;
    QString selectTJ; // seven '0'/'1', one per search field
    int xsw = 2;
    int ygtc = 0;
    bool smsConfirm = false; // SMS_Tx
    bool telephone = false;
};

// Days 0..9999, decimals 0..2.
inline constexpr int MaxRemindDays = 9999;
inline constexpr int MaxDecimals = 2;

Parameters LoadParameters();
// The search switches as the window shows them: what SelectTJ picks, or, when it picks
// none, the fields the panel then searches. With the search by exact card number
// (FuzzySelect or CreditCard) the picks are not used and stand as stored.
QString shownSearchFields(const QString &selectTJ, bool fuzzySelect, bool creditCard);
// One update of the row (SavePhoto always false); runs inside the caller's transaction.
// Refused when the panel would search by the switches and none is ticked.
void SaveParameters(data::Tx &, const Parameters &p);
// What the running program takes over at once after a committed save (xsw and the
// caller-ID switch wait for the next start).
void ApplyParameters(const Parameters &p);

} // namespace kv::admin
