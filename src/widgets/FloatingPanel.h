#pragma once

class QWidget;

namespace kv::widgets {

// A picker panel placed over the top of the list below it, as a drop-down is: taken out
// of its window's layout, it follows that list's place and width and covers the given
// share of its height. Showing or hiding it then lays nothing else out again, and the
// window repaints only the panel's area, where a panel in the layout moved and repainted
// the whole page each time.
void floatOver(QWidget *panel, QWidget *below, int percentOfHeight = 50);

} // namespace kv::widgets
