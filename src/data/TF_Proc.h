#pragma once
#include "data/Tx.h"
#include "data/TMyADOQuery.h"
#include <QObject>
#include <QStringList>
#include <array>

namespace kv::data {

// The holder of the fifteen function install scripts (Memo1 .. Memo15) that the upgrade
// steps run. Each script is made from the per-function files of the resources when first
// wanted (a login whose steps have all run wants none); a script is emptied once it has
// run, so within one login each runs once.
class TF_Proc : public QObject {
    Q_OBJECT
public:
    static constexpr int MemoCount = 15;

    explicit TF_Proc(QSqlDatabase db = sharedConnection(), QObject *parent = nullptr);
    ~TF_Proc() override;

    // Memo n (1 .. 15).
    QString Memo(int n) const;
    void setMemo(int n, const QString &text);

    // Runs memo n in one transaction, batch by batch (split on "GO" lines; lines after
    // the last "GO" are not run): true when it committed, false when a batch failed and
    // everything rolled back. The memo is emptied either way; an empty memo is true.
    bool RunMemoScript(int n);
    // The batches of memo n inside the caller's transaction; the memo is emptied and the
    // first failing batch throws DbError (also kept as lastError).
    void runMemoBatches(data::Tx &, int n);

    // How often memo n actually ran (had text) on this holder.
    int runCount(int n) const;
    // The error of the last failed run, empty after a success.
    const QString &lastError() const { return m_lastError; }
    QSqlDatabase database() const { return m_db; }

    // The functions memo n installs, in order.
    static QStringList procedures(int n);
    // Memo n as composed from the resource files; a missing file gives nothing.
    static QString composeMemo(int n);
    // The batches of a script that run: text up to each "GO" line.
    static QStringList memoBatches(const QString &script);

private:
    // Memo n, made from the resources the first time.
    QString &memo(int n) const;
    QSqlDatabase m_db;
    mutable std::array<QString, MemoCount> m_memo;
    mutable std::array<bool, MemoCount> m_made{};
    std::array<int, MemoCount> m_runs{};
    QString m_lastError;
};

// The holder the current login ran its upgrade with (the "升级数据库" window uses it).
TF_Proc *currentProc();
void setCurrentProc(TF_Proc *proc);

} // namespace kv::data
