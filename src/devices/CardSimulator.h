#pragma once
#include "devices/CardLibraries.h"
#include <QMap>
#include <QStringList>
#include <memory>

namespace kv::devices {

// What the simulated readers hold: one SLE4442 card and one Mifare card, and the calls
// made of them (never a code or key).
struct SimulatedCards {
    bool readerPresent = true;

    bool sle4442Present = true;
    QByteArray memory = QByteArray(256, '\xff'); // main memory
    QByteArray code = QByteArray::fromHex("ffffff");
    int attempts = 3; // the error counter
    bool counterReadable = true;
    bool failRead = false;

    bool mifarePresent = true;
    int keySector = 0;
    QByteArray keyA = QByteArray::fromHex("ffffffffffff");
    QMap<int, QByteArray> blocks; // 16 bytes each
    bool failMifareRead = false;

    QStringList calls;
    int openHandles = 0;

    // The card number as the shop writes it: 20 bytes at 32, padded with NUL.
    void setSle4442Number(const QByteArray &text);
    // A block holding the number ended by FF.
    void setMifareNumber(int block, const QByteArray &text);
};

std::unique_ptr<Sle4442Library> simulatedSle4442(std::shared_ptr<SimulatedCards> cards);
std::unique_ptr<MifareLibrary> simulatedMifare(std::shared_ptr<SimulatedCards> cards);

// The cards of Sys_Setup.ini [IC_Simulator]: Number (both cards), Code (6 hex digits),
// Key (12 hex digits), Attempts, Present (0: no card), for a whole-program test.
std::shared_ptr<SimulatedCards> simulatedCardsFromSettings();

} // namespace kv::devices
