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

// Front desks (kv_front_desk), each a process with its own connection, that stay up for
// a whole test: a race of many tries costs two processes, not two per try.
class FrontDesks {
public:
    // One desk per operator.
    FrontDesks(const QString &server, const QString &database, const QStringList &operators, QSqlDatabase gate)
        : m_gate(gate)
    {
        for (const QString &op : operators) {
            auto p = std::make_unique<QProcess>();
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p->start(QStringLiteral(KV_FRONT_DESK), {server, database, op});
            EXPECT_TRUE(p->waitForStarted(PatienceMs));
            m_desks.push_back(std::move(p));
        }
    }
    ~FrontDesks()
    {
        for (auto &p : m_desks) {
            p->write("quit\n");
            p->closeWriteChannel();
            if (!p->waitForFinished(PatienceMs))
                p->kill();
        }
    }
    int size() const { return int(m_desks.size()); }

    // Desk `i` runs the command at once; its answer.
    QString run(int i, const QString &command)
    {
        send(i, command);
        return answer(i);
    }
    // Every desk its own command, all let go at one moment; the answers in desk order.
    QStringList race(const QStringList &commands)
    {
        data::execScript(m_gate, QStringLiteral("select pg_advisory_lock(32344, 1)"));
        for (int i = 0; i < commands.size(); ++i)
            send(i, QStringLiteral("race ") + commands[i]);
        EXPECT_TRUE(waitUntil([&] { return waiting() == int(commands.size()); }));
        data::execScript(m_gate, QStringLiteral("select pg_advisory_unlock(32344, 1)"));
        QStringList out;
        for (int i = 0; i < commands.size(); ++i)
            out << answer(i);
        return out;
    }
    // Sends without waiting for the answer (for a desk the test holds up itself).
    void send(int i, const QString &command)
    {
        m_desks[i]->write((command + u'\n').toUtf8());
        EXPECT_TRUE(m_desks[i]->waitForBytesWritten(PatienceMs));
    }
    QString answer(int i)
    {
        QProcess &p = *m_desks[i];
        while (!p.canReadLine())
            if (!p.waitForReadyRead(PatienceMs)) {
                ADD_FAILURE() << "desk " << i << " gave no answer";
                return QString();
            }
        return QString::fromUtf8(p.readLine()).trimmed();
    }

private:
    int waiting() { return desksAtGate(m_gate, 32344); }
    QSqlDatabase m_gate;
    std::vector<std::unique_ptr<QProcess>> m_desks;
};

} // namespace kv::test
