#pragma once
#include <QString>
#include <QStringList>
#include <functional>

class QLineEdit;
class QTreeWidgetItem;
class QWidget;

// The data module's services that work on what is on screen.
namespace kv::widgets {

// Reads a member card into the edit when the reader is on (text selected); false
// leaves the edit as it was.
bool Read_IC(QWidget *owner, QLineEdit *edit);

// The codes of every category below the node of a tree on screen, depth first (the
// node's own code not included); see data::TDM::GetString. The code of a node is read
// by code (default: data(0, Qt::UserRole)).
using NodeCode = std::function<QString(const QTreeWidgetItem *)>;
QStringList GetString(const QTreeWidgetItem *node, const NodeCode &code = {});

} // namespace kv::widgets
