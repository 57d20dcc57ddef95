#pragma once
#include <QString>
#include <cstdint>
#include <functional>

namespace kv {

// Ends the process at once with the code, as the start-up failures do. Tests replace the
// handler (it must not return: throw instead).
[[noreturn]] void endProcess(int code);
void setEndProcessHandler(std::function<void(int)> handler);

// True when a running process's program file name, or its full path, equals name
// (case ignored).
bool FindProcess(const QString &name);
// Asks the process to close, waits up to waitMs for it to end and kills it when it has
// not; the own process is left alone.
void TerminateApp(uint32_t pid, uint32_t waitMs);

} // namespace kv
