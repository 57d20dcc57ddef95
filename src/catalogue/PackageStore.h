#pragma once
#include "data/ListSql.h"
#include "data/Kinds.h"
#include "data/SavePattern.h"
#include "util/Money.h"
#include <QString>
#include <QVector>

namespace kv::catalogue {

// One package as its dialog holds it.
struct PackageRecord {
    QString Package_id;
    QString Package_Name;
    Money Package_Value;
    Money Package_Price;
    bool disabled = false;
    QString Package_bz;
    int Package_QX = 0;
};

// Line kinds: Package_lx.
using LineKind = data::PackageLineKind;

// One line as the dialog and the picker show it: the item joined in.
struct PackageLine {
    int id = 0;
    QString S_ID;
    QString s_name;
    QString category; // the item's category name
    Money s_price;    // the item's list price
    int Package_CS = 0;
    Money Package_DJ;
    int Package_ZQ = 0;
    QString BZ;
    LineKind kind = LineKind::Service;
};

// What a line picker writes: the item and its amounts.
struct LineInput {
    QString S_ID;
    LineKind kind = LineKind::Service;
    int Package_CS = 0;
    Money Package_DJ;
    int Package_ZQ = 0; // services only
    QString BZ;
};

// Whose lines a package dialog edits: a new package's (staged under the operator with no
// package code yet) or an existing package's.
struct LineOwner {
    QString packageCode; // empty: a package being created
    QString operatorName;
    bool isNew() const { return packageCode.isEmpty(); }
};

// An item a picker can take.
struct PickItem {
    QString code;
    QString name;
    QString category;
    Money price;
    int period = 0; // a service's maintenance period
    QString unit;   // a product's unit
};

// Packages and their lines. Saves run inside the caller's transaction.
namespace packages {

// The keys of the fields that refusals of a package and its lines focus; each window
// maps them to its widgets.
namespace field {
inline const QString Code = QStringLiteral("package.code");
inline const QString Name = QStringLiteral("package.name");
inline const QString ServiceLine = QStringLiteral("package.serviceLine");
inline const QString ProductLine = QStringLiteral("package.productLine");
} // namespace field

using data::SaveMode;

data::ListQuery searchQuery(const QString &text, bool showDisabled);

// The owner's lines whose item still exists, services then products, each in id order.
data::ListQuery linesQuery(const LineOwner &owner);
QVector<PackageLine> lines(const LineOwner &owner);

// Code, name and at least one line; then p_Insert_Package (which adopts the operator's
// staged lines) or p_Update_Package (which settles the lines the operator added), with
// the line names each followed by ";".
void save(data::Tx &, const PackageRecord &p, SaveMode mode, const LineOwner &owner);

// The operator's lines no save took: those of a new package and those added to an
// existing one. Another operator's lines are left alone.
void discardStaged(const QString &operatorName);

// Deletes one line of the owner's (nothing when the line is another package's). A line
// of an existing package goes at once, and the package's line text follows its remaining
// settled lines.
void deleteLine(data::Tx &, int id, const LineOwner &owner);

// Refuses a line whose item the owner's lines hold already ("该服务项目已存在！",
// "该产品已存在！"), else inserts it: staged for a new package, staged (ZT 1) with the
// package's code for an existing one.
void addLine(data::Tx &, const LineOwner &owner, const LineInput &line);
// Rewrites the count, unit price, remark and (services) period of one of the owner's lines.
void modifyLine(data::Tx &, int id, const LineOwner &owner, const LineInput &line);

// The sale staging of a package being sold (T_Insert_Package), the operator's own rows.
void stageLine(const QString &operatorName, const LineInput &line);
void modifyStaged(int id, const QString &operatorName, const LineInput &line);
// The operator's staged row of that id; false when there is none.
bool stagedLine(int id, const QString &operatorName, PackageLine &out);

// Usable items for the picker: all of them (text empty) or those whose code, name or
// name code holds the text.
data::ListQuery serviceSearch(const QString &text);
data::ListQuery productSearch(const QString &text);
// The first usable item that matches; false when none does.
bool firstService(const QString &text, PickItem &out);
bool firstProduct(const QString &text, PickItem &out);

void remove(data::Tx &, const QString &code, const QString &name);

} // namespace packages
} // namespace kv::catalogue
