#pragma once
#include <QString>

namespace kv::upload {

// All of standard input, read to its end. A terminal counts as no input (a start by hand
// must not wait for typing), and so does a closed or unreadable standard input.
QString readStandardInput();

} // namespace kv::upload
