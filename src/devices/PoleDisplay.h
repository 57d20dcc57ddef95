#pragma once
#include "util/Money.h"
#include <QString>

// The customer pole display on a serial port. One port is open per process; opening
// another closes it. Failures are silent: each call gives false and shows nothing.
namespace kv::devices {

// Opens COM<port> (Sys_Setup.ini [SerialPorts] COM<port>, by default /dev/ttyS<port-1>)
// at the baud rate, 8N1, and clears the display.
bool PoleDisplayOpen(int port, int baud);
// ESC s <kind> selects the indicator lamp, then ESC Q A <value> CR shows the value in its
// shortest form with a '.' ("12.5", "100", "0").
bool PoleDisplayShow(int kind, Money value);
bool PoleDisplayClear();
// Closes the port (the program's end does the same).
void PoleDisplayClose();

} // namespace kv::devices
