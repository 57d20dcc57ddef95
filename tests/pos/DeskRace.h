#pragma once
#include "DeskGate.h"
#include "Patience.h"
#include "data/TMyADOQuery.h"
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace kv::test {

// Starts one kv_sale_desk per argument list, lets them all go at one moment (each waits
// on the gate's lock) and gives their answers, sorted.
inline QStringList raceDesks(QSqlDatabase gate, const QList<QStringList> &desks)
{
    data::execScript(gate, QStringLiteral("select pg_advisory_lock(32344, 1)"));
    std::vector<std::unique_ptr<QProcess>> running;
    for (const QStringList &args : desks) {
        auto p = std::make_unique<QProcess>();
        p->start(QStringLiteral(KV_SALE_DESK), args);
        EXPECT_TRUE(p->waitForStarted(PatienceMs));
        running.push_back(std::move(p));
    }
    EXPECT_TRUE(waitUntil([&] { return desksAtGate(gate, 32344) == int(desks.size()); }));
    data::execScript(gate, QStringLiteral("select pg_advisory_unlock(32344, 1)"));
    QStringList answers;
    for (auto &p : running) {
        EXPECT_TRUE(p->waitForFinished(PatienceMs));
        EXPECT_EQ(p->exitCode(), 0);
        answers << QString::fromUtf8(p->readAllStandardOutput()).trimmed();
    }
    answers.sort();
    return answers;
}

} // namespace kv::test
