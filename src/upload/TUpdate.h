#pragma once
#include "upload/DataPacket.h"
#include "upload/ServerMethods.h"
#include <QThread>
#include <memory>

class QSqlDatabase;

namespace kv::upload {

// The program's connection to the shop database, not opened. It waits longer than the
// desk's windows for the server to answer: one failed open at the start costs the day's
// timed uploads, and a shop PC just after boot is slow to answer while Kelvorin starts.
QSqlDatabase shopConnection(const QString &name, const QString &conStr);
inline constexpr int ShopConnectTimeoutS = 30;

// One upload of one day: new members, ledger rows, consumed items and payment records,
// one remote call each, then the closing call. Runs on its own thread with its own
// database connection; every log line and tray change goes to the GUI thread through
// the signals. Set the fields, then start(); it deletes itself when it ends.
class TUpdate : public QThread {
    Q_OBJECT
public:
    explicit TUpdate(QObject *parent = nullptr);
    ~TUpdate() override;

    std::shared_ptr<ServerMethods> Server;
    QString rq;       // the day, "yyyy-MM-dd"
    QString Con_Str;  // the shop database's connection string
    QString Server_IP, Server_Port; // for the log only
    std::shared_ptr<const PacketEncoder> encoder = std::make_shared<XmlPacketEncoder>();

signals:
    void log(const QString &text);
    void animate(bool on);
    // The run's outcome: complete when every table was taken (and the day closed).
    void outcome(bool complete);

protected:
    void run() override;

private:
    struct Table;
    struct Read;
    // The day's rows of every table, read in one view of the database.
    QList<Read> readAll(QSqlDatabase &db, const QList<Table> &tables);
    // True when the server took the table (answered 0).
    bool uploadTable(const Table &t, const Read &read);
};

} // namespace kv::upload
