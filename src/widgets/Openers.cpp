#include "widgets/Openers.h"

namespace kv::widgets {

namespace {
ChangeOperatorFn &changeOperatorSlot()
{
    static ChangeOperatorFn f;
    return f;
}
} // namespace

void setChangeOperator(ChangeOperatorFn show) { changeOperatorSlot() = std::move(show); }

bool ChangeOperator(QWidget *parent, const std::function<void()> &beforeEnd)
{
    return changeOperatorSlot() && changeOperatorSlot()(parent, beforeEnd);
}

} // namespace kv::widgets
