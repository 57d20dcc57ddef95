/*
 * Serves a loopback relay for tests on a thread of its own. start() binds and listens. run() opens
 * a database connection on that thread and accepts one client at a time. serve() reads the hello,
 * then reads one message after another and runs each statement or query through that connection.
 * answerQuery turns query results into an XML recordset, which is packed with PackStream and sent
 * with a length prefix. Each handled message is appended under m_mutex, where the test thread
 * reads it through messages(), codes() and logins(). Conn's reads poll in 50 ms steps, so stop()'s
 * interruption request ends a blocked read by throwing Closed.
 */
#include "FakeRelayServer.h"
#include "remote/PackStream.h"
#include "util/Gbk.h"
#include <QDateTime>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QXmlStreamWriter>
#include <QtEndian>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kv::test {

namespace {

// Thrown by Conn when the peer closes, a socket call fails, the thread is asked to stop or a block
// length is out of range; serve() catches it to end the connection.
struct Closed {};

// Reads and writes one accepted socket but never closes fd; run() closes it after serve() returns.
class Conn {
public:
    explicit Conn(int fd, QThread *t) : fd(fd), thread(t) {}
    // Returns exactly n bytes or throws. A poll that times out after 50 ms just loops, so a quiet
    // peer keeps the call waiting until data comes or the thread is interrupted. recv returning 0
    // or an error throws Closed. With n of 0 the loop is skipped and an empty array is returned.
    QByteArray read(qint64 n)
    {
        QByteArray out(qsizetype(n), Qt::Uninitialized);
        qsizetype done = 0;
        while (done < n) {
            pollfd p{fd, POLLIN, 0};
            const int rc = ::poll(&p, 1, 50);
            if (thread->isInterruptionRequested())
                throw Closed{};
            if (rc <= 0)
                continue;
            const ssize_t k = ::recv(fd, out.data() + done, size_t(n - done), 0);
            if (k <= 0)
                throw Closed{};
            done += k;
        }
        return out;
    }
    qint32 readInt() { return qFromBigEndian<qint32>(read(4).constData()); }
    // Reads a four-byte length and then that many bytes. A negative length or one above 64 MiB
    // sets *bad and throws before any buffer is allocated.
    QByteArray readBlock(bool *bad)
    {
        const qint32 n = readInt();
        if (n < 0 || n > 64 * 1024 * 1024) {
            *bad = true;
            throw Closed{};
        }
        return read(n);
    }
    void put(QByteArray &m, qint32 v)
    {
        char b[4];
        qToBigEndian<qint32>(v, b);
        m.append(b, 4);
    }
    // Loops because ::send may write only part of the buffer. MSG_NOSIGNAL turns a closed peer
    // into an error return instead of a SIGPIPE, and that return throws Closed.
    void send(const QByteArray &m)
    {
        qsizetype done = 0;
        while (done < m.size()) {
            const ssize_t k = ::send(fd, m.constData() + done, size_t(m.size() - done), MSG_NOSIGNAL);
            if (k <= 0)
                throw Closed{};
            done += k;
        }
    }
    int fd;
    QThread *thread;
};

// Maps the field's type id to the dt:type written in the schema, falling back to "string" for any
// id not listed. For a numeric column named in currencyColumns it returns "number|currency";
// answerQuery splits this into dt:type "number" and rs:dbtype "currency".
QString typeOf(const QSqlField &f, bool currency)
{
    switch (f.typeID()) {
    case 16: return "boolean";
    case 20: return "i8";
    case 21: return "i2";
    case 23: return "int";
    case 700: return "r4";
    case 701: return "float";
    case 1700: return currency ? "number|currency" : "number";
    case 17: return "bin.hex";
    case 1082: return "date";
    case 1114:
    case 1184: return "dateTime";
    case 2950: return "uuid";
    default: return "string";
    }
}

QString textOf(const QSqlField &f, const QVariant &v)
{
    switch (f.typeID()) {
    case 16: return v.toBool() ? "True" : "False";
    case 17: return QString::fromLatin1(v.toByteArray().toHex());
    case 1082: return v.toDate().toString(Qt::ISODate);
    case 1114:
    case 1184: return v.toDateTime().toString("yyyy-MM-ddTHH:mm:ss");
    default: return v.toString();
    }
}

} // namespace

// Only stores the settings; the connection is made and opened in run(), on the thread that uses
// it, as QSqlDatabase requires.
FakeRelayServer::FakeRelayServer(data::ConnectionSettings database) : m_database(std::move(database)) {}

FakeRelayServer::~FakeRelayServer()
{
    stop();
}

bool FakeRelayServer::start(quint16 port)
{
    stop();
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(m_listen, 8) != 0) {
        ::close(m_listen);
        m_listen = -1;
        return false;
    }
    socklen_t len = sizeof a;
    ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len);
    m_port = ntohs(a.sin_port);
    QThread::start();
    return true;
}

// The interruption request is seen by the 50 ms polls in run() and Conn::read, so wait() returns
// after about one poll period plus any statement in progress. The listening socket is closed only
// once the thread no longer polls it.
void FakeRelayServer::stop()
{
    if (isRunning()) {
        requestInterruption();
        wait();
    }
    if (m_listen >= 0)
        ::close(m_listen);
    m_listen = -1;
}

QList<FakeRelayServer::Message> FakeRelayServer::messages() const
{
    QMutexLocker l(&m_mutex);
    return m_messages;
}

// Code 4 is left out so a test can count real work, such as 9800, 1, 1, 1, 9801 for a save of
// three statements.
QStringList FakeRelayServer::codes() const
{
    QStringList out;
    for (const Message &m : messages())
        if (m.code != 4)
            out << QString::number(m.code);
    return out;
}

QStringList FakeRelayServer::logins() const
{
    QMutexLocker l(&m_mutex);
    return m_logins;
}

void FakeRelayServer::clear()
{
    QMutexLocker l(&m_mutex);
    m_messages.clear();
    m_logins.clear();
}

// The connection name includes this object's address, so two servers in one process never share a
// named connection; the inner block ends db's use before removeDatabase. Clients are served one
// after another, and a second one waits in the listen backlog until the first is done.
void FakeRelayServer::run()
{
    const QString name = QStringLiteral("relay_%1").arg(quintptr(this));
    {
        QSqlDatabase db = data::makeConnection(name, m_database);
        db.open();
        while (!isInterruptionRequested()) {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            ++m_connections;
            serve(fd);
            ::close(fd);
            // A dropped connection leaves no transaction behind.
            if (db.isOpen())
                QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// On failure sets *ok false and returns the database's error text as UTF-8, which serve()
// re-encodes. On success it writes a schema with one AttributeType per column, named c0, c1 and so
// on, with the real name in rs:name, then one z:row per result row. HighPrecision keeps numerics
// as text, so 12.3456 is not rounded through a double.
QByteArray FakeRelayServer::answerQuery(QSqlDatabase &db, const QString &sql, bool *ok)
{
    QSqlQuery q(db);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q.exec(sql)) {
        *ok = false;
        return q.lastError().databaseText().toUtf8();
    }
    *ok = true;
    QByteArray xml;
    QXmlStreamWriter w(&xml);
    w.writeStartElement("xml");
    w.writeAttribute("xmlns:s", "uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882");
    w.writeAttribute("xmlns:dt", "uuid:C2F41010-65B3-11d1-A29F-00AA00C14882");
    w.writeAttribute("xmlns:rs", "urn:schemas-microsoft-com:rowset");
    w.writeAttribute("xmlns:z", "#RowsetSchema");
    w.writeStartElement("s:Schema");
    w.writeAttribute("id", "RowsetSchema");
    w.writeStartElement("s:ElementType");
    w.writeAttribute("name", "row");
    w.writeAttribute("content", "eltOnly");
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i) {
        const QSqlField f = rec.field(i);
        w.writeStartElement("s:AttributeType");
        w.writeAttribute("name", QStringLiteral("c%1").arg(i));
        w.writeAttribute("rs:number", QString::number(i + 1));
        w.writeAttribute("rs:name", f.name());
        if (f.name() == u"id") {
            w.writeAttribute("rs:keycolumn", "true");
            w.writeAttribute("rs:autoincrement", "true");
        } else {
            w.writeAttribute("rs:writeunknown", "true");
            w.writeAttribute("rs:maybenull", "true");
        }
        w.writeStartElement("s:datatype");
        const QStringList type = typeOf(f, currencyColumns.contains(f.name())).split(u'|');
        w.writeAttribute("dt:type", type[0]);
        if (type.size() > 1)
            w.writeAttribute("rs:dbtype", type[1]);
        w.writeEndElement();
        w.writeEndElement();
    }
    w.writeEmptyElement("s:extends");
    w.writeAttribute("type", "rs:rowbase");
    w.writeEndElement();
    w.writeEndElement();
    w.writeStartElement("rs:data");
    while (q.next()) {
        w.writeEmptyElement("z:row");
        // A null leaves its attribute out, so the reader sees the absence as null.
        for (int i = 0; i < rec.count(); ++i)
            if (!q.isNull(i))
                w.writeAttribute(QStringLiteral("c%1").arg(i), textOf(rec.field(i), q.value(i)));
    }
    w.writeEndElement();
    w.writeEndElement();
    return xml;
}

// The hello must be the two ints 1 and 8290; anything else is counted as a protocol error and the
// connection ends unanswered. helloAnswer is then sent, and any value other than 1001 ends the
// connection right after it without counting an error. A reply, if any, is sent only after its
// message is recorded.
void FakeRelayServer::serve(int fd)
{
    Conn c(fd, this);
    QSqlDatabase db = QSqlDatabase::database(QStringLiteral("relay_%1").arg(quintptr(this)), false);
    bool bad = false;
    bool mid = false; // a message begun and not yet read whole
    try {
        const qint32 hello = c.readInt(), code = c.readInt();
        if (hello != 1 || code != 8290) {
            ++m_protocolErrors;
            return;
        }
        QByteArray m;
        c.put(m, helloAnswer);
        c.send(m);
        if (helloAnswer != 1001)
            return;
        int count = 0;
        while (!isInterruptionRequested()) {
            Message msg;
            // mid is false while a code is awaited, so a close between messages is an ordinary
            // end. It becomes true once a code is read, so a close inside a message counts as an
            // error.
            mid = false;
            msg.code = c.readInt();
            mid = true;
            QByteArray reply;
            switch (msg.code) {
            // A login has no reply. It is recorded in m_logins before the check, so a refused
            // login still shows in logins(). A refused login is never added to messages(), and the
            // connection closes without an answer.
            case 666:
                msg.text = gbk::decode(c.readBlock(&bad));
                {
                    QMutexLocker l(&m_mutex);
                    m_logins << msg.text;
                    if (!m_requiredLogin.isEmpty() && msg.text != m_requiredLogin)
                        return;
                }
                break;
            case 1: {
                msg.text = gbk::decode(c.readBlock(&bad));
                QSqlQuery q(db);
                if (q.exec(msg.text)) {
                    c.put(reply, q.numRowsAffected());
                } else {
                    c.put(reply, -1);
                    const QByteArray e = gbk::encode(q.lastError().databaseText());
                    c.put(reply, qint32(e.size()));
                    reply += e;
                }
                break;
            }
            case 2: {
                msg.text = gbk::decode(c.readBlock(&bad));
                bool ok = false;
                QByteArray file = answerQuery(db, msg.text, &ok);
                if (!ok) {
                    c.put(reply, -1);
                    const QByteArray e = gbk::encode(QString::fromUtf8(file));
                    c.put(reply, qint32(e.size()));
                    reply += e;
                    break;
                }
                if (binary)
                    file = QByteArray("\x00\x01\x02\x03" "ADTG binary rowset", 22);
                remote::PackStream(file);
                c.put(reply, 9999);
                // With oversize, the length 0x7fffffff is sent with no body after it, and the
                // connection ends once that reply is out.
                if (oversize) {
                    c.put(reply, 0x7fffffff);
                } else {
                    c.put(reply, qint32(file.size()));
                    reply += file;
                }
                break;
            }
            // Two blocks arrive: the statement text and a packed blob. The blob is unpacked in
            // place and bound as :Pbob, with an empty blob bound as a typed null. No reply is sent
            // and the statement's result is not checked.
            case 6: {
                msg.text = gbk::decode(c.readBlock(&bad));
                msg.blob = c.readBlock(&bad);
                remote::UnpackStream(msg.blob);
                QSqlQuery q(db);
                q.prepare(msg.text);
                q.bindValue(QStringLiteral(":Pbob"), msg.blob.isEmpty() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(msg.blob));
                q.exec();
                break;
            }
            case 4:
                break;
            // These transaction codes, like code 4, get no reply, so a client cannot wait for a
            // commit's answer.
            case 9800:
                QSqlQuery(db).exec(QStringLiteral("BEGIN"));
                break;
            case 9801:
                QSqlQuery(db).exec(QStringLiteral("COMMIT"));
                break;
            case 9802:
                QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
                break;
            default:
                ++m_protocolErrors;
                return;
            }
            {
                QMutexLocker l(&m_mutex);
                m_messages << msg;
            }
            mid = false;
            if (!reply.isEmpty())
                c.send(reply);
            if (oversize && msg.code == 2)
                return;
            // count rises once per handled message, so with dropEvery 5 the connection closes
            // after the fifth, tenth and later messages, each after its reply was sent.
            if (dropEvery > 0 && ++count % dropEvery == 0)
                return;
        }
    } catch (const Closed &) {
        // A close counts as an error only when a message was half read and the server was not
        // being stopped.
        if (mid && !isInterruptionRequested())
            ++m_protocolErrors;
    } catch (const std::exception &) {
        ++m_protocolErrors;
    }
    if (bad)
        ++m_protocolErrors;
}

} // namespace kv::test
