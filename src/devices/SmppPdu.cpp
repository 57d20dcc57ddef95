/*
 * Builds and reads SMPP 3.4 PDUs and splits texts into short messages. Outgoing PDUs are filled as
 * zeroed libsmpp34 structs and packed into a stack buffer of MaxPduSize bytes, and incoming ones
 * are unpacked the same way. Nothing is built or read until the library is opened. takePdu and
 * header frame the byte stream on their own, reading big-endian header fields directly. splitText
 * and joinParts turn a text into parts and back, marking split parts with a concatenation header
 * and esm_class 0x40.
 */
#include "devices/SmppPdu.h"
#include "util/LazyLibrary.h"
#include <cstring>

extern "C" {
#include <smpp34.h>
#include <smpp34_structs.h>
#include <smpp34_params.h>
}

// libsmpp34 is opened with the first message to an SMS centre.
#define SMPP(fn) KV_LAZY(KV_SONAME_SMPP34, fn)

namespace kv::devices::smpp {

namespace {
constexpr int MaxPdu = MaxPduSize;

// Reads four bytes as a big-endian unsigned number, the byte order of every SMPP header field; the
// bytes go through unsigned char so a byte such as 0x80 does not sign-extend.
uint32_t be32(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return (uint32_t(u[0]) << 24) | (uint32_t(u[1]) << 16) | (uint32_t(u[2]) << 8) | uint32_t(u[3]);
}

// Answers an empty array when the library cannot be opened or smpp34_pack fails, so callers get no
// bytes to send rather than a partial PDU.
template <class T> QByteArray pack(uint32_t type, T &pdu)
{
    uint8_t buf[MaxPdu];
    int len = 0;
    if (!lazy::open(KV_SONAME_SMPP34))
        return {};
    if (SMPP(smpp34_pack)(type, buf, sizeof buf, &len, &pdu) != 0)
        return {};
    return QByteArray(reinterpret_cast<const char *>(buf), len);
}

template <class T> bool unpack(uint32_t type, T &pdu, const QByteArray &bytes)
{
    // Zeroed before anything else, so a failed open or unpack leaves no stale fields in the
    // caller's struct.
    std::memset(&pdu, 0, sizeof pdu);
    if (!lazy::open(KV_SONAME_SMPP34))
        return false;
    return SMPP(smpp34_unpack)(type, &pdu, reinterpret_cast<const uint8_t *>(bytes.constData()), int(bytes.size())) == 0;
}

// Copies at most size - 1 bytes and always ends with a NUL; a 20-byte id into a 16-byte field
// keeps its first 15 bytes.
void copyText(uint8_t *dest, size_t size, const QByteArray &src)
{
    const size_t n = std::min(size - 1, size_t(src.size()));
    std::memcpy(dest, src.constData(), n);
    dest[n] = 0;
}

QByteArray cText(const uint8_t *p, size_t size)
{
    // Stops at the first NUL or after size bytes, whichever comes first, so a field filled to its
    // full width is still read.
    return QByteArray(reinterpret_cast<const char *>(p), int(strnlen(reinterpret_cast<const char *>(p), size)));
}

bool asciiOnly(const QString &text)
{
    for (QChar c : text) {
        // Lets through only printable ASCII (0x20 to 0x7e) plus line feed and carriage return; a
        // tab or any accented letter sends the text down the UCS-2 path.
        if (c.unicode() > 0x7e || (c.unicode() < 0x20 && c != u'\n' && c != u'\r'))
            return false;
    }
    return true;
}
} // namespace

std::optional<QByteArray> takePdu(QByteArray &buffer, bool *bad)
{
    if (bad)
        *bad = false;
    if (buffer.size() < 4)
        return std::nullopt;
    // The length field counts the whole PDU, header included, so anything under the 16-byte
    // header, or over MaxPdu, cannot be a PDU.
    const uint32_t len = be32(buffer.constData());
    if (len < 16 || len > MaxPdu) {
        // With a bad length the stream can no longer be framed, so everything buffered is dropped
        // instead of scanning for the next PDU.
        buffer.clear();
        if (bad)
            *bad = true;
        return std::nullopt;
    }
    // A partial PDU stays in the buffer until more bytes arrive; a buffer of 20 bytes whose length
    // field says 16 yields 16 bytes and keeps the last 4.
    if (uint32_t(buffer.size()) < len)
        return std::nullopt;
    QByteArray pdu = buffer.left(int(len));
    buffer.remove(0, int(len));
    return pdu;
}

Header header(const QByteArray &pdu)
{
    Header h;
    // A PDU shorter than a header answers an all-zero Header.
    if (pdu.size() >= 16) {
        h.length = be32(pdu.constData());
        h.id = be32(pdu.constData() + 4);
        h.status = be32(pdu.constData() + 8);
        h.seq = be32(pdu.constData() + 12);
    }
    return h;
}

QByteArray bindTransmitter(uint32_t seq, const Bind &bind)
{
    bind_transmitter_t b;
    std::memset(&b, 0, sizeof b);
    b.command_id = BIND_TRANSMITTER;
    b.sequence_number = seq;
    copyText(b.system_id, sizeof b.system_id, bind.systemId);
    copyText(b.password, sizeof b.password, bind.password);
    b.interface_version = SMPP_VERSION;
    return pack(BIND_TRANSMITTER, b);
}

std::optional<Bind> parseBindTransmitter(const QByteArray &pdu)
{
    bind_transmitter_t b;
    if (!unpack(BIND_TRANSMITTER, b, pdu))
        return std::nullopt;
    return Bind{cText(b.system_id, sizeof b.system_id), cText(b.password, sizeof b.password)};
}

QByteArray bindTransmitterResp(uint32_t seq, uint32_t status, const QByteArray &systemId)
{
    bind_transmitter_resp_t r;
    std::memset(&r, 0, sizeof r);
    r.command_id = BIND_TRANSMITTER_RESP;
    r.command_status = status;
    r.sequence_number = seq;
    copyText(r.system_id, sizeof r.system_id, systemId);
    return pack(BIND_TRANSMITTER_RESP, r);
}

QByteArray submitSm(uint32_t seq, const Submit &s)
{
    submit_sm_t p;
    std::memset(&p, 0, sizeof p);
    p.command_id = SUBMIT_SM;
    p.sequence_number = seq;
    p.source_addr_ton = s.sourceTon;
    p.source_addr_npi = s.sourceNpi;
    copyText(p.source_addr, sizeof p.source_addr, s.source);
    p.dest_addr_ton = s.destTon;
    p.dest_addr_npi = s.destNpi;
    copyText(p.destination_addr, sizeof p.destination_addr, s.dest);
    p.esm_class = s.esmClass;
    p.data_coding = s.dataCoding;
    // short_message holds at most 254 octets here, and a longer message is cut to that.
    const int n = std::min(int(s.message.size()), 254);
    p.sm_length = uint8_t(n);
    std::memcpy(p.short_message, s.message.constData(), size_t(n));
    return pack(SUBMIT_SM, p);
}

std::optional<Submit> parseSubmitSm(const QByteArray &pdu)
{
    submit_sm_t p;
    if (!unpack(SUBMIT_SM, p, pdu))
        return std::nullopt;
    Submit s;
    s.sourceTon = p.source_addr_ton;
    s.sourceNpi = p.source_addr_npi;
    s.source = cText(p.source_addr, sizeof p.source_addr);
    s.destTon = p.dest_addr_ton;
    s.destNpi = p.dest_addr_npi;
    s.dest = cText(p.destination_addr, sizeof p.destination_addr);
    s.esmClass = p.esm_class;
    s.dataCoding = p.data_coding;
    s.message = QByteArray(reinterpret_cast<const char *>(p.short_message), p.sm_length);
    // Frees any tlv list the unpack attached, since only the fixed fields are copied out.
    if (p.tlv)
        SMPP(destroy_tlv)(p.tlv);
    return s;
}

QByteArray submitSmResp(uint32_t seq, uint32_t status, const QByteArray &messageId)
{
    submit_sm_resp_t r;
    std::memset(&r, 0, sizeof r);
    r.command_id = SUBMIT_SM_RESP;
    r.command_status = status;
    r.sequence_number = seq;
    copyText(r.message_id, sizeof r.message_id, messageId);
    return pack(SUBMIT_SM_RESP, r);
}

QByteArray deliverSmResp(uint32_t seq)
{
    deliver_sm_resp_t r;
    std::memset(&r, 0, sizeof r);
    r.command_id = DELIVER_SM_RESP;
    r.sequence_number = seq;
    return pack(DELIVER_SM_RESP, r);
}

QByteArray headerOnly(uint32_t id, uint32_t seq, uint32_t status)
{
    // Only command_id, command_status and sequence_number are set, so the same struct serves
    // whichever header-only id is asked for.
    generic_nack_t h; // every header-only PDU has this layout
    std::memset(&h, 0, sizeof h);
    h.command_id = id;
    h.command_status = status;
    h.sequence_number = seq;
    return pack(id, h);
}

QList<Part> splitText(const QString &text, uint8_t reference)
{
    QList<Part> out;
    if (asciiOnly(text)) {
        const QByteArray bytes = text.toLatin1();
        // Up to 160 octets goes as one part with no header. Above that, each part has 153 octets
        // after the 6-byte header; 200 octets give (200 + 152) / 153 = 2 parts, of 153 and 47
        // octets.
        if (bytes.size() <= 160)
            return {Part{0, 0, bytes}};
        const int total = int((bytes.size() + 152) / 153);
        for (int i = 0; i < total; ++i) {
            // 05 is the header length, then 00 03 open a concatenation element carrying the
            // reference, the part count and the 1-based part number; esm_class 0x40 marks that the
            // message starts with this header.
            QByteArray m("\x05\x00\x03", 3);
            m.append(char(reference)).append(char(total)).append(char(i + 1));
            m.append(bytes.mid(i * 153, 153));
            out.append(Part{0, 0x40, m});
        }
        return out;
    }
    // UTF-16 code units, never splitting a surrogate pair.
    const auto ucs2 = [](const QString &s) {
        QByteArray b;
        for (QChar c : s)
            b.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));
        return b;
    };
    // Counts UTF-16 code units, not characters, so a text of 70 units fits one part even if it
    // holds surrogate pairs.
    if (text.size() <= 70)
        return {Part{8, 0, ucs2(text)}};
    QStringList chunks;
    for (int pos = 0; pos < text.size();) {
        int n = std::min(67, int(text.size()) - pos);
        // When the 67th unit of a chunk is a high surrogate, the chunk takes 66 so the pair goes
        // whole into the next one; 100 units with no pairs split as 67 and 33.
        if (n == 67 && text.at(pos + n - 1).isHighSurrogate())
            --n;
        chunks.append(text.mid(pos, n));
        pos += n;
    }
    const int total = int(chunks.size());
    for (int i = 0; i < total; ++i) {
        QByteArray m("\x05\x00\x03", 3);
        m.append(char(reference)).append(char(total)).append(char(i + 1));
        m.append(ucs2(chunks.at(i)));
        out.append(Part{8, 0x40, m});
    }
    return out;
}

QString joinParts(const QList<Part> &parts)
{
    QString out;
    for (const Part &p : parts) {
        QByteArray body = p.message;
        // With esm_class 0x40 the first octet is the header length, so 1 plus that many octets are
        // skipped; for the 05 header that is 6.
        if ((p.esmClass & 0x40) && !body.isEmpty())
            body = body.mid(1 + uchar(body.at(0)));
        if (p.dataCoding == 8) {
            // UCS-2 is read back two octets at a time, high byte first; a last odd octet is
            // dropped.
            for (int i = 0; i + 1 < body.size(); i += 2)
                out.append(QChar(char16_t((uchar(body.at(i)) << 8) | uchar(body.at(i + 1)))));
        } else {
            out.append(QString::fromLatin1(body));
        }
    }
    return out;
}

} // namespace kv::devices::smpp
