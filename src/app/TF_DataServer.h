#pragma once
#include "data/PrivateServer.h"
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <memory>
#include <optional>

class QProcess;

namespace kv::data { class ConnectProbe; struct ProbeResult; }

namespace kv::app {

namespace Ui { class TF_DataServer; }

// "正在启动数据服务....": starts the private server when it is not running and closes
// on the first good connection. It waits while the server lives and has reported no
// failed start, up to one bound; it gives up at once when the server has ended, its log
// reports a failed start, or it refuses the login, with the reason in failure(). Asked
// to, it first installs the server (a program folder that holds none yet).
class TF_DataServer : public QDialog {
    Q_OBJECT
public:
    static constexpr int TickMs = 3500;
    // After starting the server, poll faster until it answers.
    static constexpr int FastTickMs = 250;
    static constexpr int FastTicks = 60;
    static constexpr int WaitLimitMs = data::PrivateServer::WaitLimitMs;
    // done() code when the wait gave up (QDialog::Accepted: connected; Rejected: "退出").
    static constexpr int Failed = 2;

    TF_DataServer(QString server, QString password, QString program, QWidget *parent = nullptr);
    ~TF_DataServer() override;
    void setTickInterval(int ms) { m_tick = ms; }
    void setWaitLimit(int ms) { m_limit = ms; }
    // Runs "VeskSQLServer --install" before the wait; the new instance's address and
    // password then come from the files it wrote.
    void installFirst() { m_installFirst = true; }
    int starts() const { return m_starts; }
    const QString &server() const { return m_server; }
    const QString &password() const { return m_password; }
    // Why the wait gave up, for the operator, and what the server itself said.
    const QString &failure() const { return m_failure; }
    const QString &failureDetail() const { return m_detail; }
    // Our sentence for a start the server's log line says failed.
    static QString startFailure(const QString &logged);

public slots:
    void Timer1Timer();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void startInstall();
    void installed(int exitCode);
    void probed(const data::ProbeResult &r);
    void giveUp(const QString &reason, const QString &detail = {});
    std::unique_ptr<Ui::TF_DataServer> ui;
    QString m_server, m_password, m_program;
    QTimer m_timer;
    QElapsedTimer m_waiting;
    data::ConnectProbe *m_probe;
    QProcess *m_installer = nullptr;
    std::optional<data::StartWatch> m_watch;
    int m_tick = TickMs;
    int m_limit = WaitLimitMs;
    int m_fastLeft = 0;
    int m_starts = 0;
    bool m_installFirst = false;
    QString m_failure, m_detail;
};

} // namespace kv::app
