#include "util/RawPrinter.h"
#include <QFile>
#include <cups/cups.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace kv::raw {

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

bool printToPath(const QString &path, const QByteArray &data)
{
    QFile f(path);
    // Append, so a file sink keeps every job in order; a device cannot seek to its end.
    struct stat st{};
    const bool device = ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISCHR(st.st_mode);
    if (!f.open(QIODevice::WriteOnly | (device ? QIODevice::NotOpen : QIODevice::Append) | QIODevice::Unbuffered))
        return false;
    // A serial line as the system left it turns every 0A into 0D 0A, inside bit images too.
    if (isatty(f.handle()) && !makeRaw(f.handle()))
        return false;
    const bool ok = f.write(data) == data.size();
    if (ok && isatty(f.handle()))
        tcdrain(f.handle());
    f.close();
    return ok;
}

bool printToQueue(const QString &queue, const QByteArray &data, const QString &jobName)
{
    const QByteArray name = queue.toUtf8();
    cups_dest_t *dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    cups_dest_t *dest = cupsGetDest(name.constData(), nullptr, n, dests);
    const bool known = dest != nullptr;
    cupsFreeDests(n, dests);
    if (!known)
        return false;
    const QByteArray title = jobName.toUtf8();
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), title.constData(), 0, nullptr);
    if (job <= 0)
        return false;
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), job, title.constData(), CUPS_FORMAT_RAW, 1)
        != HTTP_STATUS_CONTINUE) {
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), job, 0);
        return false;
    }
    const bool written = cupsWriteRequestData(CUPS_HTTP_DEFAULT, data.constData(), static_cast<size_t>(data.size()))
                         == HTTP_STATUS_CONTINUE;
    const bool finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData()) == IPP_STATUS_OK;
    if (!written || !finished) {
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), job, 0);
        return false;
    }
    return true;
}
} // namespace

bool print(const QString &printer, const QByteArray &data, const QString &jobName)
{
    const QString name = printer.trimmed();
    if (name.isEmpty())
        return false;
    if (isPath(name))
        return printToPath(name, data);
    return printToQueue(name, data, jobName);
}

} // namespace kv::raw
