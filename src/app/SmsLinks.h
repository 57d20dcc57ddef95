#pragma once

namespace kv::app {

class TForm1;

// The SMS centre behind "短信中心", the preview of the automatic SMS and status panel 4.
void WireSms(TForm1 &w);

} // namespace kv::app
