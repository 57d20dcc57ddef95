#pragma once
#include "ConnectionString.h"
#include "TMyADOQuery.h"
#include "TRmoHelper.h"
#include <QObject>
#include <memory>

namespace kv::data {

inline constexpr char ServerProgram[] = "VeskSQLServer";

// The data module: the shared connection to the shop database, the query and transaction
// helper every window uses, and the bootstrap that gets a server running and the
// database in place.
class TDM : public QObject {
    Q_OBJECT
public:
    explicit TDM(QObject *parent = nullptr);
    ~TDM() override;

    // Connects, starting the private server, creating and restoring the database as
    // needed. Any failure shows "连接数据库或创建数据库错误：" and ends the process.
    void DataModuleCreate();

    // Server address, password and port of the private instance; true for the default
    // instance (no port file).
    static bool GetPort(QString &server, QString &password, QString &port);
    // Gets the private server answering and the shared connection open on the
    // maintenance database; false for the default instance or when it cannot.
    bool Run_MSDE(bool isDefault, const QString &password, const QString &server);

    QSqlDatabase ADOConnection1() const;
    // The connection text handed to Fernhop; it holds the password.
    QString ConnectionString() const { return m_current.toString(); }
    const ConnectionSettings &settings() const { return m_current; }
    // Opens the shared connection with these settings (used by the dialogs).
    void openShared(const ConnectionSettings &s);
    // Closes and reopens the shared connection as it is; false with the error text.
    bool Reconnect(QString *error);

    TMyADOQuery &ADOQuery() { return *m_query; }
    TRmoHelper &RmoHelper() { return *m_helper; }

    static QString templatePath();
    static QString portFilePath();
    static QString serverProgramPath();

signals:
    // After the shared connection was opened again (the session lock lapsed with it).
    void reconnected();

private:
    void createDatabase(const ConnectionSettings &master);
    ConnectionSettings m_current;
    std::unique_ptr<TMyADOQuery> m_query;
    std::unique_ptr<TRmoHelper> m_helper;
};

// The one data module of the process.
TDM *dm();
void setDm(TDM *module);

} // namespace kv::data
