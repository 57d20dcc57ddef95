/*
 * Reads a member's card number from an SLE4442 or a Mifare card through the two injected reader
 * libraries and reports each failure to the operator in a message box. Each read reopens its
 * library on the configured port, first releasing the handle kept from the previous read. It
 * leaves the new handle open for the next read or the destructor. The card password is read from
 * the settings and deciphered, with the factory default used when it is empty or cannot be read.
 * cardNumberText turns the raw bytes into text, and installCardReaders picks simulated or PC/SC
 * libraries and hands the readers to data::setCardReader.
 */
#include "devices/CardReaders.h"
#include "devices/CardSettings.h"
#include "devices/CardSimulator.h"
#include "devices/PcscCard.h"
#include "util/Dialogs.h"
#include "util/Gbk.h"
#include "util/Settings.h"
#include "util/StringCipher.h"
#include <QLoggingCategory>

namespace kv::devices {

Q_LOGGING_CATEGORY(kvCard, "kv.card")

namespace {
const char Sle4442Default[] = "ffffff";
const char MifareDefault[] = "ffffffffffff";

// Every message uses the information caption and icon and is shown over owner.
void say(QWidget *owner, const char *text)
{
    ui::message(QString::fromUtf8(text), ui::InfoCaption, ui::Icon::Information, owner);
}

// The stored card password in clear; empty (or enciphered empty) is the factory default.
QString cardPassword(const char *factoryDefault)
{
    QString pwd;
    try {
        pwd = cardPasswordReading(settings::read(settings::IC_ICPWD)).trimmed();
    } catch (const std::exception &) {
        pwd.clear();
    }
    return pwd.isEmpty() ? QString::fromLatin1(factoryDefault) : pwd;
}

// Bytes 0x00 to 0x20 (space included) and DEL count as blank.
bool isBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; }
} // namespace

QString cardNumberText(const QByteArray &bytes, char end)
{
    QByteArray b = bytes;
    // With end '\0', the bytes "  A123\0\0" are cut to "  A123" and trimmed to "A123".
    const int stop = b.indexOf(end);
    if (stop >= 0)
        b.truncate(stop);
    qsizetype from = 0, to = b.size();
    while (from < to && isBlankOrControl(b.at(from)))
        ++from;
    while (to > from && isBlankOrControl(b.at(to - 1)))
        --to;
    // Control bytes inside a number (a NUL among them) would reach the member lookup and
    // the database as they are: they are no part of any number.
    QByteArray number = b.mid(from, to - from);
    const qsizetype before = number.size();
    // Inside the number only control bytes go; spaces stay, so "A 1\x01" "2" becomes "A 12".
    number.removeIf([](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
    if (number.size() != before)
        qCWarning(kvCard, "card number with control characters inside; they are left out");
    return gbk::decode(number);
}

CardReaders::CardReaders(std::unique_ptr<Sle4442Library> sle4442, std::unique_ptr<MifareLibrary> mifare)
    : m_ic(std::move(sle4442)), m_rf(std::move(mifare))
{
}

CardReaders::~CardReaders()
{
    // A handle above 0 is an open one; 0 marks none.
    if (m_icHandle > 0)
        m_ic->ic_exit(m_icHandle);
    if (m_rfHandle > 0)
        m_rf->rf_exit(m_rfHandle);
}

bool CardReaders::Read4442Card(QWidget *owner, QString &cardNo)
{
    const int port = settings::read(settings::IC_ICdk);
    // The previous handle is released before auto_init, so repeated reads never hold two.
    if (m_icHandle > 0)
        m_ic->ic_exit(m_icHandle);
    m_icHandle = m_ic->auto_init(port, 9600);
    if (m_icHandle <= 0) {
        // Set back to 0 so neither the destructor nor the next read exits a handle that failed.
        m_icHandle = 0;
        say(owner, "打开读卡器失败！");
        return false;
    }
    m_icStatus = m_ic->chk_4442(m_icHandle);
    if (m_icStatus != 0) {
        say(owner, "没找到卡片，请插入4442卡！");
        return false;
    }
    // The card locks for good after three wrong codes, and reading needs none: the code
    // is presented only while a wrong one cannot use the last attempt.
    const QByteArray code = QByteArray::fromHex(cardPassword(Sle4442Default).toLatin1());
    const int attempts = m_ic->rsct_4442(m_icHandle);
    // With 3 or 2 attempts left and a 3-byte code, the code is presented. With 1 or 0 left, only
    // the message is shown. A counter below 0 gives neither, and the read goes on in every case.
    if (attempts >= MinAttemptsToPresent && code.size() == 3) {
        m_icStatus = m_ic->csc_4442(m_icHandle, 3, code);
        // A wrong code is reported but does not stop the read, since reading needs no code.
        if (m_icStatus != 0)
            say(owner, "卡片密码错误！");
    } else if (attempts >= 0) {
        say(owner, "卡片密码错误！");
    }
    QByteArray data;
    // 20 bytes from offset 32, where the number is kept, padded with NUL.
    m_icStatus = m_ic->srd_4442(m_icHandle, 32, 20, data);
    if (m_icStatus != 0) {
        say(owner, "读IC卡数据失败！");
        return false;
    }
    cardNo = cardNumberText(data.left(20), '\0');
    m_ic->dv_beep(m_icHandle, 10);
    return true;
}

bool CardReaders::ReadMifareCard(QWidget *owner, QString &cardNo)
{
    const int port = settings::read(settings::IC_ICdk);
    // The previous card is halted and reset before its handle is exited and the library reopened.
    if (m_rfHandle > 0) {
        m_rf->rf_halt(m_rfHandle);
        m_rf->rf_reset(m_rfHandle, 10);
        m_rf->rf_exit(m_rfHandle);
    }
    m_rfHandle = m_rf->rf_init(port, 115200);
    if (m_rfHandle <= 0) {
        m_rfHandle = 0;
        say(owner, "打开读卡器失败！");
        return false;
    }
    const int sector = settings::read(settings::IC_SecNr);
    // Halts and resets the card after every outcome past init, leaving the handle open for the
    // next read's cleanup.
    const auto settle = [this] {
        m_rf->rf_halt(m_rfHandle);
        m_rf->rf_reset(m_rfHandle, 10);
    };
    // Key A (mode 0) of the configured sector, in hex.
    m_rfStatus = m_rf->rf_load_key_hex(m_rfHandle, 0, sector, cardPassword(MifareDefault));
    quint32 serial = 0;
    m_rfStatus = m_rf->rf_card(m_rfHandle, 1, serial);
    if (m_rfStatus != 0) {
        say(owner, "没有发现IC卡或读卡器关闭！");
        settle();
        return false;
    }
    m_rfStatus = m_rf->rf_authentication(m_rfHandle, 0, sector);
    if (m_rfStatus != 0) {
        // A card answered: a wrong key, not a dead reader.
        say(owner, "卡片密码错误！");
        settle();
        return false;
    }
    QByteArray data;
    // The block comes from IC_adr and must lie in the sector just authenticated.
    m_rfStatus = m_rf->rf_read(m_rfHandle, settings::read(settings::IC_adr), data);
    if (m_rfStatus != 0) {
        say(owner, "读IC卡失败！");
        settle();
        return false;
    }
    settle();
    m_rf->rf_beep(m_rfHandle, 10);
    // A block "A123" followed by twelve FF bytes gives "A123".
    cardNo = cardNumberText(data.left(16), '\xff');
    return true;
}

void installCardReaders()
{
    // Any value other than exactly "simulator" selects PC/SC.
    if (settings::read(settings::IC_Backend) == QLatin1String("simulator")) {
        auto cards = simulatedCardsFromSettings();
        data::setCardReader(std::make_unique<CardReaders>(simulatedSle4442(cards), simulatedMifare(cards)));
        return;
    }
    data::setCardReader(std::make_unique<CardReaders>(pcscSle4442(), pcscMifare()));
}

} // namespace kv::devices
