#pragma once
#include <functional>

class QWidget;

// Windows that one module opens and another builds; app installs them.
namespace kv::widgets {

// Shows the login again to change the operator without restarting (the shift
// handover). Ends the process unless someone logs in.
void setChangeOperator(std::function<void(QWidget *parent)> show);
void ChangeOperator(QWidget *parent);

} // namespace kv::widgets
