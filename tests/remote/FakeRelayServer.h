#pragma once
#include "data/ConnectionString.h"
#include <QByteArray>
#include <QMutex>
#include <QSet>
#include <QStringList>
#include <QThread>
#include <atomic>

namespace kv::test {

// A relay server on 127.0.0.1 that runs the message table on a test database, on a
// thread of its own: statements and queries run there, queries are answered with packed
// XML recordsets. Faults can be switched on: a wrong hello, a connection dropped after
// every few messages, an oversize length, a binary recordset.
class FakeRelayServer : public QThread {
public:
    struct Message {
        int code = 0;
        QString text;
        QByteArray blob; // unpacked
    };

    explicit FakeRelayServer(data::ConnectionSettings database);
    ~FakeRelayServer() override;

    // Listens on the port (0: any free one) and serves until stop().
    bool start(quint16 port = 0);
    void stop();
    quint16 port() const { return m_port; }

    std::atomic<int> helloAnswer{1001};
    std::atomic<int> dropEvery{0};
    std::atomic<bool> oversize{false};
    std::atomic<bool> binary{false};
    // When set, a login that is not this text ("user||password") is refused: the
    // connection is closed without an answer.
    void requireLogin(const QString &login)
    {
        QMutexLocker l(&m_mutex);
        m_requiredLogin = login;
    }
    // Numeric columns sent as currency.
    QSet<QString> currencyColumns;

    QList<Message> messages() const;
    QStringList codes() const; // the message codes, keep-alives left out
    QStringList logins() const;
    int protocolErrors() const { return m_protocolErrors; }
    int connections() const { return m_connections; }
    void clear();

protected:
    void run() override;

private:
    void serve(int fd);
    QByteArray answerQuery(class QSqlDatabase &db, const QString &sql, bool *ok);

    data::ConnectionSettings m_database;
    int m_listen = -1;
    quint16 m_port = 0;
    mutable QMutex m_mutex;
    QList<Message> m_messages;
    QStringList m_logins;
    QString m_requiredLogin;
    std::atomic<int> m_protocolErrors{0}, m_connections{0};
};

} // namespace kv::test
