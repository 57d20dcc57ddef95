#include "util/RawPrinter.h"
#include "util/LazyLibrary.h"
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <cerrno>
#include <cstring>
#include <cups/cups.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

// libcups is opened on the first job for a print queue.
#define CUPS(fn) KV_LAZY(KV_SONAME_CUPS, fn)

namespace kv::raw {

Q_LOGGING_CATEGORY(kvPrinter, "kv.printer")

bool isPath(const QString &printer)
{
    return printer.startsWith(u'/') || printer.startsWith(QLatin1String("./"));
}

namespace {
// No input or output processing, 8 data bits; the speed stays as the port is set up.
bool makeRaw(int fd)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        return false;
    cfmakeraw(&t);
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

// Longest a device may stall before the job counts as failed.
constexpr int StallMs = 10000;

// The name as a log line can hold it.
QString shown(const QString &printer)
{
    QString s = printer.left(200);
    for (QChar &c : s)
        if (c.category() == QChar::Other_Control)
            c = u'?';
    return s;
}

bool failed(const QString &printer, const char *why, const char *detail)
{
    qCWarning(kvPrinter).noquote() << "receipt printer" << shown(printer) << why << detail;
    return false;
}
bool failed(const QString &printer, const char *why) { return failed(printer, why, ::strerror(errno)); }

bool writeAll(int fd, const QByteArray &data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, StallMs) > 0)
                continue;
            errno = ETIMEDOUT;
        }
        return false;
    }
    return true;
}

// Waits until a serial line has sent what it holds, or the stall time is over.
void drain(int fd)
{
    QElapsedTimer t;
    t.start();
    int queued = 0;
    while (::ioctl(fd, TIOCOUTQ, &queued) == 0 && queued > 0 && t.elapsed() < StallMs)
        ::usleep(10000);
}

bool printToPath(const QString &path, const QByteArray &data)
{
    // Not blocking on the open: a pipe nobody reads, or a line waiting for its carrier,
    // would hold the desk for ever. No controlling terminal either.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0)
        return failed(path, "cannot be opened:");
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st{};
    if (::fstat(fd, &st) != 0)
        return failed(path, "cannot be examined:");
    // A device, or a plain file as the sink; a pipe, socket or directory is no printer.
    if (!S_ISCHR(st.st_mode) && !S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return failed(path, "is neither a device nor a file:");
    }
    // A serial line as the system left it turns every 0A into 0D 0A, inside bit images too.
    const bool terminal = ::isatty(fd);
    if (terminal && !makeRaw(fd))
        return failed(path, "cannot be put into raw mode:");
    if (!writeAll(fd, data))
        return failed(path, "did not take the job:");
    if (terminal)
        drain(fd);
    return true;
}

bool printToQueue(const QString &queue, const QByteArray &data, const QString &jobName)
{
    QString missing;
    if (!lazy::open(KV_SONAME_CUPS, &missing))
        return failed(queue, "has no print scheduler library:", qPrintable(missing));
    const QByteArray name = queue.toUtf8();
    cups_dest_t *dests = nullptr;
    const int n = CUPS(cupsGetDests2)(CUPS_HTTP_DEFAULT, &dests);
    cups_dest_t *dest = CUPS(cupsGetDest)(name.constData(), nullptr, n, dests);
    const bool known = dest != nullptr;
    CUPS(cupsFreeDests)(n, dests);
    if (!known)
        return failed(queue, "is no queue of the print scheduler:", CUPS(cupsLastErrorString)());
    const QByteArray title = jobName.toUtf8();
    const int job = CUPS(cupsCreateJob)(CUPS_HTTP_DEFAULT, name.constData(), title.constData(), 0, nullptr);
    if (job <= 0)
        return failed(queue, "took no job:", CUPS(cupsLastErrorString)());
    if (CUPS(cupsStartDocument)(CUPS_HTTP_DEFAULT, name.constData(), job, title.constData(), CUPS_FORMAT_RAW, 1)
        != HTTP_STATUS_CONTINUE) {
        CUPS(cupsCancelJob2)(CUPS_HTTP_DEFAULT, name.constData(), job, 0);
        return failed(queue, "took no document:", CUPS(cupsLastErrorString)());
    }
    const bool written = CUPS(cupsWriteRequestData)(CUPS_HTTP_DEFAULT, data.constData(), static_cast<size_t>(data.size()))
                         == HTTP_STATUS_CONTINUE;
    const bool finished = CUPS(cupsFinishDocument)(CUPS_HTTP_DEFAULT, name.constData()) == IPP_STATUS_OK;
    if (!written || !finished) {
        CUPS(cupsCancelJob2)(CUPS_HTTP_DEFAULT, name.constData(), job, 0);
        return failed(queue, "did not take the job:", CUPS(cupsLastErrorString)());
    }
    return true;
}
} // namespace

bool print(const QString &printer, const QByteArray &data, const QString &jobName)
{
    const QString name = printer.trimmed();
    if (name.isEmpty())
        return failed(printer, "is not set", "");
    if (name.contains(QChar(0)) || name.size() > 4096)
        return failed(name, "is no printer name", "");
    if (isPath(name))
        return printToPath(name, data);
    return printToQueue(name, data, jobName);
}

} // namespace kv::raw
