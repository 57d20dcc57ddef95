/*
 * Computes the statistics figures of a shift or a date range: a count of new members, filtered
 * money sums over the payment records and the item lines, and totals derived from them. All are
 * held in a Figures object that can turn them into template variables. StatisticsFilter picks the
 * rows. shift() compares exact time texts and restricts by operator, while overall() uses whole
 * days through dayEnd and restricts by branch. periodCondition and periodParams turn a filter into
 * a where text with :v0 to :v2. computeFigures runs the count, then runSums for each table, and
 * finally computeTotals, which must come last because it reads the sums.
 */
#include "reports/Statistics.h"
#include "data/Kinds.h"
#include "data/TMyADOQuery.h"
#include "util/DateFormats.h"

namespace kv::reports {

namespace {

// figureInfo indexes this array by the figure's value, so each entry must stay at its own figure's
// position. The three arrears entries are marked not printed, and variables() leaves them out.
const FigureInfo Infos[FigureCount] = {
    {NewMembers, "新增会员数", "新增会员统计", "新增会员数："},
    {NewCard, "新增会员储值卡交费", "新增会员统计", "储值卡交费："},
    {NewPackage, "新增会员套餐交费", "新增会员统计", "套餐交费："},
    {NewPaid, "新增会员实收", "新增会员统计", "实收："},
    {NewCash, "新增会员现金", "新增会员 交费明细", "现金："},
    {NewCredit, "新增会员信用卡", "新增会员 交费明细", "信用卡："},
    {NewVoucher, "新增会员代金券", "新增会员 交费明细", "代金券："},
    {PayCard, "会员交费储值卡交费", "会员交费统计", "储值卡交费："},
    {PayPackage, "会员交费套餐交费", "会员交费统计", "套餐交费："},
    {PayPaid, "会员交费实收", "会员交费统计", "实收："},
    {PayCash, "会员交费现金", "会员交费 交费明细", "现金："},
    {PayCredit, "会员交费信用卡", "会员交费 交费明细", "信用卡："},
    {PayVoucher, "会员交费代金券", "会员交费 交费明细", "代金券："},
    {PayStored, "会员交费储值卡", "会员交费 交费明细", "储值卡："},
    {RefundCard, "储值卡退费", "会员退费统计", "储值卡退费："},
    {RefundPackage, "套餐退费", "会员退费统计", "套餐退费："},
    {RefundPaid, "实退", "会员退费统计", "实退："},
    {RefundCash, "会员退费现金", "退费明细", "现金："},
    {RefundCredit, "会员退费信用卡", "退费明细", "信用卡："},
    {RefundVoucher, "会员退费代金券", "退费明细", "代金券："},
    {SaleService, "单次护理", "会员消费数据", "单次项目："},
    {SaleProduct, "产品消费", "会员消费数据", "产品消费："},
    {SalePackage, "套餐消费", "会员消费数据", "套餐消费："},
    {SalePaid, "实收金额", "会员消费数据", "实收金额："},
    {SaleCash, "会员消费现金", "消费明细", "现金："},
    {SaleCredit, "会员消费信用卡", "消费明细", "信用卡："},
    {SaleVoucher, "会员消费代金券", "消费明细", "代金券："},
    {SaleStored, "会员消费储值卡", "消费明细", "储值卡："},
    {RepayCash, "会员还款现金", "会员还款明细", "现金："},
    {RepayCredit, "会员还款信用卡", "会员还款明细", "信用卡："},
    {RepayVoucher, "会员还款代金券", "会员还款明细", "代金券："},
    {RepayStored, "会员还款储值卡", "会员还款明细", "储值卡："},
    {RepayTotal, "会员还款合计", "会员还款明细", "合计："},
    {Total, "营业总额", "综合数据", "营业总额："},
    {TotalCash, "现金收入", "综合数据", "现金收入："},
    {TotalCredit, "信用卡收入", "综合数据", "信用卡收入："},
    {TotalVoucher, "代金券收入", "综合数据", "代金券："},
    {NewArrears, "新增会员欠款", "新增会员统计", "欠款：", false},
    {PayArrears, "会员交费欠款", "会员交费统计", "欠款：", false},
    {SaleArrears, "会员消费欠款", "会员消费数据", "欠款：", false},
};

// The payment rows each group sums.
const char NewRows[] = "fk_zt in (0, 1) and bz like '添加会员时交费;%'";
// The bz prefixes tell card top-ups from package payments, while NewRows's prefix marks payments
// made when a member is added.
const char PayRows[] = "fk_zt in (0, 1) and Consumption_ZT = 1 and (bz like '储值卡交费;%' or bz like '套餐交费;%')";
// fk_zt 4 and 5 are the card and package refunds, the same codes RefundCard and RefundPackage sum
// separately.
const char RefundRows[] = "fk_zt in (4, 5)";
const char SaleRows[] = "fk_zt = 2";
const char RepayRows[] = "fk_zt = 3";

// One aggregate of the payment records: column or expression, the rows, the figure.
struct Sum {
    Figure figure;
    const char *expr;
    const char *rows;
    // absolute wraps the sum in abs(), so the refund figures come out non-negative whatever sign
    // is stored; computeTotals then subtracts them.
    bool absolute = false;
};
const Sum PaymentSums[] = {
    {NewCard, "ss", "fk_zt = 0 and bz like '添加会员时交费;%'"},
    {NewPackage, "ss", "fk_zt = 1 and bz like '添加会员时交费;%'"},
    {NewPaid, "ss", NewRows},
    {NewCash, "xj", NewRows},
    {NewCredit, "xyk", NewRows},
    {NewVoucher, "djq", NewRows},
    {NewArrears, "ss - yh", NewRows},
    {PayCard, "ss", "fk_zt = 0 and bz like '储值卡交费;%'"},
    {PayPackage, "ss", "fk_zt = 1 and bz like '套餐交费;%'"},
    {PayPaid, "ss", PayRows},
    {PayCash, "xj", PayRows},
    {PayCredit, "xyk", PayRows},
    {PayVoucher, "djq", PayRows},
    {PayStored, "czk", PayRows},
    {PayArrears, "ss - yh", PayRows},
    {RefundCard, "ss", "fk_zt = 4", true},
    {RefundPackage, "ss", "fk_zt = 5", true},
    {RefundPaid, "ss", RefundRows, true},
    {RefundCash, "xj", RefundRows, true},
    {RefundCredit, "xyk", RefundRows, true},
    {RefundVoucher, "djq", RefundRows, true},
    {SalePaid, "ss", SaleRows},
    {SaleCash, "xj", SaleRows},
    {SaleCredit, "xyk", SaleRows},
    {SaleVoucher, "djq", SaleRows},
    {SaleStored, "czk", SaleRows},
    {SaleArrears, "ss - yh", SaleRows},
    {RepayCash, "xj", RepayRows},
    {RepayCredit, "xyk", RepayRows},
    {RepayVoucher, "djq", RepayRows},
    {RepayStored, "czk", RepayRows},
    {RepayTotal, "ss", RepayRows},
};
// The item sums name their kind codes as parameters, which runSums binds by name from SumKinds.
const Sum ItemSums[] = {
    {SaleService, "dj * sl", "zt = :serviceKind"},
    {SaleProduct, "dj * sl", "zt = :productKind"},
    {SalePackage, "dj * sl", "zt = :packageUseKind"},
};
// The item kinds the item sums name.
const struct {
    const char *name;
    data::ItemKind kind;
} SumKinds[] = {
    {"serviceKind", data::ItemKind::Service},
    {"productKind", data::ItemKind::Product},
    {"packageUseKind", data::ItemKind::PackageUse},
};

template <size_t N>
void runSums(Figures &out, const Sum (&sums)[N], const char *table, const char *operatorColumn,
             const StatisticsFilter &f)
{
    QStringList cols;
    for (size_t i = 0; i < N; ++i) {
        // One filtered aggregate per entry, aliased f and its index. PaymentSums entry 0 gives
        // coalesce(sum(ss) filter (where fk_zt = 0 and ...), 0) as f0, and coalesce makes the
        // figure 0 when no row matches.
        const QString sum = QStringLiteral("coalesce(sum(%1) filter (where %2), 0)")
                                .arg(QString::fromUtf8(sums[i].expr), QString::fromUtf8(sums[i].rows));
        cols << (sums[i].absolute ? QStringLiteral("abs(%1)").arg(sum) : sum) + QStringLiteral(" as f%1").arg(i);
    }
    data::TMyADOQuery q;
    q.setSql(QStringLiteral("select %1 from %2 where %3")
                 .arg(cols.join(QStringLiteral(", ")), QString::fromLatin1(table), periodCondition(f, operatorColumn)));
    // By name: the sums' own parameters come first in the text.
    const QVariantList period = periodParams(f);
    for (int i = 0; i < int(period.size()); ++i)
        q.setParam(QStringLiteral("v%1").arg(i), period[i]);
    // Only the kind names that this query's text uses are bound, matched regardless of case; the
    // payment sums use none.
    const QStringList names = q.paramNames();
    for (const auto &k : SumKinds)
        if (names.contains(QLatin1String(k.name), Qt::CaseInsensitive))
            q.setParam(QLatin1String(k.name), data::kindCode(k.kind));
    q.Open();
    // Columns come back in entry order, so field i holds sums[i]'s figure.
    for (size_t i = 0; i < N; ++i)
        out.set(sums[i].figure, q.Fields(int(i)).AsMoney());
}

} // namespace

QString dayEnd(const QString &day)
{
    // An empty text has no last character to bump and is returned as it is.
    if (day.isEmpty())
        return day;
    QString end = day;
    // Bumps the last character: a day ending in '5' becomes one ending in '6', an exclusive upper
    // bound for every time text that starts with the day.
    end[end.size() - 1] = QChar(end.back().unicode() + 1);
    return end;
}

QString periodCondition(const StatisticsFilter &f, const char *operatorColumn)
{
    // overall() ends at a dayEnd bound and needs <; a shift ends at an exact time, which <=
    // includes.
    const QString to = f.toIsExclusive ? QStringLiteral("Date_Time < :v1") : QStringLiteral("Date_Time <= :v1");
    const QString who = f.byOperator ? QString::fromLatin1(operatorColumn) : QStringLiteral("Chain_ID");
    // overall() yields "Date_Time >= :v0 and Date_Time < :v1 and Chain_ID = :v2".
    return QStringLiteral("Date_Time >= :v0 and %1 and %2 = :v2").arg(to, who);
}

// The order matches :v0, :v1 and :v2 in periodCondition.
QVariantList periodParams(const StatisticsFilter &f) { return {f.from, f.to, f.who}; }

StatisticsFilter StatisticsFilter::shift(const QString &operatorName, const QString &from, const QString &to)
{
    StatisticsFilter f;
    f.byOperator = true;
    f.who = operatorName;
    f.from = from;
    f.to = to;
    // New members are counted by whole days: the first ten characters of the shift's times, with
    // the end day widened by dayEnd in computeFigures.
    f.joinFrom = from.left(10);
    f.joinTo = to.left(10);
    return f;
}

StatisticsFilter StatisticsFilter::overall(const QDate &from, const QDate &to, const QString &chainId)
{
    StatisticsFilter f;
    f.who = chainId;
    f.from = fmt::date(from);
    // The last day becomes its dayEnd bound, compared with <.
    f.to = dayEnd(fmt::date(to));
    f.toIsExclusive = true;
    f.joinFrom = fmt::date(from);
    f.joinTo = fmt::date(to);
    return f;
}

const FigureInfo &figureInfo(Figure f) { return Infos[f]; }

Figures::Figures() = default;

QString Figures::text(Figure f) const
{
    // The member count is kept apart from the money values and prints as a whole number followed
    // by 人.
    if (f == NewMembers)
        return QString::number(m_members) + QStringLiteral("人");
    return m_values[f].toString(2);
}

QMap<QString, QString> Figures::variables() const
{
    QMap<QString, QString> vars;
    // Printed figures only, keyed by their variable names.
    for (const FigureInfo &i : Infos)
        if (i.printed)
            vars.insert(QString::fromUtf8(i.variable), text(i.figure));
    return vars;
}

void Figures::computeTotals()
{
    // The totals add the figures as shown, so the receipt's lines add up to its totals.
    auto shown = [this](Figure f) { return m_values[f].rounded(2); };
    auto combine = [&](Figure a, Figure b, Figure refund, Figure sale, Figure repay) {
        return shown(a) + shown(b) - shown(refund) + shown(sale) + shown(repay);
    };
    // Refunds are subtracted and repayments added.
    m_values[Total] = combine(NewPaid, PayPaid, RefundPaid, SalePaid, RepayTotal);
    m_values[TotalCash] = combine(NewCash, PayCash, RefundCash, SaleCash, RepayCash);
    m_values[TotalCredit] = combine(NewCredit, PayCredit, RefundCredit, SaleCredit, RepayCredit);
    m_values[TotalVoucher] = combine(NewVoucher, PayVoucher, RefundVoucher, SaleVoucher, RepayVoucher);
}

Figures computeFigures(const StatisticsFilter &f)
{
    Figures out;
    {
        data::TMyADOQuery q;
        // Join dates compare as day text: joinFrom is inclusive and dayEnd(joinTo) is exclusive.
        QString sql = QStringLiteral("select count(*) from Member where Member_JoinDate >= :v0 and Member_JoinDate < :v1");
        // A shift's count has no operator or branch condition, only the days; an overall count is
        // restricted to the branch.
        if (!f.byOperator)
            sql += QStringLiteral(" and Chain_ID = :v2");
        q.setSql(sql);
        if (f.byOperator)
            q.setParams({f.joinFrom, dayEnd(f.joinTo)});
        else
            q.setParams({f.joinFrom, dayEnd(f.joinTo), f.who});
        q.Open();
        out.setNewMembers(q.Fields(0).AsInteger());
    }
    // computeTotals reads the sums from both runSums calls, so it runs after them.
    runSums(out, PaymentSums, "Member_Account_FKJL", "U_Name", f);
    runSums(out, ItemSums, "Member_Consumption", "U_name", f);
    out.computeTotals();
    return out;
}

} // namespace kv::reports
