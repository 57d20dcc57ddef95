#pragma once

namespace kv::app {

class TF_Basic_Settings;
class TF_System;
class TForm1;

// Wires the system-panel buttons to the administration windows, and the backup offer
// into the exit sequence.
void WireAdmin(TF_System &frame, TForm1 &main);
// Installs the card readers and the caller-ID box, and wires "会员IC卡设置" and
// "会员来电记录".
void WireDevices(TForm1 &main);
// Wires "操作员设置" of the basic-settings panel.
void WireOperators(TF_Basic_Settings &frame);

} // namespace kv::app
