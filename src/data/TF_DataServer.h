#pragma once
#include <QDialog>
#include <QTimer>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kv::data {

// "正在启动数据服务....": starts the private server when it is not running and closes
// on the first good connection.
class TF_DataServer : public QDialog {
    Q_OBJECT
public:
    static constexpr int TickMs = 3500;
    // After starting the server, poll faster until it answers.
    static constexpr int FastTickMs = 250;
    static constexpr int FastTicks = 60;

    TF_DataServer(QString server, QString password, QString program, QWidget *parent = nullptr);
    ~TF_DataServer() override;
    void setTickInterval(int ms) { m_tick = ms; }
    int starts() const { return m_starts; }

public slots:
    void Timer1Timer();

protected:
    void showEvent(QShowEvent *e) override;

private:
    QString m_server, m_password, m_program;
    QTimer m_timer;
    QProgressBar *m_progress;
    int m_tick = TickMs;
    int m_fastLeft = 0;
    int m_starts = 0;
};

} // namespace kv::data
