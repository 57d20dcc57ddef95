#pragma once

class QTabWidget;

namespace kv::widgets {

// A tab widget lays itself out and repaints itself whole at every layout request it
// gets, and a page's child that shows, hides or changes its size sends one up: a picker
// shown or a list's count arriving repainted the whole page and its tab bar. With this,
// a request that leaves the tab widget's size and its tab bar's as they were only tells
// the window's layout that the pages' sizes may have changed; what changed repaints
// itself.
void quietTabs(QTabWidget *tabs);

} // namespace kv::widgets
