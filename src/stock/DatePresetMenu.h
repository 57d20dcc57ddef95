#pragma once
#include <QMenu>
#include <functional>

class QDateEdit;
class QToolButton;

namespace kv::stock {

// The date presets of the query windows (今天, 本周 from Monday, 本月, 本年, 所有, all
// ending today), dropped down below the button: each sets both dates and runs the query.
QMenu *datePresetMenu(QToolButton *button, QDateEdit *from, QDateEdit *to, std::function<void()> run);

} // namespace kv::stock
