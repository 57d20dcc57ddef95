/*
 * Describes the built-in report templates and what each one may print. A table of kinds maps a
 * template base name to its caption, its variables and up to three detail datasets with their
 * fields. reportTemplates lists every file with a caption built from its kind and layout.
 * reportFields splits a file name into its base and trailing layout digit to find its kind. The
 * field and sample helpers give captions, number flags and specimen values, looked up by
 * lower-case field name; nothing here reads the disk.
 */
#include "widgets/ReportCatalogue.h"
#include <QFileInfo>
#include <QHash>

namespace kv::widgets {

namespace {

// Splits a space-separated list; runs of spaces yield no empty words, so "" gives an empty list.
QStringList words(const char *text) { return QString::fromUtf8(text).split(u' ', Qt::SkipEmptyParts); }

// Field lists of detail datasets, written as space-separated names and shared by several kinds
// below.
const char PackageLines[] = "id s_id s_name s_price Package_cs Package_dj zje Package_zq bz Services_lb Package_lx Package_TFCS";
const char ServiceLines[] = "id t_id s_name S_Price dj sl zje tcbz";
const char ProductLines[] = "id t_id p_name P_S_Price dj sl zje tcbz P_Specification";
const char PackageUses[] = "T_ID S_Name dj xfcs tcbz sycs";

// The figures of a shift or a period, as the shift receipt and the overall statistics print them.
const char Figures[] = "新增会员数 新增会员储值卡交费 新增会员套餐交费 新增会员实收 新增会员现金 新增会员信用卡 新增会员代金券 "
                       "会员交费储值卡交费 会员交费套餐交费 会员交费实收 会员交费现金 会员交费信用卡 会员交费代金券 会员交费储值卡 "
                       "储值卡退费 套餐退费 实退 会员退费现金 会员退费信用卡 会员退费代金券 "
                       "单次护理 产品消费 套餐消费 实收金额 会员消费现金 会员消费信用卡 会员消费代金券 会员消费储值卡 "
                       "会员还款现金 会员还款信用卡 会员还款代金券 会员还款储值卡 会员还款合计 "
                       "营业总额 现金收入 信用卡收入 代金券收入";
// The detail of one recorded handover.
const char Handover[] = "现金交费 信用卡交费 代金券交费 交费合计 现金消费 储值卡消费 信用卡消费 代金券消费 消费合计 "
                        "充值或购买套餐欠款 消费欠款 欠款合计 现金收入 信用卡收入 代金券收入";

// One template family, each string a space-separated word list; a dataset whose caption and fields
// are both empty is unused.
struct Kind {
    const char *base;
    const char *caption;
    const char *variables;
    const char *datasets[3][2]; // caption, fields
};

// Every kind has three files, its base plus a layout digit 0 to 2, and that digit also picks the
// layout caption from Layouts.
const Kind Kinds[] = {
    {"Member", "添加会员小票", "会员卡号 会员姓名 会员类型 联系电话 会员积分 卡内金额 到期日期 加入日期 美容顾问 操作员",
     {{"套餐项目", PackageLines}, {"", ""}, {"", ""}}},
    {"Card", "储值卡交费小票",
     "会员卡号 会员姓名 会员类型 会员积分 交费金额 实际存入 卡内金额 现金交费 信用卡交费 代金券交费 备注 美容顾问 操作员",
     {{"", ""}, {"", ""}, {"", ""}}},
    {"Package", "套餐交费小票", "会员卡号 会员姓名 会员积分 交费金额 套餐总值 现金交费 信用卡交费 代金券交费 备注 美容顾问 操作员",
     {{"套餐项目", PackageLines}, {"", ""}, {"", ""}}},
    {"Card_T", "储值卡退费小票",
     "会员卡号 会员姓名 会员类型 会员积分 卡内金额 退费金额 现金退费 信用卡退费 代金券退费 备注 操作员",
     {{"", ""}, {"", ""}, {"", ""}}},
    {"Package_T", "套餐退费小票", "会员卡号 会员姓名 会员积分 退费总值 退费金额 现金退费 信用卡退费 代金券退费 备注 操作员",
     {{"退费项目", PackageLines}, {"", ""}, {"", ""}}},
    {"Consumption", "会员消费小票",
     "会员卡号 会员类型 会员积分 卡内余额 联系电话 会员姓名 消费总额 本次积分 现金交费 储值卡交费 信用卡交费 代金券交费 "
     "找零金额 备注 操作员 车牌号码 品牌车型 发动机号 车架号码 生产年份 行驶里程 保险到期 年审到期",
     {{"服务", ServiceLines}, {"产品", ProductLines}, {"套餐消费", PackageUses}}},
};

// Indexed by a file's layout digit, so the order must stay in step with the digits: 0 is the 76 mm
// receipt.
const char *const Layouts[] = {"76毫米小票", "21X9.5厘米票据", "A4 票据"};

// Drops a single trailing digit: "report/Card_T1.rmf" gives "Card_T", while "Card12" gives
// "Card1", which matches no kind.
QString baseOf(const QString &file)
{
    QString base = QFileInfo(file).completeBaseName();
    if (!base.isEmpty() && base.back().isDigit())
        base.chop(1);
    return base;
}

// "Consumption2.rmf" gives 2; a base name not ending in a digit, or an empty one, gives -1.
int layoutOf(const QString &file)
{
    const QString base = QFileInfo(file).completeBaseName();
    return base.isEmpty() || !base.back().isDigit() ? -1 : base.back().digitValue();
}

} // namespace

// Six kinds times three layouts give 18 entries; with the six statistics files below there are 24
// in all.
QList<ReportTemplateEntry> reportTemplates()
{
    QList<ReportTemplateEntry> out;
    for (const Kind &k : Kinds)
        for (int n = 0; n < 3; ++n)
            out << ReportTemplateEntry{QStringLiteral("report/%1%2.rmf").arg(QLatin1String(k.base)).arg(n),
                                       QStringLiteral("%1（%2）").arg(QString::fromUtf8(k.caption), QString::fromUtf8(Layouts[n]))};
    // The shift and overall statistics files are not in Kinds, since their digits mean other paper
    // sizes than Layouts, so each caption is written out.
    out << ReportTemplateEntry{QStringLiteral("report/U_Change0.rmf"), QStringLiteral("交班统计（76毫米小票）")}
        << ReportTemplateEntry{QStringLiteral("report/U_Change1.rmf"), QStringLiteral("交班统计及历史交班明细（标准A4）")}
        << ReportTemplateEntry{QStringLiteral("report/U_Change2.rmf"), QStringLiteral("交班统计（58毫米小票）")}
        << ReportTemplateEntry{QStringLiteral("report/zhtj0.rmf"), QStringLiteral("综合统计（76毫米小票）")}
        << ReportTemplateEntry{QStringLiteral("report/zhtj1.rmf"), QStringLiteral("综合统计（标准A4）")}
        << ReportTemplateEntry{QStringLiteral("report/zhtj2.rmf"), QStringLiteral("综合统计（58毫米小票）")};
    return out;
}

// Matches the file name alone, ignoring folder and case; a file not in the catalogue is captioned
// by its own name.
QString reportCaption(const QString &file)
{
    const QString name = QFileInfo(file).fileName();
    for (const ReportTemplateEntry &e : reportTemplates())
        if (QFileInfo(e.file).fileName().compare(name, Qt::CaseInsensitive) == 0)
            return e.caption;
    return name;
}

// Returns empty fields for a name whose layout digit is missing or above 2, or whose base is
// unknown; bases are compared without regard to case.
ReportFields reportFields(const QString &file)
{
    ReportFields f;
    const QString base = baseOf(file);
    const int layout = layoutOf(file);
    if (layout < 0 || layout > 2)
        return f;
    for (const Kind &k : Kinds)
        if (base.compare(QLatin1String(k.base), Qt::CaseInsensitive) == 0) {
            f.variables = words(k.variables);
            for (int n = 0; n < 3; ++n)
                f.datasets[n] = {QString::fromUtf8(k.datasets[n][0]), words(k.datasets[n][1])};
            return f;
        }
    // Shift receipts print the two dates, the operator and the figures; layout 1 also gets the
    // handover words that are not already present, so no variable appears twice.
    if (base.compare(QLatin1String("U_Change"), Qt::CaseInsensitive) == 0) {
        f.variables = words("rq1 rq2 操作员") + words(Figures);
        if (layout == 1) // also the detail of a recorded handover
            for (const QString &v : words(Handover))
                if (!f.variables.contains(v))
                    f.variables << v;
    } else if (base.compare(QLatin1String("zhtj"), Qt::CaseInsensitive) == 0)
        f.variables = words("rq1 rq2 分店") + words(Figures);
    return f;
}

// Keys are lower case because the lookup lowers the field; a field not listed is its own caption.
QString fieldCaption(const QString &field)
{
    static const QHash<QString, QString> names{
        {"id", "编号"},          {"s_id", "项目编号"},   {"t_id", "项目编号"},     {"s_name", "名称"},
        {"s_price", "原价"},     {"p_name", "产品名称"}, {"p_s_price", "原价"},    {"package_cs", "次数"},
        {"package_dj", "单价"},  {"zje", "金额"},        {"package_zq", "有效期"}, {"bz", "备注"},
        {"services_lb", "类别"}, {"package_lx", "类型"}, {"package_tfcs", "已退次数"}, {"dj", "单价"},
        {"sl", "数量"},          {"tcbz", "员工"},       {"p_specification", "规格"}, {"xfcs", "消费次数"},
        {"sycs", "剩余次数"},
    };
    return names.value(field.toLower(), field);
}

// The same lower-case lookup; only these fields are flagged as numbers.
bool isNumberField(const QString &field)
{
    static const QStringList numbers{"s_price", "p_s_price", "package_cs", "package_dj", "zje", "package_tfcs",
                                     "dj",      "sl",        "xfcs",       "sycs"};
    return numbers.contains(field.toLower());
}

// Specimen values for a preview; any variable not listed, mostly the money figures, shows
// "100.00元".
QString sampleValue(const QString &variable)
{
    static const QHash<QString, QString> samples{
        {"会员卡号", "0000012"},     {"会员姓名", "张三"},          {"会员类型", "金卡"},
        {"联系电话", "13800138000"}, {"会员积分", "120分"},         {"本次积分", "16分"},
        {"车牌号码", "粤B12345"},    {"品牌车型", "大众帕萨特"},    {"发动机号", "EA888123"},
        {"车架号码", "LSVAA4189E2123456"}, {"生产年份", "2020"},    {"行驶里程", "35000"},
        {"保险到期", "2027-03-01"},  {"年审到期", "2027-05-01"},    {"到期日期", "2027-12-31"},
        {"加入日期", "2026-12-16"},  {"美容顾问", "李四"},          {"操作员", "管理员"},
        {"备注", "样张备注"},        {"找零金额", "找零金额：0.00元"}, {"退费总值", "退费总值：200.00元"},
        {"rq1", "2026-12-16 08:00:00"}, {"rq2", "2026-12-16 18:00:00"}, {"分店", "总店"},
        {"新增会员数", "2人"},
    };
    const auto it = samples.constFind(variable);
    return it != samples.constEnd() ? *it : QStringLiteral("100.00元");
}

// Rows 0 and 1 get different names and prices, sycs counts down as 5 then 4, and any other field
// falls back to its caption plus the row number, so "bz" in row 0 gives "备注1".
QString sampleFieldValue(const QString &field, int row)
{
    const QString f = field.toLower();
    if (f == u"id" || f == u"s_id" || f == u"t_id")
        return QString::number(row + 1);
    if (f == u"s_name")
        return row == 0 ? QStringLiteral("精致洗车") : QStringLiteral("全车打蜡");
    if (f == u"p_name")
        return row == 0 ? QStringLiteral("玻璃水") : QStringLiteral("雨刮片");
    if (f == u"tcbz")
        return row == 0 ? QStringLiteral("小李") : QStringLiteral("小王");
    if (f == u"sl" || f == u"xfcs" || f == u"package_cs" || f == u"package_tfcs")
        return QString::number(row + 1);
    if (f == u"sycs")
        return QString::number(5 - row);
    if (f == u"dj" || f == u"s_price" || f == u"p_s_price" || f == u"package_dj")
        return row == 0 ? QStringLiteral("30") : QStringLiteral("100");
    if (f == u"zje")
        return row == 0 ? QStringLiteral("30") : QStringLiteral("200");
    if (f == u"package_zq")
        return QStringLiteral("2027-12-31");
    if (f == u"p_specification")
        return QStringLiteral("2升");
    return fieldCaption(field) + QString::number(row + 1);
}

} // namespace kv::widgets
