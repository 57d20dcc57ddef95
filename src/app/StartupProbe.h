#pragma once

namespace kv::app {

// For the start-up benchmark. With KV_STARTUP_PROBE set, the first window shown after the
// database is ready prints "first window <name>" and ends the process. Set to "main", the
// login window prints "login window <name> <ns>", logs in as the first operator with the
// password box as it stands (a new shop's admin, whose initial password is empty) by
// the keys an operator presses, and the main window prints "main window <name> <ns>"
// and ends the process (<ns>: the real-time clock, to set against the start). Any other
// window prints "other window <name> <title>" and ends it with status 1.
void armStartupProbe();

} // namespace kv::app
