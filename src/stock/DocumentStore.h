#pragma once
#include "data/Tx.h"
#include "data/ListSql.h"
#include "stock/StockStore.h"
#include "util/Money.h"
#include <QList>
#include <QString>
#include <QStringList>

// The staged lines of a purchase or purchase return (TempTable rows of the operator,
// never another operator's) and the document's save.
namespace kv::stock::document {

enum class Kind { Purchase, Return };

// "无" then the active suppliers; ids start with the empty id of "无".
struct Suppliers {
    QStringList names;
    QStringList ids;
};
Suppliers suppliers();

// Active products, by category name (empty: all) and by a text in code, name, name code
// or bar code.
data::ListQuery productQuery(const QString &category, const QString &text);
// The operator's staged lines with their products, in staging order (key id).
data::ListQuery linesQuery();
// Purchases and returns of the product, for the price dialog.
data::ListQuery historyQuery(const QString &code);

// Deletes the operator's staged lines.
void clearLines();
// Writes of one line, inside the caller's transaction; a quantity that is not above zero
// is refused ("数量不能为0").
void addLine(data::Tx &, const QString &code, Money price, Money quantity);
void modifyLine(data::Tx &, int id, Money price, Money quantity);
void deleteLine(data::Tx &, int id);
// The operator's staged line of the product; 0 when there is none.
int stagedLine(const QString &code);

// Staged lines that need more than the stock holds.
struct Shortfall {
    QString code;
    Money inStock;
    Money toReturn;
};
QList<Shortfall> shortfalls();
// One line per product: "产品编号：…  库存数量：…  退货数量：…".
QString shortfallText(const QList<Shortfall> &rows);

inline const QString kNoLines = QStringLiteral("请先选择商品后再保存！");
inline const QString kShortfallRefused = QStringLiteral("下列产品的库存数量小于退货数量，请重新修改后再保存！");
inline const QString kShortfallQuestion = QStringLiteral("下列产品的库存数量小于退货数量，请确认是否要退货？");

// The document in the caller's transaction: the stock rows of its products are locked
// (created where missing) in product-code order, a return without `belowZero` is
// checked again under those locks, then one movement and one log line per line under
// one document id.
void save(data::Tx &, Kind kind, const QString &supplierId, const DocumentStamp &stamp, bool belowZero);

} // namespace kv::stock::document
