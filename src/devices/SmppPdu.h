#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

// SMPP 3.4 PDUs, packed and unpacked through libsmpp34.
namespace kv::devices::smpp {

inline constexpr uint32_t BindTransmitter = 0x00000002;
inline constexpr uint32_t BindTransmitterResp = 0x80000002;
inline constexpr uint32_t SubmitSm = 0x00000004;
inline constexpr uint32_t SubmitSmResp = 0x80000004;
inline constexpr uint32_t DeliverSm = 0x00000005;
inline constexpr uint32_t DeliverSmResp = 0x80000005;
inline constexpr uint32_t Unbind = 0x00000006;
inline constexpr uint32_t UnbindResp = 0x80000006;
inline constexpr uint32_t EnquireLink = 0x00000015;
inline constexpr uint32_t EnquireLinkResp = 0x80000015;
inline constexpr uint32_t GenericNack = 0x80000000;

// Longest PDU either side may send; a longer length field ends the session.
inline constexpr int MaxPduSize = 4096;

// Longest system_id and password a bind carries.
inline constexpr int MaxSystemId = 15;
inline constexpr int MaxPassword = 8;

struct Header {
    uint32_t length = 0;
    uint32_t id = 0;
    uint32_t status = 0;
    uint32_t seq = 0;
};

// Takes one whole PDU off the front of the buffer, when it holds one. A length that
// cannot be a PDU empties the buffer and answers an empty array with bad set.
std::optional<QByteArray> takePdu(QByteArray &buffer, bool *bad = nullptr);
Header header(const QByteArray &pdu);

struct Bind {
    QByteArray systemId;
    QByteArray password;
};

struct Submit {
    uint8_t sourceTon = 0;
    uint8_t sourceNpi = 0;
    QByteArray source;
    uint8_t destTon = 0;
    uint8_t destNpi = 1;
    QByteArray dest;
    uint8_t esmClass = 0;
    uint8_t dataCoding = 0;
    QByteArray message; // short_message, user data header included
};

QByteArray bindTransmitter(uint32_t seq, const Bind &bind);
std::optional<Bind> parseBindTransmitter(const QByteArray &pdu);
QByteArray bindTransmitterResp(uint32_t seq, uint32_t status, const QByteArray &systemId);
QByteArray submitSm(uint32_t seq, const Submit &submit);
std::optional<Submit> parseSubmitSm(const QByteArray &pdu);
QByteArray submitSmResp(uint32_t seq, uint32_t status, const QByteArray &messageId);
QByteArray deliverSmResp(uint32_t seq);
// enquire_link, enquire_link_resp, unbind, unbind_resp, generic_nack.
QByteArray headerOnly(uint32_t id, uint32_t seq, uint32_t status = 0);

// One short message of a text: its data coding, esm_class and short_message.
struct Part {
    uint8_t dataCoding = 0;
    uint8_t esmClass = 0;
    QByteArray message;
};
// Plain ASCII goes as default-alphabet octets (160 a message, 153 a part), anything
// else as UCS-2 (70 characters, 67 a part); a longer text is split with a
// concatenation header carrying the reference number.
QList<Part> splitText(const QString &text, uint8_t reference);
// The text of the parts of one message, joined again (for the test centre).
QString joinParts(const QList<Part> &parts);

} // namespace kv::devices::smpp
