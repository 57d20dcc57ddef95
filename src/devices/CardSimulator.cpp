/*
 * Simulates the two reader libraries in memory over one shared SimulatedCards. Every call is
 * logged in calls, and openHandles is counted, so tests can check call order and release. Sle4442
 * serves reads from memory and models the security-code error counter. Mifare keeps loaded keys
 * per sector and the sector last authenticated, and clears that sector on halt.
 * simulatedCardsFromSettings fills the shared state from [IC_Simulator] and the IC settings, and
 * both factories take the same shared_ptr so a test can change the cards between calls.
 */
#include "devices/CardSimulator.h"
#include "util/IniFile.h"
#include "util/Settings.h"

namespace kv::devices {

void SimulatedCards::setSle4442Number(const QByteArray &text)
{
    // "A123" becomes "A123" plus 16 NUL bytes, and text over 20 bytes is cut. Bytes 32 to 51 of
    // memory are always replaced.
    QByteArray field = text.left(20);
    field.append(QByteArray(20 - field.size(), '\0'));
    memory.replace(32, 20, field);
}

void SimulatedCards::setMifareNumber(int block, const QByteArray &text)
{
    // FF padding supplies the end byte ReadMifareCard looks for; a 16-byte number has none and is
    // read whole.
    QByteArray b = text.left(16);
    if (b.size() < 16)
        b.append(QByteArray(16 - b.size(), '\xff'));
    blocks[block] = b;
}

namespace {

class Sle4442 : public Sle4442Library {
public:
    explicit Sle4442(std::shared_ptr<SimulatedCards> c) : m(std::move(c)) {}
    int auto_init(int port, int baud) override
    {
        m->calls << QStringLiteral("auto_init %1 %2").arg(port).arg(baud);
        // -1 models a failed open. Handles run 1, 2, … per library object and are never 0.
        if (!m->readerPresent)
            return -1;
        ++m->openHandles;
        return ++m_next;
    }
    int ic_exit(int handle) override
    {
        m->calls << QStringLiteral("ic_exit %1").arg(handle);
        // openHandles drops on every exit, whatever handle is passed.
        --m->openHandles;
        return 0;
    }
    int chk_4442(int) override
    {
        m->calls << QStringLiteral("chk_4442");
        return m->sle4442Present ? 0 : 1;
    }
    int rsct_4442(int) override
    {
        m->calls << QStringLiteral("rsct_4442");
        return m->counterReadable ? m->attempts : -1;
    }
    int csc_4442(int, int count, const QByteArray &code) override
    {
        m->calls << QStringLiteral("csc_4442 %1").arg(count);
        // A locked counter gives 2, apart from 1 for a wrong code. With 3 attempts, a wrong code
        // leaves 2 and returns 1, and a right one then restores 3.
        if (m->attempts <= 0)
            return 2; // locked
        if (code == m->code) {
            m->attempts = 3;
            return 0;
        }
        --m->attempts;
        return 1;
    }
    int srd_4442(int, int offset, int length, QByteArray &data) override
    {
        m->calls << QStringLiteral("srd_4442 %1 %2").arg(offset).arg(length);
        // mid shortens reads past the end: offset 250 with length 20 yields 6 bytes.
        if (m->failRead || !m->sle4442Present)
            return 1;
        data = m->memory.mid(offset, length);
        return 0;
    }
    int dv_beep(int, int time) override
    {
        m->calls << QStringLiteral("dv_beep %1").arg(time);
        return 0;
    }

private:
    std::shared_ptr<SimulatedCards> m;
    int m_next = 0;
};

class Mifare : public MifareLibrary {
public:
    explicit Mifare(std::shared_ptr<SimulatedCards> c) : m(std::move(c)) {}
    int rf_init(int port, int baud) override
    {
        m->calls << QStringLiteral("rf_init %1 %2").arg(port).arg(baud);
        if (!m->readerPresent)
            return -1;
        ++m->openHandles;
        return ++m_next;
    }
    int rf_exit(int handle) override
    {
        m->calls << QStringLiteral("rf_exit %1").arg(handle);
        --m->openHandles;
        return 0;
    }
    int rf_halt(int) override
    {
        m->calls << QStringLiteral("rf_halt");
        // Halting drops the authentication, so a read after settle fails until the next
        // authentication.
        m_authenticated = -1;
        return 0;
    }
    int rf_reset(int, int time) override
    {
        m->calls << QStringLiteral("rf_reset %1").arg(time);
        return 0;
    }
    int rf_load_key_hex(int, int mode, int sector, const QString &key) override
    {
        m->calls << QStringLiteral("rf_load_key_hex %1 %2").arg(mode).arg(sector);
        // Keys are kept per sector whatever the mode.
        m_keys[sector] = QByteArray::fromHex(key.toLatin1());
        return 0;
    }
    int rf_card(int, int mode, quint32 &serial) override
    {
        m->calls << QStringLiteral("rf_card %1").arg(mode);
        if (!m->mifarePresent)
            return 1;
        serial = 0x12345678;
        return 0;
    }
    int rf_authentication(int, int mode, int sector) override
    {
        m->calls << QStringLiteral("rf_authentication %1 %2").arg(mode).arg(sector);
        // Succeeds only with the card present, the sector equal to keySector and the key loaded
        // for it equal to keyA.
        if (!m->mifarePresent || sector != m->keySector || m_keys.value(sector) != m->keyA)
            return 1;
        m_authenticated = sector;
        return 0;
    }
    int rf_read(int, int block, QByteArray &data) override
    {
        m->calls << QStringLiteral("rf_read %1").arg(block);
        // block / 4 is the sector, so block 9 needs sector 2 authenticated. An unwritten block
        // reads as 16 zero bytes.
        if (m->failMifareRead || block / 4 != m_authenticated)
            return 1;
        data = m->blocks.value(block, QByteArray(16, '\0'));
        return 0;
    }
    int rf_beep(int, int time) override
    {
        m->calls << QStringLiteral("rf_beep %1").arg(time);
        return 0;
    }

private:
    std::shared_ptr<SimulatedCards> m;
    QMap<int, QByteArray> m_keys;
    int m_authenticated = -1;
    int m_next = 0;
};

} // namespace

std::unique_ptr<Sle4442Library> simulatedSle4442(std::shared_ptr<SimulatedCards> cards)
{
    return std::make_unique<Sle4442>(std::move(cards));
}

std::unique_ptr<MifareLibrary> simulatedMifare(std::shared_ptr<SimulatedCards> cards)
{
    return std::make_unique<Mifare>(std::move(cards));
}

std::shared_ptr<SimulatedCards> simulatedCardsFromSettings()
{
    auto cards = std::make_shared<SimulatedCards>();
    const IniFile ini = settings::open(settings::Ini::Sys_Setup);
    const QString s = QStringLiteral("IC_Simulator");
    // The same Number goes on both cards. An empty one leaves the SLE4442 field all NUL and the
    // Mifare block all FF.
    const QByteArray number = ini.readString(s, QStringLiteral("Number"), QString()).toLatin1();
    cards->setSle4442Number(number);
    // Written at the block IC_adr names, the one ReadMifareCard reads.
    cards->setMifareNumber(settings::read(settings::IC_adr), number);
    const QString code = ini.readString(s, QStringLiteral("Code"), QString());
    // An empty Code or Key keeps the default from SimulatedCards.
    if (!code.isEmpty())
        cards->code = QByteArray::fromHex(code.toLatin1());
    const QString key = ini.readString(s, QStringLiteral("Key"), QString());
    if (!key.isEmpty())
        cards->keyA = QByteArray::fromHex(key.toLatin1());
    cards->keySector = settings::read(settings::IC_SecNr);
    cards->attempts = ini.readInteger(s, QStringLiteral("Attempts"), 3);
    // Present 0 removes both cards but leaves the reader present.
    const bool present = ini.readInteger(s, QStringLiteral("Present"), 1) != 0;
    cards->sle4442Present = present;
    cards->mifarePresent = present;
    return cards;
}

} // namespace kv::devices
