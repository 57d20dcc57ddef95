#pragma once
#include "data/MemberCardReader.h"
#include "devices/CardLibraries.h"
#include <memory>

namespace kv::devices {

// The member-card readers over their two libraries. Each keeps its handle from one read
// to the next and closes it at the start of the next.
class CardReaders : public data::MemberCardReader {
public:
    CardReaders(std::unique_ptr<Sle4442Library> sle4442, std::unique_ptr<MifareLibrary> mifare);
    ~CardReaders() override;

    bool Read4442Card(QWidget *owner, QString &cardNo) override;
    bool ReadMifareCard(QWidget *owner, QString &cardNo) override;

    // Attempts that must remain before the security code is presented: a wrong code
    // then never uses the card's last attempt.
    static constexpr int MinAttemptsToPresent = 2;

private:
    std::unique_ptr<Sle4442Library> m_ic;
    std::unique_ptr<MifareLibrary> m_rf;
    int m_icHandle = 0;
    int m_icStatus = 0;
    int m_rfHandle = 0;
    int m_rfStatus = 0;
};

// The card number in the bytes read: up to the first end byte, without leading and
// trailing blanks and control characters, and without control characters inside.
QString cardNumberText(const QByteArray &bytes, char end);

// Builds the readers [IC] Backend asks for ("simulator": the simulator of
// [IC_Simulator]; anything else PC/SC) and installs them with setCardReader.
void installCardReaders();

} // namespace kv::devices
