/*
 * Drives PC/SC smart-card readers through pcsc-lite, giving the SLE4442 and Mifare card interfaces
 * the rest of the program calls. PcscLink holds one reader context and one card connection:
 * establish opens the library, a context and a chosen reader; connect attaches to the card;
 * command and transmit exchange APDUs. Sle4442 and Mifare each own a PcscLink and map their calls
 * onto PC/SC APDUs, returning 0 for success and nonzero for failure. Their init call must come
 * first: until establish succeeds every other call fails, and the Mifare key must be loaded before
 * authentication.
 */
#include "devices/PcscCard.h"
#include "util/LazyLibrary.h"
#include "util/Settings.h"
#include <QStringList>
#include <bit>
#include <vector>
#include <winscard.h>

// libpcsclite is opened when a card reader is first looked for.
#define PCSC(fn) KV_LAZY(KV_SONAME_PCSC, fn)

namespace kv::devices {

namespace {

// One reader connection: the context, the chosen reader and the card when connected.
class PcscLink {
public:
    ~PcscLink() { release(); }

    // Any earlier context and card are released first, so calling establish again starts over
    // rather than leaking a context. It fails when the library will not open, when no context
    // comes back, or when no reader is chosen; in that last case the context is released too.
    bool establish()
    {
        release();
        if (!lazy::open(KV_SONAME_PCSC))
            return false;
        if (PCSC(SCardEstablishContext)(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &m_context) != SCARD_S_SUCCESS) {
            m_context = 0;
            return false;
        }
        m_reader = chooseReader();
        if (m_reader.isEmpty()) {
            release();
            return false;
        }
        return true;
    }

    // Connecting twice is harmless: an existing card handle is kept. The card is opened shared,
    // letting it speak T=0 or T=1, and the protocol it chose is kept for transmit.
    bool connect()
    {
        if (m_card)
            return true;
        if (!m_context)
            return false;
        DWORD protocol = 0;
        if (PCSC(SCardConnect)(m_context, m_reader.constData(), SCARD_SHARE_SHARED, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1,
                         &m_card, &protocol) != SCARD_S_SUCCESS) {
            m_card = 0;
            return false;
        }
        m_protocol = protocol;
        return true;
    }

    // Only the card is dropped; the context and the chosen reader stay, so connect can attach to a
    // new card later.
    void disconnect(DWORD disposition = SCARD_LEAVE_CARD)
    {
        if (m_card)
            PCSC(SCardDisconnect)(m_card, disposition);
        m_card = 0;
    }

    void release()
    {
        disconnect();
        if (m_context)
            PCSC(SCardReleaseContext)(m_context);
        m_context = 0;
    }

    // Sends one command; the answer's data without its status words, and the status.
    bool transmit(const QByteArray &apdu, QByteArray &data, quint8 &sw1, quint8 &sw2)
    {
        // The buffer holds 256 data bytes plus the two status words.
        if (!m_card)
            return false;
        unsigned char answer[258];
        DWORD length = sizeof answer;
        // The protocol headers are the library's own data, looked up like its functions.
        static const auto *t0 = static_cast<const SCARD_IO_REQUEST *>(lazy::symbol(KV_SONAME_PCSC, "g_rgSCardT0Pci"));
        static const auto *t1 = static_cast<const SCARD_IO_REQUEST *>(lazy::symbol(KV_SONAME_PCSC, "g_rgSCardT1Pci"));
        // Any protocol other than T=1 uses the T=0 header.
        const SCARD_IO_REQUEST *pci = m_protocol == SCARD_PROTOCOL_T1 ? t1 : t0;
        if (PCSC(SCardTransmit)(m_card, pci, reinterpret_cast<const unsigned char *>(apdu.constData()), DWORD(apdu.size()),
                          nullptr, answer, &length) != SCARD_S_SUCCESS
            || length < 2)
            return false;
        data = QByteArray(reinterpret_cast<const char *>(answer), int(length - 2));
        sw1 = answer[length - 2];
        sw2 = answer[length - 1];
        return true;
    }

    // Only an answer ending in status 90 00 counts as success, and only then is data written, so a
    // failed call leaves the caller's buffer untouched.
    bool command(const QByteArray &apdu, QByteArray *data = nullptr)
    {
        QByteArray d;
        quint8 sw1 = 0, sw2 = 0;
        if (!transmit(apdu, d, sw1, sw2) || sw1 != 0x90 || sw2 != 0x00)
            return false;
        if (data)
            *data = d;
        return true;
    }

private:
    // SCardListReaders is called twice, once for the size and once for the names, which come back
    // as NUL-terminated strings ended by an empty one. With [IC] Reader set, an exact name wins,
    // then the first name beginning with it; if neither matches, nothing is chosen and establish
    // fails. Without the setting, a zero-timeout status query picks the first reader holding a
    // card, otherwise the first reader.
    QByteArray chooseReader()
    {
        DWORD size = 0;
        if (PCSC(SCardListReaders)(m_context, nullptr, nullptr, &size) != SCARD_S_SUCCESS || size == 0)
            return {};
        std::vector<char> buffer(size);
        if (PCSC(SCardListReaders)(m_context, nullptr, buffer.data(), &size) != SCARD_S_SUCCESS)
            return {};
        QList<QByteArray> readers;
        for (const char *p = buffer.data(); *p; p += strlen(p) + 1)
            readers << QByteArray(p);
        if (readers.isEmpty())
            return {};
        const QByteArray wanted = settings::read(settings::IC_Reader).toUtf8();
        if (!wanted.isEmpty()) {
            for (const QByteArray &r : readers)
                if (r == wanted)
                    return r;
            for (const QByteArray &r : readers)
                if (r.startsWith(wanted))
                    return r;
            return {};
        }
        std::vector<SCARD_READERSTATE> states(readers.size());
        for (qsizetype i = 0; i < readers.size(); ++i) {
            states[i] = {};
            states[i].szReader = readers[i].constData();
            states[i].dwCurrentState = SCARD_STATE_UNAWARE;
        }
        if (PCSC(SCardGetStatusChange)(m_context, 0, states.data(), DWORD(states.size())) == SCARD_S_SUCCESS)
            for (qsizetype i = 0; i < readers.size(); ++i)
                if (states[i].dwEventState & SCARD_STATE_PRESENT)
                    return readers[i];
        return readers.first();
    }

    SCARDCONTEXT m_context = 0;
    SCARDHANDLE m_card = 0;
    DWORD m_protocol = 0;
    QByteArray m_reader;
};

// Each value is cut to one byte, so computed ints such as an offset or a block number can sit in
// an APDU next to constants.
QByteArray bytes(std::initializer_list<int> b)
{
    QByteArray a;
    for (int x : b)
        a.append(char(x));
    return a;
}

// The handle that a successful init returns; no other call looks at the handle it is given.
constexpr int Handle = 1;

class Sle4442 : public Sle4442Library {
public:
    int auto_init(int, int) override { return m_link.establish() ? Handle : -1; }
    int ic_exit(int) override
    {
        m_link.release();
        return 0;
    }
    // Connecting happens here, so the check has to run before any read or code check. It returns 0
    // once the card is connected and accepts the card-type selection, and 1 otherwise.
    int chk_4442(int) override
    {
        // Select the card type: SLE4432/4442/4452.
        return m_link.connect() && m_link.command(bytes({0xFF, 0xA4, 0x00, 0x00, 0x01, 0x06})) ? 0 : 1;
    }
    int rsct_4442(int) override
    {
        QByteArray d;
        if (!m_link.command(bytes({0xFF, 0xB1, 0x00, 0x00, 0x04}), &d) || d.isEmpty())
            return -1;
        // The count of set bits among the low three bits of the first byte read: 0x07 gives 3 and
        // 0x06 gives 2. It returns -1 when the read fails or returns nothing.
        return std::popcount(unsigned(quint8(d.at(0)) & 0x07));
    }
    int csc_4442(int, int count, const QByteArray &code) override
    {
        // Only a three-byte code presented with a count of 3 is tried; anything else fails without
        // touching the card.
        if (count != 3 || code.size() != 3)
            return 1;
        QByteArray d;
        quint8 sw1 = 0, sw2 = 0;
        if (!m_link.transmit(bytes({0xFF, 0x20, 0x00, 0x00, 0x03}) + code, d, sw1, sw2))
            return 1;
        // SW2 is the error counter afterwards: all three bits set when the code was right.
        return sw1 == 0x90 && (sw2 & 0x07) == 0x07 ? 0 : 1;
    }
    int srd_4442(int, int offset, int length, QByteArray &data) override
    {
        // Offset and length must each fit in one APDU byte, and a reply shorter than the asked
        // length counts as a failure.
        if (offset < 0 || offset > 255 || length <= 0 || length > 255)
            return 1;
        return m_link.command(bytes({0xFF, 0xB0, 0x00, offset, length}), &data) && data.size() >= length ? 0 : 1;
    }
    int dv_beep(int, int) override { return 0; }

private:
    PcscLink m_link;
};

class Mifare : public MifareLibrary {
public:
    int rf_init(int, int) override { return m_link.establish() ? Handle : -1; }
    int rf_exit(int) override
    {
        m_link.release();
        return 0;
    }
    int rf_halt(int) override
    {
        // The context stays open, so the next rf_card connects again without a new init.
        m_link.disconnect();
        return 0;
    }
    int rf_reset(int, int) override { return 0; }
    int rf_load_key_hex(int, int mode, int, const QString &key) override
    {
        // The key is stored even when the call fails. Only mode 0 with a key of exactly six bytes
        // succeeds, and authentication checks the size again.
        m_key = QByteArray::fromHex(key.toLatin1());
        return mode == 0 && m_key.size() == 6 ? 0 : 1;
    }
    int rf_card(int, int, quint32 &serial) override
    {
        QByteArray uid;
        if (!m_link.connect() || !m_link.command(bytes({0xFF, 0xCA, 0x00, 0x00, 0x00}), &uid))
            return 1;
        // The first four UID bytes are packed least significant first: UID 04 A1 B2 C3 gives
        // serial 0xC3B2A104. A shorter UID leaves the high bytes zero.
        serial = 0;
        for (int i = 0; i < uid.size() && i < 4; ++i)
            serial |= quint32(quint8(uid.at(i))) << (8 * i);
        return 0;
    }
    int rf_authentication(int, int mode, int sector) override
    {
        // The sector's first block is sector × 4, so sector 5 authenticates block 20.
        if (mode != 0 || m_key.size() != 6 || sector < 0 || sector > 31)
            return 1;
        // Key A into the reader's key 0, then authenticate the sector's first block.
        if (!m_link.command(bytes({0xFF, 0x82, 0x00, 0x00, 0x06}) + m_key))
            return 1;
        return m_link.command(bytes({0xFF, 0x86, 0x00, 0x00, 0x05, 0x01, 0x00, sector * 4, 0x60, 0x00})) ? 0 : 1;
    }
    int rf_read(int, int block, QByteArray &data) override
    {
        // Each read asks for 16 bytes, and a shorter reply fails.
        if (block < 0 || block > 255)
            return 1;
        return m_link.command(bytes({0xFF, 0xB0, 0x00, block, 0x10}), &data) && data.size() >= 16 ? 0 : 1;
    }
    int rf_beep(int, int) override { return 0; }

private:
    PcscLink m_link;
    QByteArray m_key;
};

} // namespace

// Each instance owns its own PcscLink, so two of them hold separate contexts.
std::unique_ptr<Sle4442Library> pcscSle4442() { return std::make_unique<Sle4442>(); }
std::unique_ptr<MifareLibrary> pcscMifare() { return std::make_unique<Mifare>(); }

} // namespace kv::devices
