#pragma once
#include "data/SavePattern.h"
#include <functional>

class QWidget;

namespace kv::data { class TRmoHelper; }

namespace kv::widgets {

// The save of every window: the body (a store's checks and writes) in one transaction,
// then what the operator sees. A refusal shows its text under its caption and puts the
// focus on the widget its field key maps to in the parent's window (fieldWidget); an error
// shows its text under "保存失败" (led by the outcome's sentence, the text behind it as the
// detail, when the shop can act on it) and the window keeps its input. True when committed.
// The body gets the save's data::Tx to hand to the store writes.
bool runSave(const data::SaveBody &body, QWidget *parent = nullptr);
bool runSave(data::TRmoHelper &helper, const data::SaveBody &body, QWidget *parent = nullptr);

// Shows how a save ended (nothing when it was saved); true when it was.
bool showOutcome(const data::SaveOutcome &outcome, QWidget *parent);

} // namespace kv::widgets
