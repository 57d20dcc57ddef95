#pragma once

namespace kv::app {

class TF_System;
class TForm1;

// Wires the system-panel buttons to the administration windows.
void WireAdmin(TF_System &frame, TForm1 &main);

} // namespace kv::app
