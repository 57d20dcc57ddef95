#pragma once
#include "data/ListSql.h"

namespace kv::admin {

// Per-piece points of single services and products.
// kind: 0 all, 1 services, 2 products; services come before products.
data::ListQuery ItemPointsQuery(int kind, const QString &search);
// Switches an item to a fixed number of points per piece (0 points when off).
void SaveItemPoints(int kind, const QString &code, bool perPiece, int points);

} // namespace kv::admin
