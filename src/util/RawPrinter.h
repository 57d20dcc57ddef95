#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

// Raw bytes (ESC/POS) to the receipt printer, unchanged by any driver. The printer name
// is either a CUPS queue, which must be a raw queue, or a path (a device such as
// /dev/usb/lp0, or a plain file, which tests use as the sink); a path is appended to. A path
// that is a terminal (a serial port) is put in raw mode first, its speed and flow control
// left as they are.
namespace kv::raw {

// What became of a job: handed over, or refused with a sentence of ours ("打印机不能使用：…"
// for a queue that is stopped or takes no jobs, empty for the other failures).
struct PrintOutcome {
    bool ok = false;
    QString refusal;
    operator bool() const { return ok; }
};
// Told, on a thread of its own, when a queued job has not printed within a few seconds
// (held, stopped, waiting behind a printer reason such as media-empty, or still not done):
// the sentence "小票没有打印出来：…" with the reason. The job has been cancelled by then,
// so printing again never gives a second copy; a job the scheduler would not cancel is
// told as still queued.
using NotPrinted = std::function<void(const QString &text)>;

// True when the whole job was handed over; false for an empty name, a queue or device
// that cannot be opened or takes no jobs, or a failed write. A queue's job is followed
// afterwards without holding the caller up; notPrinted hears when it did not print.
PrintOutcome print(const QString &printer, const QByteArray &data, const QString &jobName,
                   NotPrinted notPrinted = {});
// Options of a job as the scheduler takes them ("PageSize", "Custom.76x120mm").
using JobOptions = QList<std::pair<QByteArray, QByteArray>>;
// A PDF document (a template receipt or a statement) to a queue, whose filters turn it into
// what the printer reads: the same check before the job and the same follow after it as a
// raw receipt, the follow allowing for the filters' time. Paths are refused.
PrintOutcome printPdf(const QString &queue, const QByteArray &pdf, const QString &jobName,
                      NotPrinted notPrinted = {}, const JobOptions &options = {});

// The print scheduler's side of a queue, as the job needs it (libcups; tests put a
// stand-in here).
class Scheduler {
public:
    virtual ~Scheduler() = default;
    struct Queue {
        bool known = false;
        bool stopped = false;   // printer-state 5 (a paused queue too)
        bool accepting = true;  // printer-is-accepting-jobs
        QString reasons;        // printer-state-reasons, "none" when all is well
        QString message;        // printer-state-message
    };
    struct Job {
        enum State { Pending, Held, Processing, Stopped, Canceled, Aborted, Completed, Unknown } state = Unknown;
    };
    virtual Queue queue(const QString &name) = 0;
    // The job id, or 0 with the scheduler's text. format is the document's MIME type.
    virtual int submit(const QString &name, const QString &title, const QByteArray &data, const char *format,
                       const JobOptions &options, QString *error) = 0;
    virtual Job job(const QString &name, int id) = 0;
    // True when the scheduler took the cancel.
    virtual bool cancel(const QString &name, int id) = 0;
};
void setScheduler(std::shared_ptr<Scheduler> s); // null: libcups again
// How long a job is followed (a raw one; a PDF job is given pdfFollowMs for the
// scheduler's filters), and how often its state is read.
void setJobWatch(int followMs, int everyMs, int pdfFollowMs = 30000);
// Called on the follower's thread when a job's time is up, before the printer's reasons
// are read (tests hold the follower there until the printer has said its reasons).
void setFollowOver(std::function<void()> hook);
// Longest a device (a serial line held by XOFF) may take nothing before its job fails,
// 10 s; held hears each time it holds the job back (tests).
void setPortStall(int ms, std::function<void()> held = {});
// What a serial line still holds to send (TIOCOUTQ); tests stand in for a port whose
// buffer an XOFF keeps full. Null: the line's own count.
void setOutputQueue(std::function<int(int fd)> queued);
// True when the name is taken as a path rather than a queue.
bool isPath(const QString &printer);

} // namespace kv::raw
