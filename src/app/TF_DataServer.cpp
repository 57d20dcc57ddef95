/*
 * Drives the wait for the private database server. It may first run the server's installer, then
 * on a timer checks whether the server lives, starts it once, and sends an asynchronous connection
 * probe on each tick. Timer1Timer is the heartbeat, probed() takes the probe answers, installed()
 * takes the installer's end, and giveUp() picks the failure text before closing with Failed.
 * result() != 0 marks a dialog already closed, so late ticks and answers are dropped.
 */
#include "app/TF_DataServer.h"
#include "data/ConnectionString.h"
#include "data/DbError.h"
#include "data/PrivateServer.h"
#include "data/TDM.h"
#include "ui_TF_DataServer.h"
#include <QProcess>
#include <QPushButton>

namespace kv::app {

TF_DataServer::TF_DataServer(QString server, QString password, QString program, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TF_DataServer>()), m_server(std::move(server)),
      m_password(std::move(password)), m_program(std::move(program)), m_probe(new data::ConnectProbe(this))
{
    ui->setupUi(this);
    connect(ui->Button1, &QPushButton::clicked, this, &QDialog::reject);
    m_timer.setObjectName(QStringLiteral("Timer1"));
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &TF_DataServer::Timer1Timer);
    connect(m_probe, &data::ConnectProbe::finished, this, &TF_DataServer::probed);
}

TF_DataServer::~TF_DataServer()
{
    // An install is never cut off halfway: leaving the dialog lets it finish.
    if (m_installer && m_installer->state() != QProcess::NotRunning) {
        // Disconnected first so installed() does not run while the dialog is being destroyed. The
        // wait then blocks the closing for up to m_limit ms.
        m_installer->disconnect(this);
        m_installer->waitForFinished(m_limit);
    }
}

void TF_DataServer::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Each showing restarts the bound.
    m_waiting.start();
    // No second install is started while an installer process exists.
    if (m_installFirst && !m_installer) {
        startInstall();
        return;
    }
    // The first tick at once: nothing is gained by waiting before starting the server.
    QTimer::singleShot(0, this, &TF_DataServer::Timer1Timer);
}

void TF_DataServer::startInstall()
{
    ui->Label1->setText(QStringLiteral("正在安装数据服务，请稍等...."));
    m_installer = new QProcess(this);
    m_installer->setProgram(data::PrivateServer::programPath());
    m_installer->setArguments({QStringLiteral("--install")});
    m_installer->setProcessChannelMode(QProcess::MergedChannels);
    // Standard input comes from the null device so the installer cannot block on input; its output
    // is merged so it can be read as one text.
    m_installer->setStandardInputFile(QProcess::nullDevice());
    connect(m_installer, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        // A crash counts as -1, the same code as a failed start.
        installed(status == QProcess::NormalExit ? code : -1);
    });
    connect(m_installer, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            installed(-1);
    });
    m_installer->start();
    // While installing, ticks only move the progress bar and check the bound, at most every
    // FastTickMs.
    m_timer.start(std::min(m_tick, FastTickMs));
}

void TF_DataServer::installed(int exitCode)
{
    // Returns when the dialog has already closed or the installer was dropped on a timeout.
    if (!m_installer || result() != 0)
        return;
    QString output = QString::fromLocal8Bit(m_installer->readAll()).trimmed();
    // When a failed start left no output, the program path and Qt's error text stand as the
    // detail.
    if (output.isEmpty() && exitCode < 0)
        output = m_installer->program() + QStringLiteral(": ") + m_installer->errorString();
    m_installer->deleteLater();
    m_installer = nullptr;
    if (exitCode != 0) {
        m_timer.stop();
        m_failure = data::installFailureText(exitCode, output);
        m_detail = output;
        done(Failed);
        return;
    }
    try {
        QString port;
        // Reads the address the install wrote. A DbError here fails the wait with its message; the
        // port itself is not used.
        data::TDM::GetPort(m_server, m_password, port);
    } catch (const data::DbError &e) {
        m_timer.stop();
        m_failure = e.message();
        done(Failed);
        return;
    }
    m_program = data::PrivateServer::programPath();
    ui->Label1->setText(QStringLiteral("正在启动数据服务，请稍等...."));
    // The install's time does not count against the start's bound.
    m_waiting.restart();
    m_timer.stop();
    // The first start tick runs at once instead of after an interval.
    Timer1Timer();
}

void TF_DataServer::Timer1Timer()
{
    if (result() != 0 || !isVisible())
        return;
    m_timer.stop();
    const int v = ui->ProgressBar1->value();
    // Steps of 5 that wrap: 95 goes to 100, then 100 goes to 0.
    ui->ProgressBar1->setValue(v >= 100 ? 0 : std::min(100, v + 5));
    if (m_installer) {
        // The install answers through its process; the bound still holds.
        if (m_waiting.elapsed() > m_limit) {
            m_installer->disconnect(this); // its end is not an install that finished
            m_installer->kill();
            // Waits up to 5 s for the killed process so its remaining output can be read.
            m_installer->waitForFinished(5000);
            m_failure = QStringLiteral("安装数据服务超时。");
            m_detail = QString::fromLocal8Bit(m_installer->readAll()).trimmed();
            done(Failed);
            return;
        }
        m_timer.start(std::min(m_tick, FastTickMs));
        return;
    }
    if (!data::PrivateServer::alive()) {
        // The server is started at most once. If it is found down after a start, or there is no
        // program to start, the wait ends.
        if (m_program.isEmpty() || m_starts > 0) {
            // It has ended: its log says why.
            giveUp(QString());
            return;
        }
        m_watch.emplace();
        // A failed start() leaves m_starts at 0, so the next tick tries again.
        if (data::PrivateServer::start()) {
            ++m_starts;
            // Up to FastTicks fast ticks follow, e.g. 60 × 250 ms = 15 s.
            m_fastLeft = FastTicks;
        }
    } else if (m_watch) {
        const QString failed = m_watch->failure();
        if (!failed.isEmpty()) {
            giveUp(QString());
            return;
        }
    }
    if (m_waiting.elapsed() > m_limit) {
        giveUp(QString());
        return;
    }
    data::ConnectionSettings s;
    s.server = m_server;
    s.password = m_password;
    s.database = QString::fromLatin1(data::MaintenanceDatabase);
    m_probe->start(s); // answers in probed(); the window stays live meanwhile
    int next = m_tick;
    if (m_fastLeft > 0) {
        --m_fastLeft;
        // Never slower than m_tick.
        next = std::min(m_tick, FastTickMs);
    }
    m_timer.start(next);
}

void TF_DataServer::probed(const data::ProbeResult &r)
{
    if (result() != 0 || !isVisible())
        return;
    // A probe that failed without a refusal does nothing here; the next tick probes again.
    if (r.ok) {
        m_timer.stop();
        accept();
    } else if (r.refused) {
        // An older installation's plain password may also read as enciphered: the
        // stored text as it stands is tried once (the start-up then stores it enciphered).
        const QString plain = data::TDM::PlainPasswordReading(m_password);
        // The plain reading is tried at once rather than on the next tick.
        if (!plain.isNull()) {
            m_password = plain;
            data::ConnectionSettings s;
            s.server = m_server;
            s.password = m_password;
            s.database = QString::fromLatin1(data::MaintenanceDatabase);
            m_probe->start(s);
            return;
        }
        giveUp(QStringLiteral("数据库拒绝了登录。"), r.error);
    }
}

QString TF_DataServer::startFailure(const QString &logged)
{
    return logged.contains(QLatin1String("Address already in use")) ? QStringLiteral("数据服务的端口已被其他程序占用。")
                                                                    : QStringLiteral("数据服务没有启动。");
}

// When no reason is given, a start-failure sentence is chosen only if a program was run, a log
// line exists, and the server ended or was being watched. For example, a log line with "Address
// already in use" gives the port-taken sentence. Otherwise the generic no-answer sentence is used,
// with any log line as the detail.
void TF_DataServer::giveUp(const QString &reason, const QString &detail)
{
    m_timer.stop();
    QString why = reason;
    QString logged = m_watch ? m_watch->failure() : QString();
    const bool ended = !data::PrivateServer::alive();
    // The last log line is read only when the watch reported nothing and the server is down.
    if (logged.isEmpty() && ended)
        logged = data::PrivateServer::lastLogLine();
    // The sentence is ours; what the server logged (English) goes behind it.
    m_detail = detail;
    if (why.isEmpty() && !m_program.isEmpty() && !logged.isEmpty() && (ended || m_watch)) {
        why = startFailure(logged);
        m_detail = logged;
    } else if (why.isEmpty()) {
        why = QStringLiteral("数据服务没有响应。");
        m_detail = logged;
    }
    m_failure = why;
    done(Failed);
}

} // namespace kv::app
