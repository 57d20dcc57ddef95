/*
 * Imports one mapped spreadsheet row as a product and, when the row carries a numeric quantity,
 * its opening stock, all inside the caller's transaction. importRow first settles everything that
 * can refuse the row: a long-number code and an opening stock that is negative or out of range. It
 * then resolves the category name through categoryCode and turns non-numeric prices into "0"
 * through numberOrZero, calls p_Insert_Product, and only after that writes the opening stock. Each
 * cell that was replaced or dropped adds a note, and the notes are returned so the import window
 * can report them per row.
 */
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
    // The eleven captions follow the Field enum from Code to Cost, so a caption's index in this
    // list is its Field value.
    return {QStringLiteral("产品编号"), QStringLiteral("产品名称"), QStringLiteral("单位"), QStringLiteral("产品类别"),
            QStringLiteral("规格"),     QStringLiteral("条码"),     QStringLiteral("进价"), QStringLiteral("售价"),
            QStringLiteral("备注"),     QStringLiteral("库存数量"), QStringLiteral("成本均价")};
}

namespace {
// The cell when it is a number, else 0, noted when the cell held something.
QString numberOrZero(const QString &text, const QString &field, QStringList &notes)
{
    // For example, " 12.5 " returns "12.5", "abc" returns "0" and notes the field, and a blank
    // cell returns "0" without a note.
    if (SheetReader::isNumberText(text))
        return text.trimmed();
    if (!text.trimmed().isEmpty())
        notes << field + QStringLiteral("不是数字，按0导入");
    return QStringLiteral("0");
}

QString categoryCode(const QString &name)
{
    TMyADOQuery q;
    // Several categories may share a name, so the one with the lowest id wins. An empty result
    // means the name was not found.
    q.setSql(QStringLiteral("select Child_Num from Product_Lb where NoteName = :v0 order by id limit 1"));
    q.setParams({name});
    q.Open();
    return q.Eof() ? QString() : q.Fields(0).AsString();
}
} // namespace

QStringList importRow(data::Tx &tx, const Row &row, const QString &operatorName, const QDateTime &now)
{
    // This refusal comes before any lookup or write, so such a row leaves nothing behind.
    if (row.longNumberCode)
        throw data::SaveRefused(QStringLiteral("编号超过15位数字，请在Excel中设为文本后再导入"));
    const QString code = row.code.trimmed();
    QStringList notes;
    const QString category = row.category.isEmpty() ? QString() : categoryCode(row.category);
    // A missing category does not refuse the row. The product is inserted with an empty category
    // code and a note.
    if (category.isEmpty() && !row.category.trimmed().isEmpty())
        notes << QStringLiteral("产品类别“%1”不存在，未设类别").arg(row.category.trimmed());
    const QString purchasePrice = numberOrZero(row.purchasePrice, QStringLiteral("进价"), notes);
    const QString salePrice = numberOrZero(row.salePrice, QStringLiteral("售价"), notes);
    // The opening stock is checked before anything is written.
    const bool withStock = row.quantityMapped && SheetReader::isNumberText(row.quantity);
    std::optional<Money> quantity, cost;
    if (withStock) {
        // An empty optional from Money::parse is the out-of-range case refused below. The sign
        // test runs first, so a negative quantity gets its own message.
        quantity = Money::parse(row.quantity);
        if (quantity && *quantity < Money())
            throw data::SaveRefused(QStringLiteral("库存数量不能为负数"));
        // A non-numeric cost falls back to zero. It is noted only when the cell held text, and the
        // stock is still created.
        cost = SheetReader::isNumberText(row.cost) ? Money::parse(row.cost) : Money();
        if (!SheetReader::isNumberText(row.cost) && !row.cost.trimmed().isEmpty())
            notes << QStringLiteral("成本均价不是数字，按0导入");
        if (!quantity || !cost)
            throw data::SaveRefused(QStringLiteral("库存数量或成本均价超出范围"));
    } else if (row.quantityMapped && !row.quantity.trimmed().isEmpty()) {
        notes << QStringLiteral("库存数量不是数字，未建期初库存");
    }
    TMyADOQuery q;
    // The parameter list matches products::insert. Here p_zt and p_set are fixed at 0, the prices
    // go as text, and the name code is built from the untrimmed name. No duplicate name check runs
    // here.
    q.setSql(QStringLiteral("select p_Insert_Product(:P_ID, :P_Name, :P_Name_Code, :P_TM, :Product_Lb, :p_unit, "
                            ":P_Specification, :p_p_price, :p_s_price, :p_zt, :p_bz, :p_set, :u_name)"));
    q.setParam(QStringLiteral("P_ID"), code);
    q.setParam(QStringLiteral("P_Name"), row.name);
    q.setParam(QStringLiteral("P_Name_Code"), GetNameCodeStr(row.name, 0, 50));
    q.setParam(QStringLiteral("P_TM"), row.barCode);
    q.setParam(QStringLiteral("Product_Lb"), category);
    q.setParam(QStringLiteral("p_unit"), row.unit);
    q.setParam(QStringLiteral("P_Specification"), row.size);
    q.setParam(QStringLiteral("p_p_price"), purchasePrice);
    q.setParam(QStringLiteral("p_s_price"), salePrice);
    q.setParam(QStringLiteral("p_zt"), 0);
    q.setParam(QStringLiteral("p_bz"), row.remark);
    q.setParam(QStringLiteral("p_set"), 0);
    q.setParam(QStringLiteral("u_name"), operatorName);
    q.ExecSQL();

    // This uses the same transaction as the insert above and is reached only when the insert did
    // not throw.
    if (withStock)
        stock::opening::save(tx, code, *quantity, *cost, stock::DocumentStamp::at(now));
    return notes;
}

} // namespace kv::catalogue::productimport
