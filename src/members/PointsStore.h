#pragma once
#include "data/Tx.h"
#include <QString>
#include <QStringList>

// Points added and deducted by hand, and the remark presets of both windows.
namespace kv::members::points {

// The keys of the fields that refusals of the points change focus; each window maps
// them to its widgets.
namespace field {
inline const QString Points = QStringLiteral("memberPoints.points");
} // namespace field

enum class Direction { Add, Deduct };

// The preset remarks of the window, one per line of its Sys_Parameter column.
QStringList presets(Direction d);
// Stores the trimmed text as the window's presets.
void savePresets(Direction d, const QString &text);

// Inside runSave's transaction. Adds points through the points procedure; 0 writes
// nothing.
void add(data::Tx &, const QString &memberId, const QString &remark, qint64 points);
// Reads the member's points for update first: fewer stored points than the entry (a
// desk beside may have spent them) refuses, else the procedure deducts; 0 writes
// nothing.
void deduct(data::Tx &, const QString &memberId, const QString &remark, qint64 points);

} // namespace kv::members::points
