/*
 * Screen-side wrappers over the data module: one fills a line edit from the card reader, the other
 * lists the codes of the nodes below a tree item.
 */
#include "widgets/DataModuleUi.h"
#include "data/TDM.h"
#include <QLineEdit>
#include <QTreeWidgetItem>

namespace kv::widgets {

bool Read_IC(QWidget *owner, QLineEdit *edit)
{
    data::TDM *dm = data::dm();
    QString cardNo;
    // A null edit or no data module fails before any read, so the edit keeps its text.
    if (!edit || !dm || !dm->Read_IC(owner, cardNo))
        return false;
    edit->setText(cardNo);
    edit->selectAll();
    return true;
}

QStringList GetString(const QTreeWidgetItem *node, const NodeCode &code)
{
    QStringList out;
    if (!node)
        return out;
    const auto codeOf = [&](const QTreeWidgetItem *n) { return code ? code(n) : n->data(0, Qt::UserRole).toString(); };
    // Depth first, children in order.
    std::function<void(const QTreeWidgetItem *)> walk = [&](const QTreeWidgetItem *n) {
        for (int i = 0; i < n->childCount(); ++i) {
            // Pre-order: for a node with child A (which has child A1) and then B, the list reads
            // A, A1, B.
            out << codeOf(n->child(i));
            walk(n->child(i));
        }
    };
    walk(node);
    return out;
}

} // namespace kv::widgets
