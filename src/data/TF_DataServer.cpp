/*
 * A waiting dialog that starts the local database server program if it is not running and polls
 * until a test connection to the maintenance database opens. The single-shot timer starts when the
 * dialog is shown. Each tick advances the progress bar, may launch the server, tries the probe
 * connection, and then either accepts or rearms the timer. After a successful launch the next
 * FastTicks ticks use the shorter FastTickMs interval, and then the normal tick returns. All ticks
 * share the probe connection name, which the destructor removes.
 */
#include "data/TF_DataServer.h"
#include "data/ConnectionString.h"
#include "util/Process.h"
#include "data/TDM.h"
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlDatabase>
#include <QVBoxLayout>

namespace kv::data {

namespace {
const QString ProbeConnection = QStringLiteral("kv_dataserver_probe");
}

TF_DataServer::TF_DataServer(QString server, QString password, QString program, QWidget *parent)
    : QDialog(parent), m_server(std::move(server)), m_password(std::move(password)), m_program(std::move(program))
{
    setObjectName(QStringLiteral("F_DataServer"));
    setWindowTitle(QStringLiteral("正在启动数据服务...."));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("正在启动数据服务，请稍等...."), this);
    label->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(label);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    layout->addWidget(m_progress);
    auto *quit = new QPushButton(QStringLiteral("退出"), this);
    quit->setObjectName(QStringLiteral("Button1"));
    layout->addWidget(quit, 0, Qt::AlignRight);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    m_timer.setObjectName(QStringLiteral("Timer1"));
    // Single-shot and rearmed at the end of each tick, so a slow connection attempt never lets
    // ticks pile up.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &TF_DataServer::Timer1Timer);
}

TF_DataServer::~TF_DataServer()
{
    // Passing false keeps database() from opening the connection just to close it.
    QSqlDatabase::database(ProbeConnection, false).close();
    QSqlDatabase::removeDatabase(ProbeConnection);
}

void TF_DataServer::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    m_timer.start(m_tick);
}

void TF_DataServer::Timer1Timer()
{
    m_timer.stop();
    int v = m_progress->value();
    // Steps by 5 up to 100, and a full bar starts again at 0; for example 95 goes to 100, then 100
    // goes to 0.
    m_progress->setValue(v >= 100 ? 0 : std::min(100, v + 5));
    // An empty program name means the server is never started, only waited for.
    if (!m_program.isEmpty() && !FindProcess(m_program)) {
        // Detached and with no handles of ours: it outlives this process and must not
        // hold our output open.
        QProcess server;
        server.setProgram(m_program);
        server.setStandardInputFile(QProcess::nullDevice());
        server.setStandardOutputFile(QProcess::nullDevice());
        server.setStandardErrorFile(QProcess::nullDevice());
        if (server.startDetached()) {
            ++m_starts;
            m_fastLeft = FastTicks;
        }
    }
    {
        // Scoped so the local handle is gone before the next tick, or before the destructor
        // removes the connection.
        ConnectionSettings s;
        s.server = m_server;
        s.password = m_password;
        s.database = QString::fromLatin1(MaintenanceDatabase);
        QSqlDatabase db = makeConnection(ProbeConnection, s);
        const bool ok = db.open();
        db.close();
        if (ok) {
            accept();
            return;
        }
    }
    // The fast interval never makes a tick longer than m_tick.
    int next = m_tick;
    if (m_fastLeft > 0) {
        --m_fastLeft;
        next = std::min(m_tick, FastTickMs);
    }
    m_timer.start(next);
}

} // namespace kv::data
