#include "util/RawPrinter.h"
#include <QFile>
#include <cups/cups.h>

namespace kv::raw {

bool isPath(const QString &printer)
{
    return printer.startsWith(u'/') || printer.startsWith(QLatin1String("./"));
}

namespace {
bool printToPath(const QString &path, const QByteArray &data)
{
    QFile f(path);
    // Append: a device does not care, and a file sink keeps every job in order.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    const bool ok = f.write(data) == data.size();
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
