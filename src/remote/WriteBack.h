#pragma once
#include "data/MemoryResult.h"
#include <QString>
#include <QStringList>

namespace kv::remote {

// The texts of write-back: the statements that carry an edited, inserted or deleted row
// of a remote result to its table.
namespace writeback {

// The table a result was read from: the first word after "from" of its select, cut at
// ",". Refuses (ShowInfoAndAbort) without a select, without a plain table name after a
// "from" past the first two words.
QString tableOf(const QString &sql);
// ID when the result has it, else its last read-only field; -1 when it has neither.
int keyOf(const data::MemoryResult &r);
// A value as a literal of its field's kind: NULL; numbers as C-locale text; dates in "#"
// for an ACCESS database, else in quotes; anything else quoted with its quotes doubled.
QString literal(const data::MemoryField &f, const QVariant &v, bool access);
// The fields an update or insert writes: all but the key, blobs and calculated ones.
QList<int> writtenFields(const data::MemoryResult &r, int key);

QString deleteSql(const data::MemoryResult &r, const QString &table, int key, bool access);
QString updateSql(const data::MemoryResult &r, const QString &table, int key, bool access);
QString insertSql(const data::MemoryResult &r, const QString &table, int key, bool access);
// The statement of one blob update: the field set to the parameter Pbob for the row.
QString blobSql(const data::MemoryResult &r, const QString &table, int key, int blob, bool access);

} // namespace writeback

// Splits at the delimiter; the last piece only when it is not blank.
QStringList SplitText(const QString &text, const QString &delimiter);
// The information box, then a silent end of the current action: the caller shows it.
[[noreturn]] void ShowInfoAndAbort(const QString &text);

} // namespace kv::remote
