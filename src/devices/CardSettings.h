#pragma once
#include "data/Tx.h"
#include <QString>
#include <functional>

class QWidget;

namespace kv::devices {

// The keys of the fields that refusals of the IC card settings focus; each window maps
// them to its widgets.
namespace cardGroupField {
inline const QString Password = QStringLiteral("cardGroup.password");
} // namespace cardGroupField

// The card-reader group that the card settings window and the parameters window edit:
// the card columns of Sys_Parameter and this desk's copy in Sys_Setup.ini [IC].
struct CardGroup {
    bool enabled = false; // IC / ICzt
    int kind = 0;         // IC_LX / IClx: 0 SLE4442, 1 Mifare
    int port = 0;         // IC_DK / ICdk
    QString password;     // as typed, in clear; stored enciphered
};

// This desk's copy, the password deciphered (empty when it cannot be read).
CardGroup readCardGroup();
// The card password as stored, read the one way that gives a card's code (6 or 12 hex
// digits): an older installation's plain "888888" also has the cipher's form, and every
// wrong code uses up one of a card's few attempts, so a card never gets both readings.
QString cardPasswordReading(const QString &stored);
// The length rule of the kind's password while the reader is on; refuses naming
// cardGroupField::Password.
void checkCardGroup(const CardGroup &g);
// The check, then the card columns of Sys_Parameter; runs inside the caller's transaction.
void saveCardGroup(data::Tx &, const CardGroup &g);
// This desk's copy of a committed group; an empty password is written empty.
void writeCardGroupCopy(const CardGroup &g);
// The whole save: the caller's own writes (if any) and the group in one transaction, then
// the copy in [IC] and after(), both only once committed. Refusals and errors are shown
// over the parent; true when everything was written.
bool runCardGroupSave(const CardGroup &g, QWidget *parent, const std::function<void(data::Tx &)> &alsoWrite = {},
                      const std::function<void()> &after = {});

// The hint under the password field for a card kind.
QString cardPasswordHint(int kind);

} // namespace kv::devices

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace kv::devices {

// The controls of the group on a window: CheckBox23, ComboBox1, ComboBox2, Edit1, Label16.
struct CardGroupFields {
    QCheckBox *enabled = nullptr;
    QComboBox *kind = nullptr;
    QComboBox *port = nullptr;
    QLineEdit *password = nullptr;
    QLabel *hint = nullptr;

    // Shows the group; the hint follows the kind, the password is typed hidden, hex only.
    void bind(const CardGroup &g) const;
    CardGroup value() const;
};

} // namespace kv::devices
