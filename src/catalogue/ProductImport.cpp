#include "catalogue/ProductImport.h"
#include "data/SavePattern.h"
#include "data/TMyADOQuery.h"
#include "stock/StockStore.h"
#include "util/Money.h"
#include "util/PinyinCode.h"
#include "util/SheetReader.h"
#include <optional>

namespace kv::catalogue::productimport {

using data::TMyADOQuery;

QStringList fieldNames()
{
    return {QStringLiteral("产品编号"), QStringLiteral("产品名称"), QStringLiteral("单位"), QStringLiteral("产品类别"),
            QStringLiteral("规格"),     QStringLiteral("条码"),     QStringLiteral("进价"), QStringLiteral("售价"),
            QStringLiteral("备注"),     QStringLiteral("库存数量"), QStringLiteral("成本均价")};
}

namespace {
QString numberOrZero(const QString &text)
{
    return SheetReader::isNumberText(text) ? text.trimmed() : QStringLiteral("0");
}

QString categoryCode(const QString &name)
{
    TMyADOQuery q;
    q.setSql(QStringLiteral("select Child_Num from Product_Lb where NoteName = :v0 order by id limit 1"));
    q.setParams({name});
    q.Open();
    return q.Eof() ? QString() : q.Fields(0).AsString();
}
} // namespace

void importRow(const Row &row, const QString &operatorName, const QDateTime &now)
{
    if (row.longNumberCode)
        throw data::SaveRefused(QStringLiteral("编号超过15位数字，请在Excel中设为文本后再导入"));
    const QString code = row.code.trimmed();
    TMyADOQuery q;
    q.setSql(QStringLiteral("select p_Insert_Product(:P_ID, :P_Name, :P_Name_Code, :P_TM, :Product_Lb, :p_unit, "
                            ":P_Specification, :p_p_price, :p_s_price, :p_zt, :p_bz, :p_set, :u_name)"));
    q.setParam(QStringLiteral("P_ID"), code);
    q.setParam(QStringLiteral("P_Name"), row.name);
    q.setParam(QStringLiteral("P_Name_Code"), GetNameCodeStr(row.name, 0, 50));
    q.setParam(QStringLiteral("P_TM"), row.barCode);
    q.setParam(QStringLiteral("Product_Lb"), row.category.isEmpty() ? QString() : categoryCode(row.category));
    q.setParam(QStringLiteral("p_unit"), row.unit);
    q.setParam(QStringLiteral("P_Specification"), row.size);
    q.setParam(QStringLiteral("p_p_price"), numberOrZero(row.purchasePrice));
    q.setParam(QStringLiteral("p_s_price"), numberOrZero(row.salePrice));
    q.setParam(QStringLiteral("p_zt"), 0);
    q.setParam(QStringLiteral("p_bz"), row.remark);
    q.setParam(QStringLiteral("p_set"), 0);
    q.setParam(QStringLiteral("u_name"), operatorName);
    q.ExecSQL();

    if (!row.quantityMapped || !SheetReader::isNumberText(row.quantity))
        return;
    const std::optional<Money> quantity = Money::parse(row.quantity);
    const std::optional<Money> cost = SheetReader::isNumberText(row.cost) ? Money::parse(row.cost) : Money();
    if (!quantity || !cost)
        throw data::SaveRefused(QStringLiteral("库存数量或成本均价超出范围"));
    stock::opening::save(code, *quantity, *cost, stock::DocumentStamp::at(now));
}

} // namespace kv::catalogue::productimport
