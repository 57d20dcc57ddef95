/*
 * Checks that a TRmoClient turns each malformed or oversized relay answer into a RemoteError that
 * is also logged, within a bound on CPU time, and that a proper recordset still decodes.
 * ScriptedRelay accepts one client and answers the hello with 1001. It waits for the first eight
 * bytes of the next message, writes its canned answer exactly, then keeps the socket open until it
 * is destroyed. The client must therefore judge each answer by its content, not by the connection
 * closing. Cases are built from be(), packed(), queryAnswer() and recordset().
 */
#include "data/MemoryResult.h"
#include "CategoryLog.h"
#include "Patience.h"
#include "remote/PackStream.h"
#include "remote/PersistedRecordset.h"
#include "remote/RemoteError.h"
#include "remote/TRmoClient.h"
#include <QtEndian>
#include <arpa/inet.h>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace kv;
using namespace kv::remote;

namespace {

// Four bytes in network order, the form every code and length takes on the wire.
QByteArray be(qint32 v)
{
    char b[4];
    qToBigEndian<qint32>(v, b);
    return QByteArray(b, 4);
}

// A relay on 127.0.0.1 that welcomes the client and then answers its next message with
// the bytes it was given, exactly, keeping the connection open afterwards.
class ScriptedRelay {
public:
    // The address is value-initialised, so sin_port is 0 and the system picks a free port. On any
    // failure the constructor returns with port() 0 and no thread, which each test checks before
    // connecting.
    explicit ScriptedRelay(QByteArray answer) : m_answer(std::move(answer))
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(m_listen, 1) != 0
            || ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            return;
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    // Every loop in serve() checks m_stop within about 50 ms, so join() returns promptly.
    ~ScriptedRelay()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listen);
    }
    quint16 port() const { return m_port; }

private:
    // Waits until at least atLeast bytes have come and throws them away, since it only paces the
    // exchange; one recv may take more than atLeast. Returns false if the peer closes, recv fails
    // or the relay is being destroyed.
    bool readSome(int fd, qsizetype atLeast)
    {
        QByteArray got;
        while (got.size() < atLeast && !m_stop) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            char buf[4096];
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                return false;
            got.append(buf, int(n));
        }
        return !m_stop;
    }
    // Serves one client only: the hello's two ints are awaited, then the next message's first
    // eight bytes (its code and text length), and the answer goes out. The rest of that message is
    // never read.
    void serve()
    {
        pollfd p{m_listen, POLLIN, 0};
        while (!m_stop && ::poll(&p, 1, 50) <= 0) {
        }
        if (m_stop)
            return;
        const int fd = ::accept(m_listen, nullptr, nullptr);
        if (readSome(fd, 8)) { // hello
            const QByteArray welcome = be(1001);
            ::send(fd, welcome.constData(), size_t(welcome.size()), MSG_NOSIGNAL);
            if (readSome(fd, 8)) {
                // MSG_DONTWAIT with a short sleep on a full buffer means a client that stops
                // reading a large answer cannot keep the thread from seeing m_stop.
                for (qsizetype done = 0; done < m_answer.size() && !m_stop;) {
                    const ssize_t n = ::send(fd, m_answer.constData() + done, size_t(m_answer.size() - done),
                                             MSG_NOSIGNAL | MSG_DONTWAIT);
                    if (n > 0)
                        done += n;
                    else
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            }
        }
        while (!m_stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ::close(fd);
    }

    QByteArray m_answer;
    int m_listen = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

QByteArray packed(const QByteArray &plain)
{
    QByteArray b = plain;
    PackStream(b);
    return b;
}

// Frames a file as a successful query reply: 9999, the length, then the bytes, the layout
// FakeRelayServer sends for code 2.
QByteArray queryAnswer(const QByteArray &file) { return be(9999) + be(qint32(file.size())) + file; }

const QByteArray Recordset = R"(<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882'
 xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882' xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>
<s:Schema id='RowsetSchema'><s:ElementType name='row' content='eltOnly'>
 <s:AttributeType name='ID' rs:number='1'><s:datatype dt:type='int'/></s:AttributeType>
 <s:AttributeType name='t' rs:number='2'><s:datatype dt:type='string'/></s:AttributeType>
</s:ElementType></s:Schema>
<rs:data>ROWS</rs:data>
</xml>)";

// prolog goes before the xml element, where the DOCTYPE cases put their entity declarations.
QByteArray recordset(const QByteArray &rows, const QByteArray &prolog = {})
{
    return prolog + QByteArray(Recordset).replace("ROWS", rows);
}

// Each case gets its own relay and client. The 500 ms timeout bounds waits for bytes that never
// come. A keep-alive interval of an hour keeps keep-alive messages out of the exchange. The CPU
// check measures only this thread's time, so expanding the nested entities or the inflating stream
// at full size would exceed it.
TEST(HostileRelay, EveryAnswerEndsAsAnErrorThatIsLoggedAfterBoundedWork)
{
    const QByteArray laughs = R"(<?xml version="1.0"?><!DOCTYPE xml [<!ENTITY a "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa">
<!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;"><!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">
<!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;"><!ENTITY e "&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;">
<!ENTITY f "&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;"><!ENTITY g "&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;">]>)";
    const QByteArray external = R"(<?xml version="1.0"?><!DOCTYPE xml [<!ENTITY x SYSTEM "file:///etc/passwd">]>)";
    QByteArray bomb(64, '\0'); // claims 64 bytes, inflates to 16 MiB
    {
        QByteArray big(16 * 1024 * 1024, 'z');
        PackStream(big);
        bomb = big;
        // Only the declared length in the first eight bytes is rewritten, little-endian as in the
        // packed form, so the stream still inflates to the full 16 MiB.
        qToLittleEndian<quint64>(64, bomb.data());
    }
    // Elements are only opened and never closed, 100,001 levels deep.
    QByteArray deep = "<a>";
    for (int i = 0; i < 100000; ++i)
        deep += "<b>";
    struct Case {
        const char *name;
        bool query; // else an execute
        QByteArray answer;
    };
    const Case cases[] = {
        {"an error text of negative length", false, be(-1) + be(-5)},
        {"an error text past the cap", false, be(-1) + be(0x7FFFFFFF)},
        {"an error text that never comes", false, be(-1) + be(200 * 1024 * 1024) + "abc"},
        {"an answer cut off", false, QByteArray("\x00\x00", 2)},
        {"a refusal with an empty text", true, be(1234) + be(0)},
        {"a result of negative size", true, be(9999) + be(-1)},
        {"a result past the cap", true, be(9999) + be(0x7FFFFFFF)},
        {"a result shorter than its size", true, be(9999) + be(1000) + "abc"},
        {"a packed length past the cap", true, queryAnswer(QByteArray("\xff\xff\xff\xff\xff\xff\xff\x7f\x78\xda", 10))},
        {"a packed stream larger than it claims", true, queryAnswer(bomb)},
        {"a packed stream of garbage", true, queryAnswer(QByteArray("\x10\0\0\0\0\0\0\0garbagegarbage", 22))},
        {"a recordset of nested entities", true, queryAnswer(packed(recordset("<z:row ID='1' t='&g;'/>", laughs)))},
        {"a recordset naming an outside file", true,
         queryAnswer(packed(recordset("<z:row ID='1' t='&x;'/>", external)))},
        {"a recordset 100,000 elements deep", true, queryAnswer(packed(deep))},
        {"a recordset with a text for a number", true, queryAnswer(packed(recordset("<z:row ID='1x' t='a'/>")))},
        {"a recordset with control characters in its markup", true,
         queryAnswer(packed(recordset("<z:row ID='1' t='\x01\x02'/>")))},
        {"a recordset cut off", true, queryAnswer(packed(recordset("<z:row ID='1' t='a'/>").left(300)))},
    };
    for (const Case &c : cases) {
        ScriptedRelay relay(c.answer);
        ASSERT_NE(relay.port(), 0) << c.name;
        auto client = TSocketClient::create<TRmoClient>();
        client->Host = "127.0.0.1";
        client->Port = relay.port();
        client->setTimeout(500);
        client->setKeepAliveInterval(3600000);
        ASSERT_TRUE(client->Connect("127.0.0.1", relay.port())) << c.name;
        test::CategoryLog log("kv.remote");
        const double cpuBefore = test::threadCpuMs();
        bool refused = false;
        try {
            if (c.query)
                client->RemoteQuery(QStringLiteral("select ID, t from x"));
            else
                client->RemoteExec(QStringLiteral("delete from x"));
        } catch (const RemoteError &e) {
            refused = true;
            EXPECT_FALSE(e.message().isEmpty()) << c.name;
            // The first 20 characters of the message must appear in the kv.remote log, so the
            // failure is recorded as well as thrown.
            EXPECT_TRUE(log.text().contains(e.message().left(20))) << c.name;
        }
        EXPECT_TRUE(refused) << c.name;
        // The work the answer cost this thread (its waits for the socket cost none).
        EXPECT_LT(test::threadCpuMs() - cpuBefore, 5000) << c.name;
    }
}

// The escaped text a&amp;b &lt;c&gt; must come back as a&b <c> and ID as the integer 7, so the
// limits tested above still let the predefined entities through.
TEST(HostileRelay, AWellFormedRecordsetStillReadsWithItsTextAsSent)
{
    ScriptedRelay relay(queryAnswer(packed(recordset("<z:row ID='7' t='a&amp;b &lt;c&gt;'/>"))));
    auto client = TSocketClient::create<TRmoClient>();
    client->setTimeout(500);
    client->setKeepAliveInterval(3600000);
    ASSERT_TRUE(client->Connect("127.0.0.1", relay.port()));
    const auto r = client->RemoteQuery(QStringLiteral("select ID, t from x"));
    ASSERT_EQ(r->rows.size(), 1);
    EXPECT_EQ(r->rows[0][0], qlonglong(7));
    EXPECT_EQ(r->rows[0][1], QStringLiteral("a&b <c>"));
}

} // namespace
