#pragma once
#include "data/ListSql.h"
#include "util/Money.h"
#include <QString>
#include <QVector>

// What the commission and the promotion schemes share: the item list they are set on,
// the value as the operator typed it, and the lock every scheme save takes.
namespace kv::catalogue::schemes {

// One item of the list a scheme is set on.
struct SchemeItem {
    QString id;
    QString name;
    QString lb;   // the kind's text: "服务项目", "产品", "会员卡", "套餐"
    Money dj;     // list price
    int zt = 0;   // the scheme table's kind
};

// The sources a scheme list unites, in this order: usable services, products, card
// types (commission only) and packages, each with the scheme table's kind.
enum class Table { Commission, Promotion };

// The usable items of one kind (kind 0: all of them, in kind order), with id, name, lb,
// bz, dj, zt and the list key k; the text is searched in code, name and name code.
data::ListQuery itemsQuery(Table table, int kind, const QString &text);

// A value field as typed: empty counts as "0" (the text the descriptions embed).
QString typedValue(const QString &text);

// The operator's work rows of the table replaced by what the select gives; the select
// reads the item as :v0 (kind) and :v1 (code), the operator's name is :v2.
void replaceWorkRows(const QString &table, const QString &columns, const QString &select, const QString &operatorName,
                     int kind, const QString &code);
// One of the operator's own work rows rewritten (the assignments take :v0, :v1…); a row
// that is not the operator's is refused with the text.
void updateWorkRow(const QString &table, const QString &assignments, QVariantList values, int id,
                   const QString &operatorName, const QString &refusal);

// One of the operator's own work rows as the edit dialogs show it: the columns name the
// id, the group (staff category or card type), the type, the ratio and the amount.
struct WorkRowValues {
    int id = 0;
    QString group;
    int type = 0;
    Money ratio;
    Money money;
};
bool readWorkRow(const QString &table, const QString &columns, int id, const QString &operatorName,
                 WorkRowValues &out);

// Serialises the scheme saves of every desk on that table until the transaction ends,
// so the delete of one save always sees the rows the other wrote.
void lockTable(Table table);

} // namespace kv::catalogue::schemes
