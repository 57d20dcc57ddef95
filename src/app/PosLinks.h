#pragma once

namespace kv::app {

class TForm1;

// The consumption panel in place of its stand-in, F12's card read into its search, and
// the member windows it opens.
void WirePos(TForm1 &w);

} // namespace kv::app
