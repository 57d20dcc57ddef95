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
    // How long the whole mail may take, and how long the transfer may stall (below a few
    // bytes a second, a server that stopped answering) before it counts as failed.
    void setTransferLimits(int wholeSeconds, int stallSeconds)
    {
        m_wholeTimeout = wholeSeconds;
        m_stallTimeout = stallSeconds;
    }
    // The stored password as it stands, when an older installation may have written it
    // in plain text: tried once, only after the server refused the first password.
    void setPlainReading(const QString &password) { m_plainReading = password; }

    static QString subject() { return QStringLiteral("Ondrel软件管理软件数据备份"); }
    static QString body() { return QStringLiteral("数据备份文件在附件中，请及时下载！"); }

    // What the operator reads when the mail did not go, by cause (the library's own
    // text goes behind the details button).
    static QString loginRefusedText() { return QStringLiteral("邮件服务器拒绝了邮箱账号或密码，请检查邮箱设置。"); }
    static QString untrustedText()
    {
        return QStringLiteral("邮件服务器的证书不受信任，为保护邮箱密码，邮件没有发送。");
    }
    static QString noStartTlsText()
    {
        return QStringLiteral("邮件服务器不支持加密连接（STARTTLS），为保护邮箱密码，邮件没有发送。");
    }
    static QString unreachableText() { return QStringLiteral("无法连接邮件服务器，请检查服务器地址、端口和网络。"); }
    static QString timedOutText() { return QStringLiteral("邮件服务器长时间没有应答，邮件没有发送完成。"); }
    static QString otherFailureText() { return QStringLiteral("邮件服务器没有接收这封邮件。"); }
    // The server refused the mail after it had answered: by the command it refused, its
    // reply code and its enhanced status ("552 5.3.4 …"); empty for a reply that is no
    // refusal.
    static QString refusalText(const QByteArray &verb, const QByteArray &reply);
    static QString tooLargeText()
    {
        return QStringLiteral("邮件服务器拒绝了这封邮件：备份文件超过了服务器允许的邮件大小。");
    }
    static QString mailboxRefusedText()
    {
        return QStringLiteral("邮件服务器拒绝了接收邮箱地址，请检查接收邮箱地址。");
    }
    static QString senderRefusedText() { return QStringLiteral("邮件服务器拒绝了发件邮箱地址，请检查邮箱账号。"); }
    static QString policyRefusedText()
    {
        return QStringLiteral("邮件服务器按它的规则拒绝了这封邮件（例如不允许转发），请检查邮箱设置。");
    }
    static QString refusedText() { return QStringLiteral("邮件服务器拒绝了这封邮件"); }

signals:
    // Once the server accepted the mail (ok) or why it did not: reason is ours, for the
    // screen; detail the mail library's own text.
    void reported(bool ok, const QString &reason, const QString &detail);
    // The plain reading of the stored password got in: store it enciphered.
    void plainPasswordWorked(const QString &password);

protected:
    void run() override;

private:
    struct Outcome {
        int code = 0;   // the library's result, 0 when accepted
        QString reason; // ours, "" when accepted
        QString detail; // the library's text
    };
    Outcome send(const QString &attachment, const QString &password) const;

    const QString m_host;
    const int m_port;
    const QString m_user;
    const QString m_password;
    const QString m_toAddress;
    const QString m_fileName;
    QString m_caFile;
    QString m_plainReading;
    int m_connectTimeout = 15;
    int m_wholeTimeout = 600;
    int m_stallTimeout = 60;
};

} // namespace kv::admin
