#pragma once
#include <QString>

class QLineEdit;

// Input rules of the catalogue dialogs' number fields.
namespace kv::catalogue::fields {

// Money: digits with up to four decimals (two are shown).
void money(QLineEdit *e);
// Whole numbers of days, minutes or pieces.
void whole(QLineEdit *e, int digits = 9);
// Discount rates: digits and a point only, three decimals.
void rate(QLineEdit *e);
// Scheme values: a sign, digits and three decimals.
void signedValue(QLineEdit *e);
int wholeValue(const QLineEdit *e);

} // namespace kv::catalogue::fields
