#pragma once

namespace kv::app {

class TF_Member;
class TF_Report;

// The payments hub as the reports panel's "会员交费统计": the payment history alone.
void WireMemberMoney(TF_Report &report);
// The member panel's "会员交费": the hub with its three tabs.
void WireMemberMoney(TF_Member &panel);

} // namespace kv::app
