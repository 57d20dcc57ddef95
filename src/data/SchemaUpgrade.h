#pragma once
#include "data/TF_Proc.h"
#include <QList>
#include <QStringList>
#include <QSqlDatabase>

namespace kv::data {

// The schema version every database is brought to.
inline constexpr int LastUpgradeStep = 30;

// Runs the schema statements of step N (0 .. 30) one by one, each on its own outside any
// transaction with its error swallowed, then the step's install script. A column is added
// only when the catalog lacks it and filled only when it was just added. Answers whether
// the step's script succeeded (true for a step without a script); errors never leave it.
bool ApplyUpgradeStep(TF_Proc &proc, int step);

struct UpgradeResult {
    QList<int> applied; // steps recorded in Data_ver now
    QList<int> failed;  // steps whose script failed; the next login tries them again
    QStringList errors; // the error of each failed step
};

// The login's upgrade: under a session advisory lock (so two desks logging in at once
// never run a step twice), runs every step of 1 .. 30 not yet in Data_ver, in order, and
// records each whose script succeeded. A failed script is written to the operation log.
// The holder becomes the current one (see currentProc). Errors of the loop's own reads
// and inserts throw DbError.
UpgradeResult runUpgradeLoop(TF_Proc &proc);

// The recorded schema version: the largest D_VER, 0 for none.
int schemaVersion(QSqlDatabase db);

} // namespace kv::data
