#include "widgets/Openers.h"

namespace kv::widgets {

namespace {
ChangeOperatorFn &changeOperatorSlot()
{
    static ChangeOperatorFn f;
    return f;
}
SystemParametersFn &systemParametersSlot()
{
    static SystemParametersFn f;
    return f;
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
