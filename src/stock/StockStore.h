#pragma once
#include "data/Tx.h"
#include "data/ListSql.h"
#include "data/SqlBuilder.h"
#include "util/Money.h"
#include <QDateTime>
#include <QString>
#include <QStringList>

// The stock rows of the database for the stock windows: list queries and the writes of
// opening stock. Writes run inside the caller's transaction (runSave) and refuse with
// SaveRefused; nothing here speaks to the operator.
namespace kv::stock {

// Whether the operator may see costs, purchase prices and profit (stock right 8); without
// it the stock windows withhold those columns and entries.
bool showsCost();

// The category names the stock windows filter by: NoteName of every category row whose
// Product_Lb is not '0', in code order.
QStringList categoryNames();

// Narrows a product list whose Product is P and category Product_Lb is L: to the
// category of that name (empty: all) and to products whose code, name or name code (and
// bar code with `barcode`) contain the text (empty: all). Values are bound as parameters.
void filterProducts(data::SqlBuilder &s, const QString &category, const QString &text, bool barcode);

// A document's id ("yyyyMMddhhmmss") and its movement time ("yyyy-MM-dd hh:mm:ss"),
// taken from one moment.
struct DocumentStamp {
    QString id;
    QString dateTime;
    static DocumentStamp at(const QDateTime &t);
};

namespace opening {

inline const QString kRefusal = QStringLiteral("该产品已经发生过业务，不能期初建账！");

// Active products with the stock of the session's branch (0 where it has none); category
// empty: all; the text is looked for in code, name, name code and bar code.
data::ListQuery listQuery(const QString &category, const QString &text);

// Movements of the product in the session's branch other than opening entries.
int otherMovements(const QString &code);

// The opening entry of the product in the session's branch. The procedure locks the
// stock row first and refuses (kRefusal) when another kind of movement exists, also
// one committed by another desk after the window's test.
void save(data::Tx &, const QString &code, Money quantity, Money price, const DocumentStamp &stamp);

} // namespace opening
} // namespace kv::stock
