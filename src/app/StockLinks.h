#pragma once

namespace kv::app {

class TF_Stock;

// Wires the stock-panel buttons to the stock windows.
void WireStock(TF_Stock &frame);

} // namespace kv::app
