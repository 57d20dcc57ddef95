#pragma once
#include "util/Settings.h"
#include <QString>
#include <QStringList>

// What the print settings windows write to Sys_Setup.ini, without their widgets.
namespace kv::admin {

// The keys of the fields that refusals of the 58 mm receipt focus; each window maps
// them to its widgets.
namespace print58Field {
inline const QString Printer = QStringLiteral("print58.printer");
inline const QString Logo = QStringLiteral("print58.logo");
inline const QString QrCode = QStringLiteral("print58.qrCode");
} // namespace print58Field

// The receipt layout of one kind as the operator entered it.
struct Print58Entry {
    QString printer;  // the chosen entry or a typed device path
    settings::Receipt58 layout;
    QString copies;   // as typed; empty or 0 is 1
    QString feed;     // as typed; empty or 0 is 10
};

// The printer name of an entry: the text after the first " on " when there is one.
QString printerName(const QString &entry);
// Writes the printer into [Print58] and the layout into [Print58_<kind>]; pictures that
// are switched off are stored empty. Throws data::SaveRefused for an entry without a
// printer or with a picture switched on and no file.
void savePrint58(int kind, const Print58Entry &e);

// The receipt switches, layouts and pole-display port of "打印设置".
struct PrintChoices {
    bool print[6] = {};
    int layout[6] = {};
    int poleDisplay = 0; // 0 none, n COMn
};
PrintChoices readPrintChoices();
void savePrintChoices(const PrintChoices &c);
// Whether the sale prints raw receipts, so Home opens the drawer.
bool cashDrawerKey(const PrintChoices &c);

} // namespace kv::admin
