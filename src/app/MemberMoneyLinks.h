#pragma once

namespace kv::app {

class TF_Report;

// The payments hub as the reports panel's "会员交费统计": the payment history alone.
void WireMemberMoney(TF_Report &report);

} // namespace kv::app
