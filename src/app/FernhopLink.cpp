#include "app/FernhopLink.h"
#include "util/AppPaths.h"
#include "util/Fernhop.h"
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

namespace kv::app {

FernhopLink::FernhopLink(QObject *parent) : QObject(parent) {}

FernhopLink::~FernhopLink()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        // Ending Kelvorin does not end the upload program by itself; closeRunning does.
        // Destroying a running QProcess would kill it, so it is left alone; one that has
        // ended is freed.
        m_process->setParent(nullptr);
        (void)m_process.release();
    }
}

QString FernhopLink::program() const
{
    return m_program.isEmpty() ? paths::programFile(QStringLiteral("Fernhop")) : m_program;
}

bool FernhopLink::start(const QString &connectionString, bool hidden)
{
    const QString exe = program();
    if (!QFile::exists(exe))
        return false;
    if (m_process && m_process->state() != QProcess::NotRunning)
        (void)m_process.release(); // an earlier copy keeps running on its own
    m_process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (hidden)
        env.insert(QString::fromLatin1(fernhop::HiddenEnv), QStringLiteral("1"));
    else
        env.remove(QString::fromLatin1(fernhop::HiddenEnv));
    m_process->setProcessEnvironment(env);
    m_process->setProcessChannelMode(QProcess::ForwardedChannels);
    m_process->start(exe, QStringList());
    if (!m_process->waitForStarted(5000))
        return false;
    m_startedFile = QFileInfo(exe).canonicalFilePath();
    m_process->write(connectionString.toUtf8());
    m_process->waitForBytesWritten(5000);
    m_process->closeWriteChannel();
    return true;
}

qint64 FernhopLink::request(const QByteArray &line)
{
    return fernhop::request(fernhop::socketName(), line);
}

bool FernhopLink::showRunning()
{
    return request("show") > 0;
}

void FernhopLink::showOrStart(const QString &connectionString)
{
    if (showRunning())
        return;
    // The copy started earlier may not listen yet, or may have no socket at all (its log
    // says why): a second copy beside it would upload the same days twice.
    if (processId() != 0)
        return;
    start(connectionString, false);
}

void FernhopLink::closeRunning()
{
    // Whoever answers is only asked; the one process ended by force is the own child,
    // and only while it still runs this program folder's Fernhop.
    request("quit");
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    if (m_process->waitForFinished(QuitWaitMs))
        return;
    const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(m_process->processId())).canonicalFilePath();
    if (exe.isEmpty() || exe != m_startedFile)
        return;
    m_process->terminate();
    if (!m_process->waitForFinished(QuitWaitMs)) {
        m_process->kill();
        m_process->waitForFinished(QuitWaitMs);
    }
}

qint64 FernhopLink::processId() const
{
    return m_process && m_process->state() != QProcess::NotRunning ? m_process->processId() : 0;
}

} // namespace kv::app
