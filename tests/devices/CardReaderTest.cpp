/*
 * Tests the SLE4442 and Mifare readers of CardReaders against one shared SimulatedCards. Each case
 * resets the config file and the simulator, sets up the card, and may store an enciphered
 * password. It then reads and checks the number returned, the simulator's attempt counter and its
 * log of calls. Messages go through ui::seam: each expected one is queued before the read, and the
 * strict hook turns every complaint of the seam into a test failure. Beyond password handling, the
 * tests check that an old handle is closed before a new one is opened, that the port, sector and
 * block come from the settings, and that hostile card memory gives a bounded, printable number.
 */
#include "WindowTest.h"
#include "Patience.h"
#include "devices/CardReaders.h"
#include "devices/CardSimulator.h"
#include "util/AppPaths.h"
#include "util/Dialogs.h"
#include "util/Settings.h"
#include "util/StringCipher.h"
#include <QFile>

using namespace kv;
using namespace kv::devices;
using kv::test::UiTest;

namespace {

class CardReaderTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // Any complaint the seam raises becomes a failure of the running test, so a message shown
        // without being expected fails it.
        ui::seam::setStrict([](const QString &complaint) { ADD_FAILURE() << complaint.toStdString(); });
        reset();
    }
    // Fresh cards and readers, no settings.
    void reset()
    {
        // Removing the Sys_Setup file drops what an earlier case wrote, such as a stored password
        // or a port, so each case starts from the defaults.
        QFile::remove(paths::configFile(settings::fileName(settings::Ini::Sys_Setup)));
        // Both readers are built over the same fresh simulator, so they see one card state and log
        // into one call list.
        cards = std::make_shared<SimulatedCards>();
        readers = std::make_unique<CardReaders>(simulatedSle4442(cards), simulatedMifare(cards));
    }
    void TearDown() override
    {
        // An expected message that was queued but never shown leaves pending() above zero and
        // fails here.
        EXPECT_EQ(ui::seam::pending(), 0);
        ui::seam::setStrict(nullptr);
        UiTest::TearDown();
    }
    // The password is stored enciphered with the settings' cipher key under IC_ICPWD.
    static void setPassword(const QString &plain) { settings::write(settings::IC_ICPWD, EncipherText(plain, settings::cipherKey())); }
    // A null message queues nothing, so under the strict seam any message shown during that read
    // is a failure.
    bool read4442(QString &no, const char *message = nullptr)
    {
        if (message)
            ui::seam::expectMessage(QString::fromUtf8(message));
        return readers->Read4442Card(nullptr, no);
    }
    bool readMifare(QString &no, const char *message = nullptr)
    {
        if (message)
            ui::seam::expectMessage(QString::fromUtf8(message));
        return readers->ReadMifareCard(nullptr, no);
    }
    std::shared_ptr<SimulatedCards> cards;
    std::unique_ptr<CardReaders> readers;
};

TEST_F(CardReaderTest, Sle4442Cases)
{
    // The table shows that a wrong code still yields the number, with a message. With one or no
    // attempts left, or an unreadable counter, the code is never presented, so the counter cannot
    // be run down to zero.
    struct Case {
        const char *name;
        std::function<void(SimulatedCards &)> setup;
        const char *password; // typed password, "" the factory default
        const char *message;  // nullptr: none
        bool ok;
        const char *number;
        // The simulator's attempt counter after the read; each case starts at 3.
        int attemptsAfter;
        // Whether "csc_4442 3" appears in the call log.
        bool presented;
    } cases[] = {
        {"right default code", [](SimulatedCards &) {}, "", nullptr, true, "0000123", 3, true},
        {"open fails", [](SimulatedCards &c) { c.readerPresent = false; }, "", "打开读卡器失败！", false, "", 3, false},
        {"no card", [](SimulatedCards &c) { c.sle4442Present = false; }, "", "没找到卡片，请插入4442卡！", false, "", 3, false},
        {"wrong code, three attempts", [](SimulatedCards &) {}, "123456", "卡片密码错误！", true, "0000123", 2, true},
        {"wrong code, two attempts", [](SimulatedCards &c) { c.attempts = 2; }, "123456", "卡片密码错误！", true, "0000123", 1, true},
        {"one attempt left", [](SimulatedCards &c) { c.attempts = 1; }, "ffffff", "卡片密码错误！", true, "0000123", 1, false},
        {"locked", [](SimulatedCards &c) { c.attempts = 0; }, "ffffff", "卡片密码错误！", true, "0000123", 0, false},
        {"counter unreadable", [](SimulatedCards &c) { c.counterReadable = false; }, "ffffff", nullptr, true, "0000123", 3, false},
        {"own code", [](SimulatedCards &c) { c.code = QByteArray::fromHex("a1b2c3"); }, "A1B2C3", nullptr, true, "0000123", 3, true},
        {"read fails", [](SimulatedCards &c) { c.failRead = true; }, "", "读IC卡数据失败！", false, "", 3, true},
        {"blanks and controls", [](SimulatedCards &c) { c.setSle4442Number(" \x01\tAB 12\x7f "); }, "", nullptr, true, "AB 12", 3, true},
        {"blank card", [](SimulatedCards &c) { c.setSle4442Number(""); }, "", nullptr, true, "", 3, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        cards->setSle4442Number("0000123");
        c.setup(*cards);
        // An empty typed password leaves IC_ICPWD unset, and the "right default code" row shows
        // the reader then succeeds with the factory default.
        if (*c.password)
            setPassword(QString::fromUtf8(c.password));
        // Seeded with a marker, so the check below sees that a failed read leaves the out
        // parameter untouched.
        QString no = QStringLiteral("unchanged");
        EXPECT_EQ(read4442(no, c.message), c.ok);
        EXPECT_EQ(no, c.ok ? QString::fromUtf8(c.number) : QStringLiteral("unchanged"));
        EXPECT_EQ(cards->attempts, c.attemptsAfter);
        EXPECT_EQ(cards->calls.contains("csc_4442 3"), c.presented);
        // "dv_beep 10" is logged exactly when the read succeeds.
        EXPECT_EQ(cards->calls.contains("dv_beep 10"), c.ok);
        EXPECT_EQ(ui::seam::pending(), 0);
    }
}

TEST_F(CardReaderTest, Sle4442ClosesTheOldHandleFirstAndPassesThePort)
{
    settings::write(settings::IC_ICdk, 3);
    QString no;
    EXPECT_TRUE(read4442(no));
    // Clearing the log leaves only the second read's calls. Those begin with "ic_exit 1" and then
    // "auto_init 3 9600", so the handle from the first read is closed first and the port comes
    // from IC_ICdk.
    cards->calls.clear();
    EXPECT_TRUE(read4442(no));
    ASSERT_GE(cards->calls.size(), 2);
    EXPECT_EQ(cards->calls.mid(0, 2), QStringList({"ic_exit 1", "auto_init 3 9600"}));
    EXPECT_EQ(cards->openHandles, 1);
    // No code ever reaches the call log.
    setPassword("123456");
    ui::seam::expectMessage("卡片密码错误！");
    EXPECT_TRUE(read4442(no));
    // The whole log, joined, is searched for the typed code's digits.
    EXPECT_FALSE(cards->calls.join(' ').contains("123456"));
}

TEST_F(CardReaderTest, MifareCases)
{
    struct Case {
        const char *name;
        std::function<void(SimulatedCards &)> setup;
        // Typed key; an empty one leaves IC_ICPWD unset.
        const char *key;
        const char *message;
        bool ok;
        const char *number;
    } cases[] = {
        {"default key", [](SimulatedCards &) {}, "", nullptr, true, "0000456"},
        {"open fails", [](SimulatedCards &c) { c.readerPresent = false; }, "", "打开读卡器失败！", false, ""},
        {"no card", [](SimulatedCards &c) { c.mifarePresent = false; }, "", "没有发现IC卡或读卡器关闭！", false, ""},
        {"wrong key", [](SimulatedCards &) {}, "a0a1a2a3a4a5", "卡片密码错误！", false, ""},
        {"own key", [](SimulatedCards &c) { c.keyA = QByteArray::fromHex("a0a1a2a3a4a5"); }, "A0A1A2A3A4A5", nullptr, true, "0000456"},
        {"read fails", [](SimulatedCards &c) { c.failMifareRead = true; }, "", "读IC卡失败！", false, ""},
        {"first byte FF", [](SimulatedCards &c) { c.setMifareNumber(1, ""); }, "", nullptr, true, ""},
        {"sixteen bytes, no end", [](SimulatedCards &c) { c.setMifareNumber(1, "1234567890ABCDEF"); }, "", nullptr, true, "1234567890ABCDEF"},
        {"controls", [](SimulatedCards &c) { c.setMifareNumber(1, QByteArray("\0\x02 77 ", 6)); }, "", nullptr, true, "77"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        cards->setMifareNumber(1, "0000456");
        c.setup(*cards);
        if (*c.key)
            setPassword(QString::fromUtf8(c.key));
        QString no = QStringLiteral("unchanged");
        EXPECT_EQ(readMifare(no, c.message), c.ok);
        EXPECT_EQ(no, c.ok ? QString::fromUtf8(c.number) : QStringLiteral("unchanged"));
        EXPECT_EQ(cards->calls.contains("rf_beep 10"), c.ok);
        // Once the reader has opened, a read ends with "rf_reset 10" or "rf_beep 10". A failed
        // open is skipped because nothing was opened.
        if (c.ok || c.message != std::string_view("打开读卡器失败！")) {
            EXPECT_TRUE(cards->calls.endsWith("rf_reset 10") || cards->calls.endsWith("rf_beep 10"));
        }
        EXPECT_EQ(ui::seam::pending(), 0);
    }
}

// Whatever a card holds, the number read is bounded by its field, holds no control
// character and comes back at once.
TEST_F(CardReaderTest, HostileCardContentsGiveABoundedPrintableNumber)
{
    struct Case {
        const char *name;
        QByteArray memory; // what the card's number field holds
        const char *sle4442; // the number read from an SLE4442 card
        const char *mifare;  // from a Mifare block
    };
    // The two readers differ on NUL: the SLE4442 read stops at it ("123"), while the Mifare read
    // drops it ("123456"). Lengths cap at the field, for example 300 sevens read as 20 and 16.
    const Case cases[] = {
        {"control characters inside", QByteArray("12\x01\x1b[2J34\x7f" "5", 11), "12[2J345", "12[2J345"},
        {"a NUL inside", QByteArray("123\0" "456", 7), "123", "123456"},
        {"all FF", QByteArray(32, '\xff'), "????????????????????", ""}, // no GBK character
        {"all NUL", QByteArray(32, '\0'), "", ""},
        {"longer than the field", QByteArray(300, '7'), "77777777777777777777", "7777777777777777"},
        {"a cut GBK character", QByteArray("88\x81", 3), "88?", "88?"},
        {"GBK text", QByteArray("\xbb\xe1\xd4\xb1" "01", 6), "会员01", "会员01"},
        {"markup", QByteArray("<b>9</b>", 8), "<b>9</b>", "<b>9</b>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        // The SLE4442 number field is the 20 bytes at offset 32 of the card memory, padded with
        // NUL. The Mifare number is block 1, 16 bytes, padded with 0xFF.
        QByteArray sle = c.memory.left(20);
        sle.append(QByteArray(20 - sle.size(), '\0'));
        cards->memory.replace(32, 20, sle);
        QByteArray block = c.memory.left(16);
        block.append(QByteArray(16 - block.size(), '\xff'));
        cards->blocks[1] = block;
        const double cpuBefore = test::threadCpuMs();
        QString no;
        EXPECT_TRUE(read4442(no));
        EXPECT_EQ(no, QString::fromUtf8(c.sle4442));
        EXPECT_TRUE(readMifare(no));
        EXPECT_EQ(no, QString::fromUtf8(c.mifare));
        // Only the Mifare number is held in no at this point, so the printable check covers that
        // read.
        for (QChar ch : no)
            EXPECT_GE(ch.unicode(), 0x20);
        // Both reads together must stay under a second of this thread's CPU time.
        EXPECT_LT(test::threadCpuMs() - cpuBefore, 1000);
    }
}

TEST_F(CardReaderTest, MifareUsesTheSectorAndBlockOfTheSettingsAndClosesTheOldHandle)
{
    settings::write(settings::IC_SecNr, 1);
    settings::write(settings::IC_adr, 5);
    settings::write(settings::IC_ICdk, 2);
    // The simulator holds its key for sector 1, the same sector that IC_SecNr names.
    cards->keySector = 1;
    cards->setMifareNumber(5, "8800");
    QString no;
    EXPECT_TRUE(readMifare(no));
    EXPECT_EQ(no, "8800");
    // First read order: open on port 2 at 115200, load the key for sector 1, select the card,
    // authenticate, then read block 5 from IC_adr.
    EXPECT_EQ(cards->calls.mid(0, 5), QStringList({"rf_init 2 115200", "rf_load_key_hex 0 1", "rf_card 1",
                                                   "rf_authentication 0 1", "rf_read 5"}));
    cards->calls.clear();
    EXPECT_TRUE(readMifare(no));
    // The second read first halts, resets and closes the old handle before opening again, leaving
    // one handle open.
    EXPECT_EQ(cards->calls.mid(0, 4), QStringList({"rf_halt", "rf_reset 10", "rf_exit 1", "rf_init 2 115200"}));
    EXPECT_EQ(cards->openHandles, 1);
}

TEST_F(CardReaderTest, AStoredCodeIsReadTheOneWayThatGivesACode)
{
    // An older installation kept the code in plain text, and plain hex digits also have
    // the cipher's form; a card must get its code, and only once.
    struct Case {
        const char *name;
        // 0 is an SLE4442 case, 1 a Mifare case.
        int kind;
        QString stored;
        QByteArray cardCode; // the code or key the card holds
    } cases[] = {
        {"plain SLE4442 code", 0, QStringLiteral("888888"), QByteArray::fromHex("888888")},
        {"enciphered SLE4442 code", 0, EncipherText("888888", settings::cipherKey()), QByteArray::fromHex("888888")},
        {"plain Mifare key", 1, QStringLiteral("888888888888"), QByteArray::fromHex("888888888888")},
        {"enciphered Mifare key", 1, EncipherText("a0a1a2a3a4a5", settings::cipherKey()), QByteArray::fromHex("a0a1a2a3a4a5")},
        {"plain Mifare key that deciphers to text", 1, QStringLiteral("a0a1a2a3a4a5"), QByteArray::fromHex("a0a1a2a3a4a5")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        // Written as stored, not through setPassword, so plain-text values reach the reader
        // unchanged.
        settings::write(settings::IC_ICPWD, c.stored);
        QString no;
        if (c.kind == 0) {
            cards->code = c.cardCode;
            cards->setSle4442Number("0000123");
            EXPECT_TRUE(read4442(no));
            EXPECT_EQ(no, "0000123");
            // One presentation and an untouched counter of 3 show that the first code tried was
            // the right one.
            EXPECT_EQ(cards->calls.count("csc_4442 3"), 1);
            EXPECT_EQ(cards->attempts, 3) << "the right code went, the first time";
        } else {
            cards->keyA = c.cardCode;
            cards->setMifareNumber(1, "0000456");
            EXPECT_TRUE(readMifare(no));
            EXPECT_EQ(no, "0000456");
            // Exactly one "rf_authentication 0 0" shows that the key worked on the first try.
            EXPECT_EQ(cards->calls.count("rf_authentication 0 0"), 1);
        }
    }
}

} // namespace
