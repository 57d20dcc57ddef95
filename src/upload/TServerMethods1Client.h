#pragma once
#include "upload/ServerMethods.h"
#include <QJsonArray>

namespace kv::upload {

// Where the upload server listens and the login its authentication asks for.
struct ServerAddress {
    QString host;
    QString port;
    QString user;
    QString password;
};

// The remote methods over the server's REST form: POST
// http://HOST:PORT/datasnap/rest/TServerMethods1/<Method> with {"_parameters":[…]},
// answered {"result":[out parameters…, result]} or {"error":"…"}; Basic authentication
// with the server login. Each call makes its own network manager and event loop in the
// calling thread, so one client serves the window and the upload thread alike.
class TServerMethods1Client : public ServerMethods {
public:
    explicit TServerMethods1Client(ServerAddress address, int timeoutMs = 30000);

    const ServerAddress &address() const { return m_address; }
    int timeout() const { return m_timeoutMs; }

    QString EchoString(const QString &Value) override;
    QString ReverseString(const QString &Value) override;
    int GetSearchData(const QString &SqlStr, QString &V1) override;
    int ExecSQLStr(const QString &SqlStr, QString &ResultStr) override;
    int Update_User(const QString &U_Name, const QString &U_mm, QString &ResultStr) override;
    int Update_member(const QString &v1, const QString &rq, QString &ResultStr) override;
    int Update_Account_FKJL(const QString &v1, const QString &rq, QString &ResultStr) override;
    int Update_Consumption(const QString &v1, const QString &rq, QString &ResultStr) override;
    int Update_Account(const QString &v1, const QString &rq, QString &ResultStr) override;
    int Clear_Data(QString &ResultStr) override;
    int End_rq(QString &ResultStr) override;
    int Get_use(QString &U_Name, QString &U_mm, QString &ResultStr) override;
    int Get_End_rq(QString &rq, QString &ResultStr) override;

    // One call: the answer's result array, holding at least `answers` values.
    QJsonArray call(const QString &method, const QJsonArray &parameters, int answers);

private:
    int upload(const char *method, const QString &v1, const QString &rq, QString &ResultStr);
    ServerAddress m_address;
    int m_timeoutMs;
};

} // namespace kv::upload
