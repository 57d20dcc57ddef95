#pragma once
#include "data/Tx.h"
#include <QString>
#include <QStringList>
#include <optional>

class QTreeWidget;

// Operators and their rights: the SQL of the operator windows and the rights tree.
// Saves run inside the caller's transaction.
namespace kv::app {

// The keys of the fields that refusals of an operator focus; each window maps them to
// its widgets.
namespace operatorField {
inline const QString Name = QStringLiteral("operator.name");
inline const QString Confirmation = QStringLiteral("operator.confirmation");
} // namespace operatorField

// The six modules of the rights tree with their functions, in the order of the rights
// strings (M_Consume, Member, Report, Stock, Basic_Settings, System).
struct RightsModule {
    QString caption;
    QStringList functions;
};
const QList<RightsModule> &RightsModules();

// One check node per function under a node per module, all unchecked.
void BuildRightsTree(QTreeWidget *tree);
// A function is checked only where its character is '1' (a position past the string's
// end is unchecked, as the right test denies it); characters past the functions are ignored.
void FillRightsTree(QTreeWidget *tree, const QStringList &rights);
// One '1'/'0' per function, one string per module.
QStringList RightsFromTree(const QTreeWidget *tree);

// An operator as stored: its name and six rights strings.
struct OperatorRow {
    QString id;
    QString name;
    QStringList rights; // six strings
};
// The operator as the database holds it now; nullopt when it is gone.
std::optional<OperatorRow> LoadOperator(const QString &id);

inline const QString OperatorGone = QStringLiteral("该操作员已不存在");
inline const QString OperatorChanged = QStringLiteral("该操作员已被其他电脑修改，请重新打开");

struct OperatorInput {
    QString id;       // empty: a new operator
    QString name;
    QString password;
    QString confirmation;
    QStringList rights; // six strings
    // Of an existing operator: its rights as the editor read them. The save writes only
    // while the row still holds them, so it never puts back what another desk changed.
    QStringList loadedRights = {};
};
// Checks and writes an operator; gives its id. Names are unique whatever their case
// and surrounding blanks; "admin" is never changed here. Refusals name the field; an
// operator another desk deleted (OperatorGone) or whose rights it changed since the
// editor read them (OperatorChanged) is refused for AlreadyDone.
QString SaveOperator(data::Tx &, const OperatorInput &in);
// Deletes an operator other than "admin".
void DeleteOperator(data::Tx &, const QString &id);

} // namespace kv::app
