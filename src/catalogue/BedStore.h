#pragma once
#include "data/ListSql.h"
#include "data/SavePattern.h"
#include <QString>

namespace kv::catalogue {

// One car brand and model: its text is its key.
struct BedRecord {
    QString Bed_id;
    QString Bed_bz;
};

// The car brand and model rows. Saves run inside the caller's transaction (runSave).
namespace beds {

// The keys of the fields that refusals of a car model focus; each window maps them to
// its widgets.
namespace field {
inline const QString Model = QStringLiteral("bed.model");
} // namespace field

using data::SaveMode;

// Every brand and model.
data::ListQuery listQuery();

// The save of the dialog: a model text is required and must differ (trimmed, case
// ignored) from every other model; `oldKey` is the text the row had before a modify,
// which then rewrites the key. Text and remark are stored trimmed.
void save(data::Tx &, const BedRecord &b, SaveMode mode, const QString &oldKey = {});

// Deletes the model and writes the log line; the cars that carry its text keep it.
void remove(data::Tx &, const QString &text);

} // namespace beds
} // namespace kv::catalogue
