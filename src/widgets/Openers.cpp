/*
 * Keeps the change-operator and system-parameters functions that the app installs, each in a
 * function-local static slot, and passes calls on to them. When nothing is installed,
 * ChangeOperator answers false without running beforeEnd, and openSystemParameters shows nothing.
 */
#include "widgets/Openers.h"
#include "util/OpenerSlot.h"

namespace kv::widgets {

namespace {
ChangeOperatorFn &changeOperatorSlot()
{
    static OpenerSlot<ChangeOperatorFn> f;
    return f.fn;
}
SystemParametersFn &systemParametersSlot()
{
    static OpenerSlot<SystemParametersFn> f;
    return f.fn;
}
} // namespace

void setChangeOperator(ChangeOperatorFn show) { changeOperatorSlot() = std::move(show); }

bool ChangeOperator(QWidget *parent, const std::function<void()> &beforeEnd)
{
    return changeOperatorSlot() && changeOperatorSlot()(parent, beforeEnd);
}

void setSystemParametersWindow(SystemParametersFn show) { systemParametersSlot() = std::move(show); }

void openSystemParameters(QWidget *parent)
{
    if (systemParametersSlot())
        systemParametersSlot()(parent);
}

} // namespace kv::widgets
