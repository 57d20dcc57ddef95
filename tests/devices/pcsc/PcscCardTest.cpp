/*
 * Runs PC/SC card reads against pcscd driven by the vpcd virtual reader driver, with the cards
 * played by this file. VirtualCard runs a thread that connects to the driver's port and answers
 * each length-prefixed frame from a few fields the test sets: SLE4442 memory, code and attempt
 * counter, or Mifare key and blocks. SetUp writes a reader config naming the port and builds two
 * cards, one on that port and one on the next. It then starts a private pcscd on that config and
 * waits until both readers report a card. The tests set the reader settings, install the readers,
 * and read through widgets::Read_IC into a line edit.
 */
#include "WindowTest.h"
#include "Patience.h"
#include "data/MemberCardReader.h"
#include "devices/CardReaders.h"
#include "util/Dialogs.h"
#include "util/Settings.h"
#include "util/StringCipher.h"
#include "widgets/DataModuleUi.h"
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <winscard.h>

using namespace kv;
using kv::test::WindowTest;

namespace {

// A card of ours behind the virtual reader of vsmartcard's vpcd: it connects to the
// reader's port and answers its frames (two-byte length, then a control byte or an APDU).
class VirtualCard {
public:
    // Sle4442 answers the memory, counter and code commands; Mifare answers the id, key load,
    // authentication and block read commands.
    enum Kind { Sle4442, Mifare };
    VirtualCard(Kind kind, int port) : m_kind(kind), m_port(port)
    {
        // 256 zero bytes, so any offset and length the card's reads ask for fall inside the array.
        memory = QByteArray(256, '\0');
        m_thread = std::thread([this] { run(); });
    }
    ~VirtualCard()
    {
        m_stop = true;
        m_thread.join();
    }
    // SLE4442: main memory, security code, error counter bits (0x07 three attempts).
    QByteArray memory;
    QByteArray code = QByteArray::fromHex("ffffff");
    int counter() const { return m_counter.load(); }
    void setCounter(int c) { m_counter = c; }
    int presentations() const { return m_presented.load(); }
    // Mifare: key A of every sector and the blocks.
    QByteArray keyA = QByteArray::fromHex("ffffffffffff");
    QMap<int, QByteArray> blocks;

private:
    QByteArray answer(const QByteArray &apdu)
    {
        // Appends the two-byte trailer every accepted command ends with, after the data if there
        // is any.
        const auto ok = [](const QByteArray &data = {}) { return data + QByteArray::fromHex("9000"); };
        const QByteArray head = apdu.left(2).toHex();
        // P2 is the offset or block number and Le the length; a short APDU reads both as 0 instead
        // of reading past its end.
        const int p2 = apdu.size() > 3 ? quint8(apdu.at(3)) : 0;
        const int le = apdu.size() > 4 ? quint8(apdu.at(4)) : 0;
        if (m_kind == Sle4442) {
            if (head == "ffa4")
                return ok();
            if (head == "ffb0")
                return ok(memory.mid(p2, le));
            if (head == "ffb1")
                return ok(QByteArray(1, char(m_counter.load())) + QByteArray(3, '\0'));
            if (head == "ff20") {
                ++m_presented;
                // With no attempts left, the code is not compared and the counter stays at 0.
                if (m_counter == 0)
                    return QByteArray::fromHex("9000");
                // The three code bytes follow the five-byte header. A match restores all three
                // attempts (0x07). A miss shifts one bit out: 0x07 becomes 0x06, then 0x04, then
                // 0x00.
                if (apdu.mid(5, 3) == code)
                    m_counter = 0x07;
                else
                    m_counter = (m_counter.load() << 1) & 0x07;
                // The reply carries the new counter after the first byte, so the reader can see
                // how many attempts remain.
                return QByteArray::fromHex("90") + QByteArray(1, char(m_counter.load()));
            }
        } else {
            if (head == "ffca")
                return ok(QByteArray::fromHex("04a1b2c3"));
            if (head == "ff82") {
                // Only stores the six key bytes; they are compared when the authenticate command
                // comes.
                m_loaded = apdu.mid(5, 6);
                return ok();
            }
            if (head == "ff86") {
                if (m_loaded != keyA)
                    return QByteArray::fromHex("6300");
                // Byte 7 is the block being authenticated; four blocks form a sector, so block 1
                // opens sector 0.
                m_sector = quint8(apdu.at(7)) / 4;
                return ok();
            }
            if (head == "ffb0") {
                // Only blocks in the last authenticated sector can be read; m_sector starts at -1,
                // so nothing is readable before an authentication.
                if (p2 / 4 != m_sector)
                    return QByteArray::fromHex("6982");
                // A block the test did not set reads as 16 zero bytes.
                return ok(blocks.value(p2, QByteArray(16, '\0')));
            }
        }
        // Every header this card does not handle, including the other kind's commands, gets this
        // fixed reply.
        return QByteArray::fromHex("6d00");
    }

    void run()
    {
        // Keeps reconnecting until the destructor stops it: pcscd starts only after both cards
        // exist, and it may drop the connection, after which the card waits for the next one.
        while (!m_stop) {
            const int s = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(quint16(m_port));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
                ::close(s);
                // Waits 50 ms before the next try, so the loop does not spin while the driver's
                // port is not open yet.
                QThread::msleep(50);
                continue;
            }
            timeval tv{0, 100000};
            // The 100 ms receive timeout lets a blocked recv return, so readAll can see m_stop and
            // the destructor's join ends.
            setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            serve(s);
            ::close(s);
        }
    }
    bool readAll(int s, char *p, size_t n)
    {
        while (n > 0) {
            const ssize_t r = ::recv(s, p, n, 0);
            if (r == 0)
                return false;
            if (r < 0) {
                // A timeout only retries while the card is running; once m_stop is set it ends the
                // read as a failure.
                if ((errno == EAGAIN || errno == EWOULDBLOCK) && !m_stop)
                    continue;
                return false;
            }
            p += r;
            n -= size_t(r);
        }
        return true;
    }
    void serve(int s)
    {
        for (;;) {
            unsigned char len[2];
            if (!readAll(s, reinterpret_cast<char *>(len), 2))
                return;
            // Two-byte big-endian length, then that many bytes: e.g. 00 05 is a five-byte APDU.
            QByteArray frame(len[0] << 8 | len[1], '\0');
            if (!readAll(s, frame.data(), size_t(frame.size())))
                return;
            QByteArray reply;
            // A one-byte frame is a control byte; only 0x04 asks for an answer, which is this
            // fixed byte string.
            if (frame.size() == 1) {
                if (frame.at(0) != 0x04)
                    continue; // power and reset need no answer
                reply = QByteArray::fromHex("3b021450");
            } else {
                reply = answer(frame);
            }
            // The reply goes back with the same big-endian length prefix; MSG_NOSIGNAL turns a
            // closed peer into a send error instead of SIGPIPE.
            const unsigned char out[2] = {quint8(reply.size() >> 8), quint8(reply.size())};
            ::send(s, out, 2, MSG_NOSIGNAL);
            ::send(s, reply.constData(), size_t(reply.size()), MSG_NOSIGNAL);
        }
    }
    Kind m_kind;
    int m_port;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_counter{0x07};
    std::atomic<int> m_presented{0};
    QByteArray m_loaded;
    int m_sector = -1;
    std::thread m_thread;
};

class PcscCardTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        const QString daemon = QStandardPaths::findExecutable("pcscd", {"/usr/sbin", "/sbin"});
        // Skips rather than fails on machines without the daemon or the virtual reader driver.
        if (daemon.isEmpty() || !QFile::exists("/usr/lib/pcsc/drivers/serial/libifdvpcd.so"))
            GTEST_SKIP() << "pcscd or vsmartcard-vpcd missing";
        // A context that can be opened means some daemon already answers, and a second one on the
        // system socket would clash with it.
        if (QFile::exists("/run/pcscd/pcscd.pid") && readerCount() >= 0)
            GTEST_SKIP() << "a PC/SC daemon runs already";
        // An even port from 0x9000 to 0x9FFE picked by the process id (pid 4097 gives 0x9002). It
        // is even because the second card uses the next port.
        port = 0x9000 + int(getpid() % 0x0800) * 2;
        QDir(programDir()).mkpath("readers");
        QFile conf(programDir() + "/readers/vpcd");
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write(QStringLiteral("FRIENDLYNAME \"Virtual PCD\"\nDEVICENAME /dev/null:0x%1\n"
                                  "LIBPATH /usr/lib/pcsc/drivers/serial/libifdvpcd.so\nCHANNELID 0x%1\n")
                       .arg(port, 0, 16)
                       .toLatin1());
        conf.close();
        sle = std::make_unique<VirtualCard>(VirtualCard::Sle4442, port);
        mifare = std::make_unique<VirtualCard>(VirtualCard::Mifare, port + 1);
        // --foreground keeps pcscd a child of this QProcess, so TearDown can terminate it;
        // --config points it at the one reader file written above.
        pcscd.start(daemon, {"--foreground", "--config", programDir() + "/readers"});
        ASSERT_TRUE(pcscd.waitForStarted());
        // Both readers up, each with its card.
        test::waitUntil([&] { return cardsPresent() >= 2; });
        // On failure, prints the daemon's output to show why the readers did not come up.
        ASSERT_EQ(cardsPresent(), 2) << pcscd.readAll().toStdString();
    }
    void TearDown() override
    {
        if (pcscd.state() != QProcess::NotRunning) {
            // The readers are dropped before the daemon goes away.
            data::setCardReader(nullptr); // closes the readers' contexts
            pcscd.terminate();
            if (!pcscd.waitForFinished(kv::test::PatienceMs))
                pcscd.kill();
            pcscd.waitForFinished();
        }
        // The cards are destroyed only after the daemon has stopped. Each destructor waits for its
        // thread, which can take up to one receive timeout.
        sle.reset();
        mifare.reset();
        WindowTest::TearDown();
    }
    // -1 without a daemon.
    static int readerCount() { return cardsPresentOr(-1, false); }
    // Counts only readers whose state reports a card; no daemon gives 0.
    static int cardsPresent() { return cardsPresentOr(0, true); }
    static int cardsPresentOr(int none, bool cards)
    {
        SCARDCONTEXT c = 0;
        if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &c) != SCARD_S_SUCCESS)
            return none;
        char names[1024];
        DWORD size = sizeof names;
        int n = 0;
        // The names come back as a list of NUL-terminated strings ending in an empty one. If
        // listing fails, the count stays 0, even when the context was opened.
        if (SCardListReaders(c, nullptr, names, &size) == SCARD_S_SUCCESS)
            for (const char *p = names; *p; p += strlen(p) + 1) {
                SCARD_READERSTATE st{};
                st.szReader = p;
                st.dwCurrentState = SCARD_STATE_UNAWARE;
                // A timeout of 0 with an unaware current state returns the reader's state at once,
                // without waiting for a change.
                if (!cards || (SCardGetStatusChange(c, 0, &st, 1) == SCARD_S_SUCCESS && (st.dwEventState & SCARD_STATE_PRESENT)))
                    ++n;
            }
        SCardReleaseContext(c);
        return n;
    }
    QString readIntoEdit()
    {
        QLineEdit edit;
        // This preset text shows whether Read_IC wrote the edit at all: a refused read leaves
        // "unchanged".
        edit.setText("unchanged");
        widgets::Read_IC(nullptr, &edit);
        return edit.text();
    }
    // An SLE4442 card holding the number, read as SLE4442 cards are.
    void sleCardWith(QByteArray number)
    {
        // Pads the number to 20 bytes with zeros and places it at offsets 32 to 51 of the card
        // memory.
        number.append(QByteArray(20 - number.size(), '\0'));
        sle->memory.replace(32, 20, number);
        settings::write(settings::IC_ICzt, true);
        // Card type 0 here; the Mifare test uses 1.
        settings::write(settings::IC_IClx, 0);
    }
    int port = 0;
    QProcess pcscd;
    std::unique_ptr<VirtualCard> sle, mifare;
};

TEST_F(PcscCardTest, Sle4442NumberWithTheCounterRule)
{
    sleCardWith("0000123");
    devices::installCardReaders();
    // With the password setting as the fixture leaves it, the one presentation matches the card's
    // code, so the counter keeps all three attempts.
    EXPECT_EQ(readIntoEdit(), "0000123");
    EXPECT_EQ(sle->presentations(), 1);
    EXPECT_EQ(sle->counter(), 0x07);

    // A wrong code with three attempts left is presented once.
    settings::write(settings::IC_ICPWD, EncipherText("123456", settings::cipherKey()));
    ui::seam::expectMessage("卡片密码错误！");
    // The number is still read after the refusal, and the counter loses one attempt, from 0x07 to
    // 0x06.
    EXPECT_EQ(readIntoEdit(), "0000123");
    EXPECT_EQ(sle->presentations(), 2);
    EXPECT_EQ(sle->counter(), 0x06);
    // With one attempt left it never is.
    sle->setCounter(0x04);
    ui::seam::expectMessage("卡片密码错误！");
    EXPECT_EQ(readIntoEdit(), "0000123");
    EXPECT_EQ(sle->presentations(), 2);
    EXPECT_EQ(sle->counter(), 0x04);
}

// The readers stay installed to the end, as in the program: the process that read a card
// ends normally and cleanly. Freed memory is scribbled over, so a call through a table
// that is already gone cannot pass unseen.
TEST_F(PcscCardTest, AProcessThatReadACardEndsWithExitCodeZero)
{
    sleCardWith("0000456");
    // The fast style forks the child and runs the block in it, with the fixture's daemon and cards
    // still up.
    GTEST_FLAG_SET(death_test_style, "fast");
    // Exit code 3 marks a failed read. Any crash while the child exits, for example during static
    // destruction after freed memory was filled with 0xa5, changes the code and fails the test.
    EXPECT_EXIT(
        {
            mallopt(M_PERTURB, 0xa5);
            devices::installCardReaders();
            const bool read = readIntoEdit() == "0000456";
            std::fflush(nullptr);
            std::exit(read ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(PcscCardTest, MifareBlockOfTheNamedReader)
{
    QByteArray block("8800123");
    block.append(QByteArray(16 - block.size(), '\xff'));
    // Block 1 lies in sector 0, and the rest of the block is padded with 0xff; the read must yield
    // just the digits.
    mifare->blocks[1] = block;
    settings::write(settings::IC_ICzt, true);
    settings::write(settings::IC_IClx, 1);
    // The name of the second reader, the one the Mifare card on port + 1 is behind.
    settings::write(settings::IC_Reader, "Virtual PCD 00 01");
    devices::installCardReaders();
    EXPECT_EQ(readIntoEdit(), "8800123");
    // This key differs from the card's key A, so authentication fails and the edit keeps its
    // preset text.
    settings::write(settings::IC_ICPWD, EncipherText("a0a1a2a3a4a5", settings::cipherKey()));
    ui::seam::expectMessage("卡片密码错误！");
    EXPECT_EQ(readIntoEdit(), "unchanged");
    // No such reader.
    settings::write(settings::IC_Reader, "Nowhere");
    ui::seam::expectMessage("打开读卡器失败！");
    EXPECT_EQ(readIntoEdit(), "unchanged");
}

} // namespace
