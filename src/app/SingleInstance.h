#pragma once
#include <QLockFile>
#include <memory>

namespace kv::app {

// The machine-wide guard: held for the life of the process; a stale lock left by a
// crashed copy is taken over. Null when another copy runs.
std::unique_ptr<QLockFile> acquireSingleInstance();

} // namespace kv::app
