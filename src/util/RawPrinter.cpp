#include "util/RawPrinter.h"
#include "util/LazyLibrary.h"
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <mutex>
#include <thread>
#include <vector>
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
// No output processing (0A stays 0A inside pictures), no input mappings, no echo of what
// the printer sends back. Flow control (IXON, IXOFF, CRTSCTS), speed, data bits and
// parity stay as the port is set up: a printer pacing with XOFF must be heeded.
bool makeRaw(int fd)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        return false;
    t.c_oflag &= ~tcflag_t(OPOST);
    t.c_iflag &= ~tcflag_t(INLCR | IGNCR | ICRNL | ISTRIP | IGNBRK | BRKINT | PARMRK);
    t.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

// Longest a device may take nothing before the job counts as failed, who hears each time
// it holds the job back, and what stands for the line's output count (tests).
struct PortWatch {
    int ms = 10000;
    std::function<void()> held;
    std::function<int(int)> queued;
};
std::mutex &portMutex()
{
    static std::mutex m;
    return m;
}
PortWatch &portWatchSet()
{
    static PortWatch w;
    return w;
}
PortWatch portWatch()
{
    std::lock_guard l(portMutex());
    return portWatchSet();
}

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
    const PortWatch w = portWatch();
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
            // A printer that holds the line (XOFF, no paper) takes nothing meanwhile.
            if (w.held)
                w.held();
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, w.ms) > 0)
                continue;
            errno = ETIMEDOUT;
        }
        return false;
    }
    return true;
}

// Waits until a serial line has sent what it holds; false when nothing of it left the
// port for the bound (the printer holds XOFF): the receipt did not go out.
bool drain(int fd)
{
    const PortWatch w = portWatch();
    const auto count = [&](int &n) { return w.queued ? (n = w.queued(fd)) >= 0 : ::ioctl(fd, TIOCOUTQ, &n) == 0; };
    QElapsedTimer quiet;
    quiet.start();
    int last = -1;
    int queued = 0;
    while (count(queued) && queued > 0) {
        if (queued != last) {
            last = queued;
            quiet.restart();
        } else if (quiet.elapsed() >= w.ms) {
            errno = ETIMEDOUT;
            return false;
        }
        ::usleep(10000);
    }
    return true;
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
    // What a held line still keeps is dropped: closing would otherwise wait for it (half a
    // minute on a serial port), and a reprint must not follow half a receipt.
    if (!writeAll(fd, data) || (terminal && !drain(fd))) {
        const int err = errno;
        if (terminal)
            ::tcflush(fd, TCOFLUSH);
        errno = err;
        return failed(path, "did not take the job:");
    }
    return true;
}

class CupsScheduler : public Scheduler {
public:
    Queue queue(const QString &name) override
    {
        Queue q;
        const QByteArray n = name.toUtf8();
        cups_dest_t *dests = nullptr;
        const int count = CUPS(cupsGetDests2)(CUPS_HTTP_DEFAULT, &dests);
        if (cups_dest_t *d = CUPS(cupsGetDest)(n.constData(), nullptr, count, dests)) {
            q.known = true;
            auto option = [&](const char *key) {
                return QString::fromUtf8(CUPS(cupsGetOption)(key, d->num_options, d->options));
            };
            q.stopped = option("printer-state") == u"5";
            q.accepting = option("printer-is-accepting-jobs").compare(u"false", Qt::CaseInsensitive) != 0;
            q.reasons = option("printer-state-reasons");
            q.message = option("printer-state-message");
        }
        CUPS(cupsFreeDests)(count, dests);
        return q;
    }

    int submit(const QString &queue, const QString &jobName, const QByteArray &data, const char *format,
               const JobOptions &options, QString *error) override
    {
        const QByteArray name = queue.toUtf8();
        const QByteArray title = jobName.toUtf8();
        std::vector<cups_option_t> list;
        for (const auto &[key, value] : options)
            list.push_back({const_cast<char *>(key.constData()), const_cast<char *>(value.constData())});
        const int job = CUPS(cupsCreateJob)(CUPS_HTTP_DEFAULT, name.constData(), title.constData(), int(list.size()),
                                            list.empty() ? nullptr : list.data());
        if (job <= 0) {
            *error = QString::fromUtf8(CUPS(cupsLastErrorString)());
            return 0;
        }
        if (CUPS(cupsStartDocument)(CUPS_HTTP_DEFAULT, name.constData(), job, title.constData(), format, 1)
            != HTTP_STATUS_CONTINUE) {
            *error = QString::fromUtf8(CUPS(cupsLastErrorString)());
            CUPS(cupsCancelJob2)(CUPS_HTTP_DEFAULT, name.constData(), job, 0);
            return 0;
        }
        const bool written = CUPS(cupsWriteRequestData)(CUPS_HTTP_DEFAULT, data.constData(), static_cast<size_t>(data.size()))
                             == HTTP_STATUS_CONTINUE;
        const bool finished = CUPS(cupsFinishDocument)(CUPS_HTTP_DEFAULT, name.constData()) == IPP_STATUS_OK;
        if (!written || !finished) {
            *error = QString::fromUtf8(CUPS(cupsLastErrorString)());
            CUPS(cupsCancelJob2)(CUPS_HTTP_DEFAULT, name.constData(), job, 0);
            return 0;
        }
        return job;
    }

    Job job(const QString &queue, int id) override
    {
        Job out;
        const QByteArray name = queue.toUtf8();
        cups_job_t *jobs = nullptr;
        const int n = CUPS(cupsGetJobs2)(CUPS_HTTP_DEFAULT, &jobs, name.constData(), 0, CUPS_WHICHJOBS_ALL);
        for (int i = 0; i < n; ++i) {
            if (jobs[i].id != id)
                continue;
            switch (jobs[i].state) {
            case IPP_JSTATE_PENDING: out.state = Job::Pending; break;
            case IPP_JSTATE_HELD: out.state = Job::Held; break;
            case IPP_JSTATE_PROCESSING: out.state = Job::Processing; break;
            case IPP_JSTATE_STOPPED: out.state = Job::Stopped; break;
            case IPP_JSTATE_CANCELED: out.state = Job::Canceled; break;
            case IPP_JSTATE_ABORTED: out.state = Job::Aborted; break;
            case IPP_JSTATE_COMPLETED: out.state = Job::Completed; break;
            }
        }
        if (n > 0)
            CUPS(cupsFreeJobs)(n, jobs);
        return out;
    }

    bool cancel(const QString &queue, int id) override
    {
        return CUPS(cupsCancelJob2)(CUPS_HTTP_DEFAULT, queue.toUtf8().constData(), id, 0) == IPP_STATUS_OK;
    }
};

struct Watch {
    std::mutex mutex;
    std::shared_ptr<Scheduler> scheduler;
    int followMs = 5000;
    int everyMs = 250;
    int pdfFollowMs = 30000;
    std::function<void()> over;
};
Watch &watch()
{
    static auto *w = new Watch; // followers may still run while the program ends
    return *w;
}

std::shared_ptr<Scheduler> scheduler()
{
    std::lock_guard l(watch().mutex);
    if (!watch().scheduler)
        watch().scheduler = std::make_shared<CupsScheduler>();
    return watch().scheduler;
}

// A printer's reasons in the shop's words: what keeps a job from printing, and what the
// printer only warns of (a -report or -warning keyword, or supplies running low).
struct Reasons {
    QStringList errors, warnings;
    QStringList unknown; // keywords told only as "a problem": the log names them
    QString all() const { return (errors + warnings).join(u'，'); }
};
Reasons reasonsOf(const Scheduler::Queue &q)
{
    struct Known {
        const char *key, *words;
        bool low; // running low, not out: a warning whatever its suffix says
    };
    static const Known known[] = {
        {"media-low", "打印纸快用完了", true},         {"media-empty", "打印机缺纸", false},
        {"media-needed", "打印机需要装纸", false},      {"media-jam", "打印机卡纸", false},
        {"cover-open", "打印机盖打开", false},          {"door-open", "打印机门打开", false},
        {"interlock-open", "打印机的安全联锁打开", false}, {"paused", "打印队列已暂停", false},
        {"moving-to-paused", "打印机正在暂停", false},  {"offline", "打印机离线", false},
        {"connecting-to-device", "连接不上打印机", false}, {"shutdown", "打印机已关闭", false},
        {"timed-out", "打印机没有应答", false},         {"stopped", "打印机已停止", false},
        {"toner-low", "墨粉不足", true},                {"toner-empty", "墨粉用完了", false},
        {"marker-supply-low", "打印耗材不足", true},    {"marker-supply-empty", "打印机耗材用完", false},
        {"marker-waste-almost-full", "废粉盒快满了", true}, {"marker-waste-full", "废粉盒已满", false},
        {"input-tray-missing", "打印机纸盒没有装好", false}, {"output-area-almost-full", "出纸处快满了", true},
        {"output-area-full", "出纸处已满", false},      {"spool-area-full", "打印机的存储空间已满", false},
        {"other", "打印机有其他故障", false},
    };
    Reasons out;
    for (QString r : q.reasons.split(u',', Qt::SkipEmptyParts)) {
        r = r.trimmed();
        bool warning = false;
        for (const char *suffix : {"-report", "-warning", "-error"})
            if (r.endsWith(QLatin1String(suffix))) {
                warning = qstrcmp(suffix, "-error") != 0;
                r.chop(int(qstrlen(suffix)));
            }
        // cups-waiting-for-job-completed: the scheduler's own word for a job it still follows.
        if (r.isEmpty() || r == u"none" || r.startsWith(QLatin1String("cups-waiting-for-job")))
            continue;
        QString text = QStringLiteral("打印机报告了一个问题");
        const Known *k = std::find_if(std::begin(known), std::end(known), [&](const Known &x) { return r == QLatin1String(x.key); });
        if (k != std::end(known)) {
            text = QString::fromUtf8(k->words);
            warning = warning || k->low;
        } else if (!out.unknown.contains(shown(r)))
            out.unknown << shown(r);
        QStringList &list = warning ? out.warnings : out.errors;
        if (!out.errors.contains(text) && !out.warnings.contains(text))
            list << text;
    }
    return out;
}

// Follows a job for a few seconds: a job held, stopped or ended unprinted, or one not
// printed by the end of them (waiting behind a printer reason, or a printer that takes
// the connection and reads nothing), is cancelled and then told to notPrinted.
void follow(std::shared_ptr<Scheduler> s, QString queue, int id, NotPrinted notPrinted, int followMs, int everyMs)
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        ::usleep(useconds_t(std::max(1, everyMs)) * 1000);
        const Scheduler::Job j = s->job(queue, id);
        QString why;
        switch (j.state) {
        case Scheduler::Job::Completed: return;
        case Scheduler::Job::Held: why = QStringLiteral("打印任务被挂起"); break;
        case Scheduler::Job::Stopped: why = QStringLiteral("打印任务已停止"); break;
        case Scheduler::Job::Canceled: why = QStringLiteral("打印任务被取消"); break;
        case Scheduler::Job::Aborted: why = QStringLiteral("打印任务出错中止"); break;
        default: break;
        }
        const bool over = t.elapsed() >= followMs;
        if (why.isEmpty() && !over)
            continue;
        if (why.isEmpty()) {
            std::function<void()> hook;
            {
                std::lock_guard l(watch().mutex);
                hook = watch().over;
            }
            if (hook)
                hook();
        }
        // The reasons as the printer gave them while the job waited: ending it may clear them.
        const Scheduler::Queue q = s->queue(queue);
        const Reasons reasons = reasonsOf(q);
        // Told unprinted, it must not print later as well: a reprint would be a second copy
        // (and a second drawer pulse).
        bool queued = false;
        if (j.state != Scheduler::Job::Canceled && j.state != Scheduler::Job::Aborted && !s->cancel(queue, id)) {
            const Scheduler::Job::State now = s->job(queue, id).state;
            if (now == Scheduler::Job::Completed)
                return; // it printed after all
            queued = now != Scheduler::Job::Canceled && now != Scheduler::Job::Aborted;
        }
        // Only warnings (paper running low): the job is late, not stopped by them.
        if (why.isEmpty() && reasons.errors.isEmpty())
            why = QStringLiteral("打印任务还没有完成");
        QStringList parts = reasons.errors;
        if (!why.isEmpty())
            parts.prepend(why);
        QString text = QStringLiteral("小票没有打印出来：") + parts.join(u'，');
        if (!reasons.warnings.isEmpty())
            text += QStringLiteral("。打印机提示：") + reasons.warnings.join(u'，');
        if (queued)
            text += QStringLiteral("。这个打印任务取消不了，还在打印队列里，打印机恢复后会打印出来，不要再打印一次");
        qCWarning(kvPrinter).noquote() << "receipt printer" << shown(queue) << "job" << id << "did not print"
                                       << (queued ? "and could not be cancelled:" : "and was cancelled:")
                                       << shown(why) << shown(q.reasons) << "unknown reasons:" << reasons.unknown.join(u',');
        notPrinted(text);
        return;
    }
}

PrintOutcome printToQueue(const QString &queue, const QByteArray &data, const QString &jobName, const char *format,
                          const JobOptions &options, NotPrinted notPrinted)
{
    QString missing;
    const std::shared_ptr<Scheduler> s = scheduler();
    if (std::dynamic_pointer_cast<CupsScheduler>(s) && !lazy::open(KV_SONAME_CUPS, &missing))
        return {failed(queue, "has no print scheduler library:", qPrintable(missing)), {}};
    const Scheduler::Queue q = s->queue(queue);
    if (!q.known)
        return {failed(queue, "is no queue of the print scheduler:", ""), {}};
    // A stopped (paused) queue or one that takes no jobs would keep the receipt and its
    // drawer pulse for later: the operator must hear now.
    if (q.stopped || !q.accepting) {
        QString why = q.stopped ? QStringLiteral("打印队列已暂停") : QStringLiteral("打印队列不接受任务");
        const QString reasons = reasonsOf(q).all();
        if (!reasons.isEmpty() && reasons != why)
            why += QStringLiteral("，") + reasons;
        failed(queue, q.stopped ? "is stopped:" : "takes no jobs:", qPrintable(shown(q.reasons + u' ' + q.message)));
        return {false, QStringLiteral("打印机不能使用：") + shown(queue) + QStringLiteral("（") + why + QStringLiteral("）")};
    }
    QString error;
    const int job = s->submit(queue, jobName, data, format, options, &error);
    if (job <= 0)
        return {failed(queue, "did not take the job:", qPrintable(shown(error))), {}};
    if (notPrinted) {
        int followMs, everyMs;
        {
            std::lock_guard l(watch().mutex);
            followMs = qstrcmp(format, CUPS_FORMAT_RAW) == 0 ? watch().followMs : watch().pdfFollowMs;
            everyMs = watch().everyMs;
        }
        std::thread(follow, s, queue, job, std::move(notPrinted), followMs, everyMs).detach();
    }
    return {true, {}};
}
} // namespace

PrintOutcome print(const QString &printer, const QByteArray &data, const QString &jobName, NotPrinted notPrinted)
{
    const QString name = printer.trimmed();
    if (name.isEmpty())
        return {failed(printer, "is not set", ""), {}};
    if (name.contains(QChar(0)) || name.size() > 4096)
        return {failed(name, "is no printer name", ""), {}};
    if (isPath(name))
        return {printToPath(name, data), {}};
    return printToQueue(name, data, jobName, CUPS_FORMAT_RAW, {}, std::move(notPrinted));
}

PrintOutcome printPdf(const QString &queue, const QByteArray &pdf, const QString &jobName, NotPrinted notPrinted,
                      const JobOptions &options)
{
    const QString name = queue.trimmed();
    if (name.isEmpty() || isPath(name) || name.contains(QChar(0)) || name.size() > 4096)
        return {failed(queue, "is no print queue", ""), {}};
    return printToQueue(name, pdf, jobName, CUPS_FORMAT_PDF, options, std::move(notPrinted));
}

void setScheduler(std::shared_ptr<Scheduler> s)
{
    std::lock_guard l(watch().mutex);
    watch().scheduler = std::move(s);
}

void setPortStall(int ms, std::function<void()> held)
{
    std::lock_guard l(portMutex());
    portWatchSet().ms = ms;
    portWatchSet().held = std::move(held);
}

void setOutputQueue(std::function<int(int fd)> queued)
{
    std::lock_guard l(portMutex());
    portWatchSet().queued = std::move(queued);
}

void setJobWatch(int followMs, int everyMs, int pdfFollowMs)
{
    std::lock_guard l(watch().mutex);
    watch().followMs = followMs;
    watch().everyMs = everyMs;
    watch().pdfFollowMs = pdfFollowMs;
}

void setFollowOver(std::function<void()> hook)
{
    std::lock_guard l(watch().mutex);
    watch().over = std::move(hook);
}

} // namespace kv::raw
