#pragma once
#include <QByteArray>
#include <QString>

namespace kv::fernhop {

// The local socket through which Kelvorin finds a running Fernhop: it sends one line,
// "show" or "quit", and Fernhop answers with its process id. A full path in the user's
// private runtime folder; empty when there is no such folder (no socket then).
QString socketName();
// Sends one request line to whoever listens on the name; the answer is the process id,
// 0 when nobody listens or answers.
qint64 request(const QString &name, const QByteArray &line);
// Set in Fernhop's environment when it is to start hidden in the tray.
inline constexpr char HiddenEnv[] = "FERNHOP_START_HIDDEN";

} // namespace kv::fernhop
