#pragma once
#include "devices/CardLibraries.h"
#include <memory>

namespace kv::devices {

// The reader libraries over PC/SC (pcsc-lite). The reader is Sys_Setup.ini [IC]
// Reader, else the first with a card, else the first. No daemon or no reader fails the
// open. Mifare uses the storage-card commands of PC/SC part 3; SLE4442 the storage-card
// pseudo-APDUs of the common contact readers (select card type, read, read the error
// counter, present the code).
std::unique_ptr<Sle4442Library> pcscSle4442();
std::unique_ptr<MifareLibrary> pcscMifare();

} // namespace kv::devices
