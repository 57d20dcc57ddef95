#pragma once
#include "data/ListSql.h"
#include "data/SavePattern.h"
#include "util/Money.h"
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace kv::catalogue {

// One product as the editor holds it.
struct ProductRecord {
    QString P_ID;
    QString P_Name;
    QString P_TM;
    QString Product_Lb; // category code
    QString P_Unit;
    QString P_Specification;
    Money P_P_Price;
    Money P_S_Price;
    // The editor withheld the purchase price (no right to see costs): the stored one stands.
    bool keepPurchasePrice = false;
    bool disabled = false; // P_ZT
    QString P_BZ;
};

// The product rows of the database: list queries, pick lists, saves and deletes.
// Saves and deletes run inside the caller's transaction (runSave) and refuse with
// SaveRefused naming the editor's field; nothing here speaks to the operator.
namespace products {

// The keys of the fields that refusals of a product focus; each window maps them to its
// widgets.
namespace field {
inline const QString Code = QStringLiteral("product.code");
inline const QString Name = QStringLiteral("product.name");
inline const QString Category = QStringLiteral("product.category");
} // namespace field

using data::SaveMode;

// Products with a code, searched in code, name and name code ("contains", case
// ignored); disabled ones only when asked. Products without a category are included.
data::ListQuery searchQuery(const QString &text, bool showDisabled);
// The products of a set of category codes (a node and all below it).
data::ListQuery categoryQuery(const QStringList &codes, bool showDisabled);

QStringList units();
QStringList specifications();
// Offers the texts in the drop-downs from now on; empty texts and texts already there
// are left out.
void addPickTexts(const QString &unit, const QString &sizeText);

// Rows with this code, and rows other than `except` with this name (both trimmed, the
// name compared without case). Inside a transaction each holds the product check lock to
// its end, so two desks never both find a name free and both insert it.
int codeCount(const QString &code);
int nameCount(const QString &name, const QString &except = {});

// The save of the product editor: the required fields (code, name, a category that
// exists), the unit and size texts into their pick lists, the duplicate tests (the code
// in add mode only, the name over the other products), then the insert or the update.
// Code, name and bar code are stored trimmed; the name code comes from the name.
// Refusals name their field (field::Code, field::Name, field::Category).
void save(data::Tx &, const ProductRecord &p, SaveMode mode, const QString &operatorName);

void insert(data::Tx &, const ProductRecord &p, const QString &operatorName);
void update(data::Tx &, const ProductRecord &p, bool nameModified);

// One product as stored; false when there is none.
bool read(const QString &code, ProductRecord &p);

// Sold at least once (a product line of a bill).
bool inUse(const QString &code);
// Deletes the product with its kit lines and writes the log line; refuses a product that
// was sold ("该产品已经在使用，不能删除！").
void remove(data::Tx &, const QString &code, const QString &name);
// Products carrying a category code.
int countInCategory(const QString &code);

} // namespace products
} // namespace kv::catalogue
