/*
 * Reads all of standard input as UTF-8, or nothing when it is a terminal.
 */
#include "upload/StandardInput.h"
#include <QByteArray>
#include <cerrno>
#include <unistd.h>

namespace kv::upload {

QString readStandardInput()
{
    if (::isatty(STDIN_FILENO))
        return {};
    QByteArray data;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        // A read interrupted by a signal is retried; end of file or another error ends the loop.
        if (n > 0)
            data.append(buf, n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    return QString::fromUtf8(data);
}

} // namespace kv::upload
