#pragma once

namespace kv::app {

class TF_Basic_Settings;

// Wires the basic-settings buttons to the catalogue windows.
void WireCatalogue(TF_Basic_Settings &frame);

} // namespace kv::app
