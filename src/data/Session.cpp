/*
 * Keeps the session and SMS session as process-wide function-local statics, builds the admin's
 * all-allowed rights string, tests one rights position, and lists the six rights modules with
 * their position captions.
 */
#include "data/Session.h"

namespace kv::data {

Session &session()
{
    static Session s;
    return s;
}

SmsSession &smsSession()
{
    static SmsSession s;
    return s;
}

QString AdminAllRights()
{
    // AdminRightsLength characters, each '1', so RightAllowed grants every position from 1 through
    // 58.
    return QString(AdminRightsLength, u'1');
}

bool RightAllowed(const QString &rights, int position)
{
    // Fails closed: a short, empty or garbled string grants nothing it does not spell out.
    if (position < 1 || position > rights.size())
        return false;
    // Position 1 reads the first character: for "101", position 2 is '0' and denies, and position
    // 4 is past the end and denies.
    return rights.at(position - 1) == u'1';
}

namespace rights {

namespace {
const char *const ConsumeCaptions[] = {
    "添加会员", "修改会员", "添加消费", "会员消费时修改本单积分", "消费时修改护理的单价及折扣",
    "消费时修改产品的单价及折扣", "消费时允许挂帐或欠款", "消费结帐时允许优惠", "单据作废", "套餐续费",
    "套餐退费", "会员回款", "储值交费", "储值退费", "积分增加", "积分减少", "提醒操作"};
const char *const MemberCaptions[] = {
    "添加会员", "修改会员", "删除会员", "打印会员信息", "导出会员信息", "导入会员信息", "会员换卡",
    "会员交费", "意向会员管理", "会员提醒操作", "会员挂失\\解挂"};
const char *const ReportCaptions[] = {
    "会员消费统计", "会员交费统计", "会员消费分析", "员工提成统计", "历史交班查询", "综合统计"};
const char *const StockCaptions[] = {
    "供货商设置", "期初建帐", "商品进货", "商品退货", "分店调拨", "库存查询", "产品变动查询",
    "显示成本价、进价、利润", "采购进货统计", "修改成本价"};
const char *const BasicCaptions[] = {
    "服务项目设置", "产品设置", "套餐设置", "会员卡类型设置", "提成方案设置", "促销方案设置", "员工信息设置",
    "操作员设置", "床位设置", "分店设置"};
const char *const SystemCaptions[] = {
    "备份数据库", "恢复数据库", "积分设置", "系统参数设置", "打印设置", "查看日志", "清除日志", "设置表格显示列"};

// Counts an array's entries at compile time, so each Module's count follows its caption list:
// ConsumeCaptions has 17, matching ConsumeAddMember through ConsumeReminders.
template <std::size_t N>
constexpr int countOf(const char *const (&)[N]) { return int(N); }

// field points to the Session member holding the module's rights string, so session().*field reads
// any module's rights in tree order.
const Module Modules[ModuleCount] = {
    {"会员消费", "M_Consume", &Session::ConsumeRights, ConsumeCaptions, countOf(ConsumeCaptions)},
    {"会员管理", "Member", &Session::MemberRights, MemberCaptions, countOf(MemberCaptions)},
    {"统计报表", "Report", &Session::ReportRights, ReportCaptions, countOf(ReportCaptions)},
    {"库存管理", "Stock", &Session::StockRights, StockCaptions, countOf(StockCaptions)},
    {"基本信息", "Basic_Settings", &Session::BasicRights, BasicCaptions, countOf(BasicCaptions)},
    {"系统设置", "System", &Session::SystemRights, SystemCaptions, countOf(SystemCaptions)},
};
} // namespace

const Module *modules() { return Modules; }

} // namespace rights

} // namespace kv::data
