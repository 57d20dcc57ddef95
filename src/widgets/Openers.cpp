#include "widgets/Openers.h"

namespace kv::widgets {

namespace {
std::function<void(QWidget *)> &changeOperatorSlot()
{
    static std::function<void(QWidget *)> f;
    return f;
}
} // namespace

void setChangeOperator(std::function<void(QWidget *parent)> show) { changeOperatorSlot() = std::move(show); }

void ChangeOperator(QWidget *parent)
{
    if (changeOperatorSlot())
        changeOperatorSlot()(parent);
}

} // namespace kv::widgets
