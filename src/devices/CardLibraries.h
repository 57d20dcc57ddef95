#pragma once
#include <QByteArray>
#include <QString>

namespace kv::devices {

// The calls the SLE4442 reader makes of its reader library. Results as such libraries
// give them: a handle above 0, else 0 for success.
class Sle4442Library {
public:
    virtual ~Sle4442Library() = default;
    virtual int auto_init(int port, int baud) = 0;
    virtual int ic_exit(int handle) = 0;
    // 0 when an SLE4442 card is in the reader.
    virtual int chk_4442(int handle) = 0;
    // Attempts left for the security code (0..3, from the card's error counter); below 0
    // when the counter cannot be read.
    virtual int rsct_4442(int handle) = 0;
    virtual int csc_4442(int handle, int count, const QByteArray &code) = 0;
    virtual int srd_4442(int handle, int offset, int length, QByteArray &data) = 0;
    virtual int dv_beep(int handle, int time) = 0;
};

// The calls the Mifare reader makes of its reader library.
class MifareLibrary {
public:
    virtual ~MifareLibrary() = default;
    virtual int rf_init(int port, int baud) = 0;
    virtual int rf_exit(int handle) = 0;
    virtual int rf_halt(int handle) = 0;
    virtual int rf_reset(int handle, int time) = 0;
    // Mode 0: key A of the sector, as 12 hex digits.
    virtual int rf_load_key_hex(int handle, int mode, int sector, const QString &key) = 0;
    // 0 when a card answered; its serial number.
    virtual int rf_card(int handle, int mode, quint32 &serial) = 0;
    virtual int rf_authentication(int handle, int mode, int sector) = 0;
    // 0 with the 16 bytes of the block.
    virtual int rf_read(int handle, int block, QByteArray &data) = 0;
    virtual int rf_beep(int handle, int time) = 0;
};

} // namespace kv::devices
