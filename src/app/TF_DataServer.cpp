#include "app/TF_DataServer.h"
#include "data/ConnectionString.h"
#include "data/PrivateServer.h"
#include "data/TDM.h"
#include "ui_TF_DataServer.h"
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

TF_DataServer::~TF_DataServer() = default;

void TF_DataServer::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    m_waiting.start();
    // The first tick at once: nothing is gained by waiting before starting the server.
    QTimer::singleShot(0, this, &TF_DataServer::Timer1Timer);
}

void TF_DataServer::Timer1Timer()
{
    if (result() != 0 || !isVisible())
        return;
    m_timer.stop();
    const int v = ui->ProgressBar1->value();
    ui->ProgressBar1->setValue(v >= 100 ? 0 : std::min(100, v + 5));
    if (!m_program.isEmpty() && !data::PrivateServer::running()) {
        if (m_starts >= MaxStarts) {
            // It ends as soon as it starts: its log says why.
            giveUp(QString());
            return;
        }
        if (data::PrivateServer::start()) {
            ++m_starts;
            m_fastLeft = FastTicks;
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
        next = std::min(m_tick, FastTickMs);
    }
    m_timer.start(next);
}

void TF_DataServer::probed(const data::ProbeResult &r)
{
    if (result() != 0 || !isVisible())
        return;
    if (r.ok) {
        m_timer.stop();
        accept();
    } else if (r.refused) {
        // An older installation's plain password may also read as enciphered: the
        // stored text as it stands is tried once (the start-up then stores it enciphered).
        const QString plain = data::TDM::PlainPasswordReading(m_password);
        if (!plain.isNull()) {
            m_password = plain;
            data::ConnectionSettings s;
            s.server = m_server;
            s.password = m_password;
            s.database = QString::fromLatin1(data::MaintenanceDatabase);
            m_probe->start(s);
            return;
        }
        giveUp(QStringLiteral("数据库拒绝了登录：") + r.error);
    }
}

void TF_DataServer::giveUp(const QString &reason)
{
    m_timer.stop();
    QString why = reason;
    const QString logged = data::PrivateServer::lastLogLine();
    if (!m_program.isEmpty() && !data::PrivateServer::running() && !logged.isEmpty())
        why = (logged.contains(QLatin1String("Address already in use")) ? QStringLiteral("数据服务的端口已被其他程序占用：")
                                                                         : QStringLiteral("数据服务没有启动："))
              + logged;
    else if (why.isEmpty())
        why = QStringLiteral("数据服务没有响应。") + (logged.isEmpty() ? QString() : u'\n' + logged);
    m_failure = why;
    done(Failed);
}

} // namespace kv::app
