#pragma once
#include "data/TF_Proc.h"
#include <QList>
#include <QStringList>
#include <QSqlDatabase>
#include <functional>

namespace kv::data {

// The schema version every database is brought to.
inline constexpr int LastUpgradeStep = 34;

// Runs the statements of step N (0 .. LastUpgradeStep) and its install scripts in one transaction: a
// column is added only when the catalog lacks it and filled only when it was just added.
// Any failing statement rolls the whole step back and is written to the operation log.
// Answers whether the step committed; errors never leave it.
bool ApplyUpgradeStep(TF_Proc &proc, int step);

// Called with each statement (and each install script) of a step before it runs; what it
// throws fails that statement. Tests use it to make one statement fail.
using StatementHook = std::function<void(int step, const QString &sql)>;
void setStatementHook(StatementHook hook);

struct UpgradeResult {
    QList<int> applied; // steps recorded in Data_ver now
    QList<int> failed;  // steps that rolled back; the next login tries them again
    QStringList errors; // the error of each failed step
    // On another desk of a shared server: the steps its database lacks, which only the
    // desk holding the server runs.
    QList<int> missingOnServer;
};

// The desk login's grants in the shop's database, given again (as the owner of its tables)
// when a table or sequence lacks them; nothing while the server is not shared. Errors are
// logged, never thrown.
void grantDeskRights(QSqlDatabase db);
// What another desk says when the server's database lacks steps.
QString missingStepsText(const QList<int> &steps);

// The login's upgrade: under a session advisory lock (so two desks logging in at once
// never run a step twice), runs every step of 1 .. LastUpgradeStep not yet in Data_ver, in order, and
// records each in the step's own transaction, so only a step that committed whole counts.
// The holder becomes the current one (see currentProc). Errors of the loop's own reads
// and inserts throw DbError. On another desk (remoteDesk) nothing runs: the steps missing
// are only told. The desk holding the server also keeps the desk login's grants whole.
UpgradeResult runUpgradeLoop(TF_Proc &proc);

// The recorded schema version: the largest D_VER, 0 for none.
int schemaVersion(QSqlDatabase db);

} // namespace kv::data
