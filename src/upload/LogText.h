#pragma once
#include <QString>

namespace kv::upload {

// The longest line the log holds and the largest answer taken from the upload server.
inline constexpr int MaxLogLine = 1000;
inline constexpr qint64 MaxAnswerBytes = 4 * 1024 * 1024;

// A server's text made fit for one log line or message: line breaks and tabs become
// spaces, other control and format characters are dropped, and it is cut at max characters.
QString printable(const QString &text, int max = MaxLogLine);

} // namespace kv::upload
