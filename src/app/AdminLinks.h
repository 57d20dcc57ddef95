#pragma once

namespace kv::app {

class TF_Basic_Settings;
class TF_System;
class TForm1;

// Wires the system-panel buttons to the administration windows, and the backup offer
// into the exit sequence.
void WireAdmin(TF_System &frame, TForm1 &main);
// Wires "操作员设置" of the basic-settings panel.
void WireOperators(TF_Basic_Settings &frame);

} // namespace kv::app
