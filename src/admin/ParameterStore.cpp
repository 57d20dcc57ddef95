/*
 * Loads, checks, saves and applies the single Sys_Parameter row. LoadParameters reads it into
 * Parameters, or returns the defaults when the table is empty. SaveParameters validates the values
 * and updates every row in one statement. ApplyParameters copies the saved values into the data
 * module's SystemParams and the SMS session, then emits parametersSaved. shownSearchFields repeats
 * the same search-switch rule for display.
 */
#include "admin/ParameterStore.h"
#include "util/Captions.h"
#include "data/SavePattern.h"
#include "data/Session.h"
#include "data/TDM.h"
#include "data/TMyADOQuery.h"

namespace kv::admin {

namespace {
// Flags are stored as numbers; any non-zero value reads as true.
bool flag(data::TMyADOQuery &q, const char *name) { return q.FieldByName(QString::fromLatin1(name)).value().toInt() != 0; }
int number(data::TMyADOQuery &q, const char *name) { return q.FieldByName(QString::fromLatin1(name)).value().toInt(); }
QString text(data::TMyADOQuery &q, const char *name) { return q.FieldByName(QString::fromLatin1(name)).AsString(); }
} // namespace

Parameters LoadParameters()
{
    Parameters p;
    data::TMyADOQuery q;
    q.setSql(QStringLiteral("select * from Sys_Parameter"));
    q.Open();
    if (q.Eof())
        return p;
    p.birthdayDays = number(q, "MemberBirthday_Remind");
    p.maturityDays = number(q, "MemberMaturity_Remind");
    p.insuranceDays = number(q, "MemberReturn_Remind");
    p.inspectionDays = number(q, "MemberNursing_Remind");
    p.visitDays = number(q, "hf_Remind");
    p.serviceDays = number(q, "by_Remind");
    p.fuzzySelect = flag(q, "FuzzySelect");
    p.stock = flag(q, "Stock");
    p.useId = flag(q, "UseID");
    p.creditCard = flag(q, "CreditCard");
    p.memberClear = flag(q, "MemberClear");
    p.mrhm = text(q, "mrhm");
    p.selectTJ = text(q, "SelectTJ");
    // A null xsw reads as 2 decimals, while the other null numbers read as 0 through toInt.
    p.xsw = q.FieldByName(QStringLiteral("xsw")).value().isNull() ? 2 : number(q, "xsw");
    p.ygtc = number(q, "ygtc");
    p.smsConfirm = flag(q, "SMS_Tx");
    p.telephone = flag(q, "Telephone");
    return p;
}

QString shownSearchFields(const QString &selectTJ, bool fuzzySelect, bool creditCard)
{
    // Example: selectTJ 0000000 with both card switches off returns DefaultSelectTJ; with
    // FuzzySelect on, it returns 0000000 unchanged.
    if (fuzzySelect || creditCard || selectTJ.contains(u'1'))
        return selectTJ;
    return QString::fromLatin1(data::DefaultSelectTJ);
}

void SaveParameters(data::Tx &, const Parameters &p)
{
    // The same condition on which shownSearchFields falls back to the defaults; here the save is
    // refused instead of storing switches that pick nothing.
    if (!p.fuzzySelect && !p.creditCard && !p.selectTJ.contains(u'1'))
        throw data::SaveRefused(QStringLiteral("请至少选择一个查询条件！"), ui::HintCaption,
                                parameterField::SearchFields);
    // Each of the six remind-day counts must lie in 0..MaxRemindDays, checked before anything is
    // written.
    for (int days : {p.birthdayDays, p.maturityDays, p.insuranceDays, p.inspectionDays, p.visitDays, p.serviceDays})
        if (days < 0 || days > MaxRemindDays)
            throw data::SaveRefused(QStringLiteral("提醒天数必须在0到9999之间！"));
    if (p.xsw < 0 || p.xsw > MaxDecimals)
        throw data::SaveRefused(QStringLiteral("金额保留位数必须在0到2之间！"), ui::InfoCaption,
                                parameterField::Decimals);
    data::TMyADOQuery q;
    q.setSql(QStringLiteral("update Sys_Parameter set MemberBirthday_Remind=:v0,MemberMaturity_Remind=:v1,"
                            "MemberReturn_Remind=:v2,MemberNursing_Remind=:v3,SavePhoto=:v4,FuzzySelect=:v5,"
                            "Stock=:v6,UseID=:v7,CreditCard=:v8,MemberClear=:v9,mrhm=:v10,SelectTJ=:v11,xsw=:v12,"
                            "ygtc=:v13,SMS_Tx=:v14,Telephone=:v15,hf_Remind=:v16,by_Remind=:v17"));
    // Values follow :v0..:v17 in order; SavePhoto at :v4 is always 0, and the flags go in as 0 or
    // 1.
    q.setParams({p.birthdayDays, p.maturityDays, p.insuranceDays, p.inspectionDays, 0, p.fuzzySelect ? 1 : 0,
                 p.stock ? 1 : 0, p.useId ? 1 : 0, p.creditCard ? 1 : 0, p.memberClear ? 1 : 0, p.mrhm, p.selectTJ,
                 p.xsw, p.ygtc, p.smsConfirm ? 1 : 0, p.telephone ? 1 : 0, p.visitDays, p.serviceDays});
    q.ExecSQL();
}

// Copies values into memory without reading the database again; xsw and telephone are not copied.
void ApplyParameters(const Parameters &p)
{
    data::TDM *dm = data::dm();
    data::SystemParameters &s = dm->SystemParams;
    s.MemberBirthday_Remind = p.birthdayDays;
    s.MemberMaturity_Remind = p.maturityDays;
    s.MemberReturn_Remind = p.insuranceDays;
    s.MemberNursing_Remind = p.inspectionDays;
    s.hf_Remind = p.visitDays;
    s.by_Remind = p.serviceDays;
    s.Stock = p.stock;
    s.UseID = p.useId;
    s.SavePhoto = false;
    s.FuzzySelect = p.fuzzySelect;
    s.CreditCard = p.creditCard;
    s.MemberClear = p.memberClear;
    s.mrhm = p.mrhm;
    s.ygtc = p.ygtc;
    s.SelectTJ = p.selectTJ;
    data::smsSession().SmsConfirm = p.smsConfirm;
    // Emitted last, so listeners see every field already set.
    emit dm->parametersSaved();
}

} // namespace kv::admin
