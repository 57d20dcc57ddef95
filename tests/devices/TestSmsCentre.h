#pragma once
#include "devices/SmppPdu.h"
#include <QMap>
#include <QThread>
#include <mutex>

class QTcpServer;
class QTcpSocket;

namespace kv::test {

// A small SMS centre on 127.0.0.1 for the tests: it speaks SMPP 3.4 on a thread of its
// own and answers from a script.
class TestSmsCentre {
public:
    struct Script {
        QMap<QByteArray, QByteArray> accounts{{"shop", "secret"}};
        QMap<QByteArray, uint32_t> submitStatus; // destination → command status
        int dropAtSubmit = -1;                    // close without answering that submit (0-based)
        int silentAtSubmit = -1;                  // never answer that submit
        int nackAtSubmit = -1;                    // answer that submit with a generic_nack of status 0
        int dropAfterBusyAt = -1;                 // answer that submit "busy"; closeSessions() ends it
        uint32_t busyStatus = 0x58;               // the answer of a submit over the rate
        bool silentBind = false;                  // never answer a bind
        int throttleAfter = 0;                    // after so many accepted in a row: one ESME_RTHROTTLED
        QByteArray bindReply;                     // when set: these bytes answer a bind, as they are
        // Every session ends right after its bind is answered, as a centre that allows an
        // account fewer sessions than it has open: by closing the connection, or with an
        // unbind of its own after which it takes nothing more.
        enum class AfterBind { Stay, Close, Unbind } afterBind = AfterBind::Stay;
    };

    TestSmsCentre();
    explicit TestSmsCentre(Script script);
    ~TestSmsCentre();

    QString server() const;
    QList<devices::smpp::Bind> binds() const;
    QList<devices::smpp::Submit> submits() const; // the submits the centre read
    QList<uint32_t> commands() const; // every command id received, in order
    int enquireLinkAnswers() const;   // answers to the centre's own enquire_link
    // From the next bind on, sessions end after their bind as `end` says.
    void setAfterBind(Script::AfterBind end);
    // Sends an enquire_link to every connected client.
    void sendEnquireLink();
    // Destinations of the submits answered with success, in order.
    QList<QByteArray> accepted() const;
    int throttled() const; // submits answered ESME_RTHROTTLED
    // Ends every session: with an unbind of the centre's own, or by closing the connection.
    void unbindSessions();
    void dropSessions();
    // Closes every connection as a centre that says goodbye does (its FIN after what it sent).
    void closeSessions();
    // True once no client's end of a connection to the centre is still open as far as the
    // client's own system knows: each has had the centre's close (Linux: /proc/net/tcp).
    bool clientsHaveTheClose() const;

private:
    class Worker;
    QThread m_thread;
    Worker *m_worker;
    quint16 m_port = 0;
};

} // namespace kv::test
