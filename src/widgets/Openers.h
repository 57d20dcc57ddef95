#pragma once
#include <functional>

class QWidget;

// Windows that one module opens and another builds; app installs them.
namespace kv::widgets {

// Shows the login again to change the operator without restarting (the shift
// handover). True when someone logged in; otherwise `beforeEnd` runs once and the
// process ends.
using ChangeOperatorFn = std::function<bool(QWidget *parent, const std::function<void()> &beforeEnd)>;
void setChangeOperator(ChangeOperatorFn show);
bool ChangeOperator(QWidget *parent, const std::function<void()> &beforeEnd = {});

// The system-parameters window, shown modally; unwired it shows nothing.
using SystemParametersFn = std::function<void(QWidget *parent)>;
void setSystemParametersWindow(SystemParametersFn show);
void openSystemParameters(QWidget *parent);

} // namespace kv::widgets
