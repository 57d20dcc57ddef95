#pragma once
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
    bool disabled = false; // P_ZT
    QString P_BZ;
};

// A list query and its parameters.
struct ListQuery {
    QString sql;
    QVariantList params;
};

// The product rows of the database: list queries, pick lists, saves and deletes.
// Saves run inside the caller's transaction; nothing here speaks to the operator.
namespace products {

// Products with a code, searched in code, name and name code ("contains", case
// ignored); disabled ones only when asked. Products without a category are included.
ListQuery searchQuery(const QString &text, bool showDisabled);
// The products of a set of category codes (a node and all below it).
ListQuery categoryQuery(const QStringList &codes, bool showDisabled);

QStringList units();
QStringList specifications();
// Offers the texts in the drop-downs from now on; empty texts and texts already there
// are left out, and a failure never stops the save.
void addPickTexts(const QString &unit, const QString &sizeText);

// Rows with this code, and rows other than `except` with this name (both trimmed, the
// name compared without case).
int codeCount(const QString &code);
int nameCount(const QString &name, const QString &except = {});

void insert(const ProductRecord &p, const QString &operatorName);
void update(const ProductRecord &p, bool nameModified);

// Sold at least once (a product line of a bill).
bool inUse(const QString &code);
// Deletes the product with its kit lines and writes the log line, in one transaction.
void remove(const QString &code, const QString &name);
// Products carrying a category code.
int countInCategory(const QString &code);

} // namespace products
} // namespace kv::catalogue
