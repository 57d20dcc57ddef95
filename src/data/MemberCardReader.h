#pragma once
#include <QString>
#include <memory>

class QWidget;

namespace kv::data {

// The two member-card readers that Read_IC chooses between. The device module
// installs the real ones; until then the null reader reads no card. A reader shows its
// own failure messages over the owner window.
class MemberCardReader {
public:
    virtual ~MemberCardReader() = default;
    // Contact SLE4442 card: true with the card number.
    virtual bool Read4442Card(QWidget *owner, QString &cardNo) = 0;
    // Contactless Mifare card: true with the card number.
    virtual bool ReadMifareCard(QWidget *owner, QString &cardNo) = 0;
};

class NullCardReader : public MemberCardReader {
public:
    bool Read4442Card(QWidget *, QString &) override { return false; }
    bool ReadMifareCard(QWidget *, QString &) override { return false; }
};

// The reader of the process (the null reader until one is installed).
MemberCardReader &cardReader();
void setCardReader(std::unique_ptr<MemberCardReader> reader);

} // namespace kv::data
