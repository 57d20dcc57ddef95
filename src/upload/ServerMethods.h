#pragma once
#include <QString>
#include <stdexcept>

namespace kv::upload {

// A remote call that did not come back with an answer: no connection, a timeout, a
// refused login, or the server's own error text.
class RemoteError : public std::runtime_error {
public:
    explicit RemoteError(const QString &message, bool loginRefused = false)
        : std::runtime_error(message.toStdString()), m_message(message), m_loginRefused(loginRefused) {}
    const QString &message() const { return m_message; }
    // The server refused the login (HTTP 401 or 403).
    bool loginRefused() const { return m_loginRefused; }

private:
    QString m_message;
    bool m_loginRefused = false;
};

// The remote methods of the upload server's class TServerMethods1, parameters in the
// server's order. The integer answers are 0 on success; ResultStr carries the server's
// text. A data packet travels as its encoded text (see DataPacket.h). Every method throws
// RemoteError when the call itself fails.
class ServerMethods {
public:
    virtual ~ServerMethods() = default;

    virtual QString EchoString(const QString &Value) = 0;
    virtual QString ReverseString(const QString &Value) = 0;
    virtual int GetSearchData(const QString &SqlStr, QString &V1) = 0;
    virtual int ExecSQLStr(const QString &SqlStr, QString &ResultStr) = 0;
    virtual int Update_User(const QString &U_Name, const QString &U_mm, QString &ResultStr) = 0;
    virtual int Update_member(const QString &v1, const QString &rq, QString &ResultStr) = 0;
    virtual int Update_Account_FKJL(const QString &v1, const QString &rq, QString &ResultStr) = 0;
    virtual int Update_Consumption(const QString &v1, const QString &rq, QString &ResultStr) = 0;
    virtual int Update_Account(const QString &v1, const QString &rq, QString &ResultStr) = 0;
    virtual int Clear_Data(QString &ResultStr) = 0;
    virtual int End_rq(QString &ResultStr) = 0;
    virtual int Get_use(QString &U_Name, QString &U_mm, QString &ResultStr) = 0;
    virtual int Get_End_rq(QString &rq, QString &ResultStr) = 0;
};

} // namespace kv::upload
