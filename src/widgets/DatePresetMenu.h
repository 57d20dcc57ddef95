#pragma once
#include <functional>

class QDateEdit;
class QMenu;
class QToolButton;
class QWidget;

namespace kv::widgets {

// The date presets of a query window: 今天, 昨天 (where the window offers it), 本周 from
// Monday, 本月, 本年 and 所有, each ending today. Each sets both dates and runs the query.
// The menu belongs to the owner; the caller hangs it on its button.
QMenu *datePresetMenu(QWidget *owner, QDateEdit *from, QDateEdit *to, std::function<void()> run,
                      bool withYesterday = false);

// The menu opens at a click on the button, which is wide enough for its text and the arrow
// the style draws beside it.
void hangMenu(QToolButton *button, QMenu *menu);

} // namespace kv::widgets
