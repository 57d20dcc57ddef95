#pragma once
#include <QDeadlineTimer>
#include <QTest>
#include <QThread>
#include <utility>
#include <ctime>

namespace kv::test {

// How long a test waits for what it needs: far past what the most loaded machine takes,
// so a test that runs out of it has met a fault, not a busy machine.
inline constexpr int PatienceMs = 2 * 60 * 1000;

// Polls until `holds` is true; false if the patience ran out first.
template <class F>
bool waitUntil(F &&holds, int ms = PatienceMs)
{
    const QDeadlineTimer deadline(ms);
    while (!holds()) {
        if (deadline.hasExpired())
            return holds();
        QThread::msleep(5);
    }
    return true;
}

// The same, serving this thread's events meanwhile (its windows, sockets and timers).
template <class F>
bool waitUntilServing(F &&holds, int ms = PatienceMs)
{
    return QTest::qWaitFor(std::forward<F>(holds), ms);
}

// CPU time this thread has used, in milliseconds: the work done, whatever else the
// machine runs meanwhile.
inline double threadCpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

} // namespace kv::test
