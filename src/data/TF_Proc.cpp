/*
 * Holds the fifteen install scripts, each made lazily by joining per-function SQL resource files,
 * and runs them against the holder's database. memo() composes a script on first use unless
 * setMemo has already supplied one. Running a script empties it and counts the run, and a failure
 * is kept in lastError. RunMemoScript wraps a run in its own transaction, while runMemoBatches
 * runs inside a transaction the caller already holds. A global pointer records the holder the
 * current login used and is cleared when that holder is destroyed.
 */
#include "data/TF_Proc.h"
#include "data/SavePattern.h"
#include "data/DbError.h"
#include "data/Ledger.h"
#include "data/TRmoHelper.h"
#include <QFile>

namespace kv::data {

namespace {
TF_Proc *g_current = nullptr;

// Which functions each install script holds.
const std::array<QStringList, TF_Proc::MemoCount> &memoProcedures()
{
    // Row n - 1 lists the functions of memo n in install order; the same function may appear in
    // several memos.
    static const std::array<QStringList, TF_Proc::MemoCount> table = {{
        {u"p_Insert_Stock"_qs},
        {ledger::AccountFunction, u"p_Select_ProductMoney"_qs, u"p_Select_ServicesMoney"_qs,
         u"p_Initialization"_qs, u"p_Inset_StaffTC"_qs},
        {ledger::AccountFunction},
        {u"p_Insert_Stock"_qs, u"p_Inset_MemberConsumption"_qs, u"p_Delete_Member"_qs, u"p_Update_MemberChange"_qs,
         u"p_Select_StaffTC"_qs, ledger::AccountFunction},
        {ledger::AccountFunction, ledger::PaymentRecordFunction, u"p_Update_Deduct_Program"_qs,
         u"p_Update_Deduct_Program1"_qs, u"p_Update_Promotions1"_qs, u"p_Inset_MemberConsumption"_qs},
        {u"p_Inset_StaffTC"_qs, u"p_Inset_TempSave_Consumption"_qs},
        {ledger::AccountFunction},
        {u"p_Update_StockExchange"_qs},
        {ledger::AccountFunction},
        {u"p_Update_Member"_qs},
        {u"p_Select_ServicesMoney"_qs, u"p_Select_ProductMoney"_qs, u"p_Select_PackageMoney"_qs, u"p_LineData"_qs},
        {u"p_Update_Promotions"_qs, u"p_Update_Promotions1"_qs},
        {u"p_Insert_Member"_qs},
        {u"p_T_Insert_Package"_qs, u"p_Insert_MemberPackage"_qs, u"p_Inset_MemberConsumption"_qs},
        {u"p_Update_MemberChange"_qs},
    }};
    return table;
}

// Memo numbers are 1-based; each public entry point checks this before indexing the arrays at n -
// 1.
bool validMemo(int n) { return n >= 1 && n <= TF_Proc::MemoCount; }
} // namespace

TF_Proc *currentProc() { return g_current; }
void setCurrentProc(TF_Proc *proc) { g_current = proc; }

TF_Proc::TF_Proc(QSqlDatabase db, QObject *parent) : QObject(parent), m_db(db)
{
    setObjectName(QStringLiteral("F_Proc"));
}

// Has no range check of its own, so callers validate n first. setMemo marks the slot as made, so a
// supplied text is never replaced by the composed one.
QString &TF_Proc::memo(int n) const
{
    if (!m_made[n - 1]) {
        m_memo[n - 1] = composeMemo(n);
        m_made[n - 1] = true;
    }
    return m_memo[n - 1];
}

TF_Proc::~TF_Proc()
{
    // Keeps currentProc() from returning a destroyed holder.
    if (g_current == this)
        g_current = nullptr;
}

QStringList TF_Proc::procedures(int n)
{
    return validMemo(n) ? memoProcedures()[n - 1] : QStringList();
}

QString TF_Proc::composeMemo(int n)
{
    QString text;
    for (const QString &name : procedures(n)) {
        QFile f(QStringLiteral(":/sql/functions/") + name + QStringLiteral(".sql"));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        QString body = QString::fromUtf8(f.readAll());
        // Ends each file on a new line, so the next file's first line, for example a GO line, is
        // not joined to this one.
        if (!body.endsWith(u'\n'))
            body += u'\n';
        text += body;
    }
    return text;
}

QString TF_Proc::Memo(int n) const
{
    return validMemo(n) ? memo(n) : QString();
}

void TF_Proc::setMemo(int n, const QString &text)
{
    if (validMemo(n)) {
        m_memo[n - 1] = text;
        m_made[n - 1] = true;
    }
}

int TF_Proc::runCount(int n) const
{
    return validMemo(n) ? m_runs[n - 1] : 0;
}

// Line endings are normalised first. A line that is GO in any letter case, with any surrounding
// blanks, ends a batch, and blank batches are skipped. For example, "a\nGO\n\nGO\nb" gives only
// "a".
QStringList TF_Proc::memoBatches(const QString &script)
{
    QStringList batches;
    QStringList current;
    const QStringList lines = QString(script).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n');
    for (const QString &line : lines) {
        if (line.trimmed().toUpper() == u"GO") {
            const QString batch = current.join(u'\n');
            if (!batch.trimmed().isEmpty())
                batches << batch;
            current.clear();
            continue;
        }
        current << line;
    }
    return batches; // what follows the last GO is not run
}

bool TF_Proc::RunMemoScript(int n)
{
    // An out-of-range number counts as nothing to run and reports success.
    if (!validMemo(n))
        return true;
    if (memo(n).trimmed().isEmpty()) {
        memo(n).clear();
        m_lastError.clear();
        return true;
    }
    TRmoHelper helper;
    helper.setConnection(m_db);
    try {
        // A throw from any batch skips the commit below.
        TransactionGuard tx(helper);
        runMemoBatches(tx.tx(), n);
        tx.commit();
        return true;
    } catch (const DbError &e) {
        m_lastError = e.message();
    } catch (const std::exception &e) {
        m_lastError = QString::fromUtf8(e.what());
    }
    memo(n).clear();
    return false;
}

void TF_Proc::runMemoBatches(data::Tx &, int n)
{
    if (!validMemo(n))
        return;
    const QString script = memo(n);
    // Emptied before running, so even a failed script does not run again on this holder.
    memo(n).clear();
    m_lastError.clear();
    if (script.trimmed().isEmpty())
        return;
    // Counted before the batches run, so a failed run is counted too.
    ++m_runs[n - 1];
    try {
        // The scripts drop what may not exist yet; keep those notices off the console.
        execScript(m_db, QStringLiteral("SET LOCAL client_min_messages = warning"));
        // Unprepared, so ":name" inside function bodies stays as it is.
        for (const QString &batch : memoBatches(script))
            execScript(m_db, batch);
    } catch (const DbError &e) {
        m_lastError = e.message();
        throw;
    }
}

} // namespace kv::data
