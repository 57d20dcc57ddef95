/*
 * Points the same button name, AdvShapeButton2, on the reports panel and on the member panel at
 * the payments hub, in a different mode for each.
 */
#include "app/MemberMoneyLinks.h"
#include "app/LauncherFrame.h"
#include "app/MemberLinks.h"
#include "members/TF_Member_Money.h"

namespace kv::app {

namespace {
// The mode is captured by value, so every window this factory opens gets that mode.
LauncherFrame::Factory hub(members::TF_Member_Money::Mode mode)
{
    return [mode](QWidget *parent) -> std::unique_ptr<QDialog> {
        return std::make_unique<members::TF_Member_Money>(mode, parent);
    };
}
} // namespace

void WireMemberMoney(TF_Report &report)
{
    report.setForm(QStringLiteral("AdvShapeButton2"), hub(members::TF_Member_Money::Mode::HistoryOnly));
}

void WireMemberMoney(TF_Member &panel)
{
    panel.setForm(QStringLiteral("AdvShapeButton2"), hub(members::TF_Member_Money::Mode::Full));
}

} // namespace kv::app
