#pragma once
#include <QString>
#include <QThread>

namespace kv::admin {

// Mails one backup, packed as .zipx, on a thread of its own; it frees itself when it
// ends. The account travels only over an encrypted connection with a verified
// certificate: STARTTLS is required on a plain port, port 465 speaks TLS at once.
class TEmail : public QThread {
    Q_OBJECT
public:
    TEmail(const QString &host, int port, const QString &user, const QString &password, const QString &toAddress,
           const QString &fileName, QObject *parent = nullptr);

    // A certificate file to trust besides the system's (a shop's own mail server); set
    // before start().
    void setCaFile(const QString &path) { m_caFile = path; }
    // How long a connection attempt may take.
    void setConnectTimeoutSeconds(int s) { m_connectTimeout = s; }

    static QString subject() { return QStringLiteral("Ondrel软件管理软件数据备份"); }
    static QString body() { return QStringLiteral("数据备份文件在附件中，请及时下载！"); }

signals:
    // Once the server accepted the mail (ok) or why it did not (reason, for the screen).
    void reported(bool ok, const QString &reason);

protected:
    void run() override;

private:
    QString send(const QString &attachment) const; // "" when accepted

    const QString m_host;
    const int m_port;
    const QString m_user;
    const QString m_password;
    const QString m_toAddress;
    const QString m_fileName;
    QString m_caFile;
    int m_connectTimeout = 15;
};

} // namespace kv::admin
