#pragma once

namespace kv::app {

// For the start-up benchmark: with KV_STARTUP_PROBE set, the first window shown after the
// database is ready prints "first window <name> <ms>" and ends the process.
void armStartupProbe();

} // namespace kv::app
