#pragma once

namespace kv::app {

class TF_Report;
class TForm1;

// Wires the reports panel's windows and the main window's shift button.
void WireReports(TF_Report &frame, TForm1 &main);

} // namespace kv::app
