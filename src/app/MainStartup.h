#pragma once
#include <functional>

namespace kv::app {

class TForm1;

// At start-up, once the database is open, and at the shift handover: the login window.
// True when an operator logged in; otherwise `beforeEnd` runs once and the process ends.
bool RunLogin(TForm1 &w, bool changeOfOperator, const std::function<void()> &beforeEnd = {});
// After a login: the gateway sign-in of the operator's SMS account when it signs in at
// start; status panel 4 gets its result. False when nothing was started.
bool StartSmsSignIn(TForm1 &w);
// At start-up after the login: member states, Sys_Parameter, the card-reader mirror, the
// status hints, the points rules and the consumption panel's start state. False (after
// the message) when Sys_Parameter cannot be read.
bool LoadShopSettings(TForm1 &w);
// The reports, basic-settings, system and member panels, and the menu entries that click
// their buttons (an entry is enabled while its button is).
void InstallLauncherFrames(TForm1 &w);

} // namespace kv::app
