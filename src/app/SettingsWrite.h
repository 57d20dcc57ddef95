#pragma once
#include <functional>

class QWidget;

namespace kv::app {

// Runs settings writes. A settings file that cannot be written is reported to the
// operator and the program goes on; false then.
bool writeSettings(QWidget *parent, const std::function<void()> &writes);

} // namespace kv::app
