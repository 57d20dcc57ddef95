#pragma once
#include "upload/DataPacket.h"
#include "upload/ServerMethods.h"
#include <QThread>
#include <memory>

class QSqlDatabase;

namespace kv::upload {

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
    // True when the server took the table (answered 0).
    bool uploadTable(QSqlDatabase &db, const Table &t);
};

} // namespace kv::upload
