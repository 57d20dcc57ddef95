#pragma once
#include <QString>
#include <QStringList>
#include <sys/types.h>

// Two network namespaces of one test, joined by a veth link with addresses of a test range
// (198.51.100.0/24) inside them only: "server" and "client", as two machines of a shop.
// The destructor ends every process still inside and removes both, also when the test
// failed half-way. Needs root.
namespace kv::test {

class NetPair {
public:
    NetPair();
    ~NetPair();
    NetPair(const NetPair &) = delete;
    NetPair &operator=(const NetPair &) = delete;

    // "" when both namespaces and their link are up, else what failed.
    const QString &error() const { return m_error; }
    const QString &serverNamespace() const { return m_server; }
    const QString &clientNamespace() const { return m_client; }
    static QString serverAddress() { return QStringLiteral("198.51.100.1"); }
    static QString clientAddress() { return QStringLiteral("198.51.100.2"); }
    static QString subnet() { return QStringLiteral("198.51.100.0/24"); }
    // The command line that runs program inside the namespace (for QProcess).
    static QStringList inside(const QString &ns, const QString &program, const QStringList &args = {});

private:
    QString m_server, m_client, m_error;
};

// While it lives, the calling thread's new sockets belong to the namespace (a connection
// made then stays in it); the destructor moves the thread back.
class InNamespace {
public:
    explicit InNamespace(const QString &ns);
    ~InNamespace();
    bool ok() const { return m_ok; }
    InNamespace(const InNamespace &) = delete;
    InNamespace &operator=(const InNamespace &) = delete;

private:
    int m_home = -1;
    bool m_ok = false;
};

} // namespace kv::test
