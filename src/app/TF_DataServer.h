#pragma once
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <memory>

namespace kv::data { class ConnectProbe; struct ProbeResult; }

namespace kv::app {

namespace Ui { class TF_DataServer; }

// "正在启动数据服务....": starts the private server when it is not running and closes
// on the first good connection. It gives up after a bounded wait, or at once when the
// server refuses the login, with the reason in failure().
class TF_DataServer : public QDialog {
    Q_OBJECT
public:
    static constexpr int TickMs = 3500;
    // After starting the server, poll faster until it answers.
    static constexpr int FastTickMs = 250;
    static constexpr int FastTicks = 60;
    static constexpr int WaitLimitMs = 30000;
    // A server that ends again at once this many times will not come up.
    static constexpr int MaxStarts = 3;
    // done() code when the wait gave up (QDialog::Accepted: connected; Rejected: "退出").
    static constexpr int Failed = 2;

    TF_DataServer(QString server, QString password, QString program, QWidget *parent = nullptr);
    ~TF_DataServer() override;
    void setTickInterval(int ms) { m_tick = ms; }
    void setWaitLimit(int ms) { m_limit = ms; }
    int starts() const { return m_starts; }
    // Why the wait gave up, for the operator.
    const QString &failure() const { return m_failure; }

public slots:
    void Timer1Timer();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void probed(const data::ProbeResult &r);
    void giveUp(const QString &reason);
    std::unique_ptr<Ui::TF_DataServer> ui;
    QString m_server, m_password, m_program;
    QTimer m_timer;
    QElapsedTimer m_waiting;
    data::ConnectProbe *m_probe;
    int m_tick = TickMs;
    int m_limit = WaitLimitMs;
    int m_fastLeft = 0;
    int m_starts = 0;
    QString m_failure;
};

} // namespace kv::app
