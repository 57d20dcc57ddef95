#pragma once
#include <QObject>
#include <QString>
#include <memory>

class QProcess;

namespace kv::app {

// Starting Fernhop, bringing its window forward and closing it. It gets an empty command
// line; the connection string reaches it on its standard input, which is then closed.
class FernhopLink : public QObject {
    Q_OBJECT
public:
    explicit FernhopLink(QObject *parent = nullptr);
    ~FernhopLink() override;
    void setProgram(const QString &path) { m_program = path; }
    QString program() const;

    // False when it could not start (nothing is shown then).
    bool start(const QString &connectionString, bool hidden);
    // Asks a running Fernhop to show itself; false when none answers.
    bool showRunning();
    // The menu entry: the running one forward, else a new one shown.
    void showOrStart(const QString &connectionString);
    // Asks a running Fernhop to quit; the copy this link started is ended when it does not.
    void closeRunning();
    // The process id of the copy this link started while it runs, else 0.
    qint64 processId() const;

private:
    // Sends one request; the answer is the process id, 0 when nobody listens.
    qint64 request(const QByteArray &line);
    static constexpr int QuitWaitMs = 5000;
    QString m_program;
    QString m_startedFile; // the program file of the copy started, resolved
    std::unique_ptr<QProcess> m_process;
};

} // namespace kv::app
