/*
 * A check-list dialog of captions, and the function that drives it for a grid. SeTtitle gathers
 * the columns this operator may see, in on-screen order, and fills the list. Once the dialog is
 * accepted, it writes each tick back to its column. The list lines and the columns vector share
 * one index, so ticked() comes back in the same order that setColumns was given.
 */
#include "widgets/TF_SeTtitle.h"
#include "data/Session.h"
#include "util/Dialogs.h"
#include "widgets/DataGrid.h"
#include "widgets/TF_Popedom.h"
#include "widgets/WaitCursor.h"
#include "ui_TF_SeTtitle.h"
#include <QApplication>
#include <QHeaderView>
#include <QTableView>

namespace kv::widgets {

TF_SeTtitle::TF_SeTtitle(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TF_SeTtitle>())
{
    ui->setupUi(this);
    connect(ui->Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TF_SeTtitle::~TF_SeTtitle() = default;

void TF_SeTtitle::setColumns(const QStringList &captions, const QList<bool> &shown)
{
    ui->CheckListBox1->clear();
    for (int i = 0; i < captions.size(); ++i) {
        auto *item = new QListWidgetItem(captions[i], ui->CheckListBox1);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        // A caption with no matching flag in shown starts unticked.
        item->setCheckState(i < shown.size() && shown[i] ? Qt::Checked : Qt::Unchecked);
    }
}

QList<bool> TF_SeTtitle::ticked() const
{
    QList<bool> out;
    for (int i = 0; i < ui->CheckListBox1->count(); ++i)
        out << (ui->CheckListBox1->item(i)->checkState() == Qt::Checked);
    return out;
}

bool SeTtitle(DataGrid &grid, QWidget *parent)
{
    if (!CheckRight(data::session().SystemRights, data::rights::SystemGridColumns, parent))
        return false;
    WaitCursor wait;
    TF_SeTtitle dlg(parent);
    QList<int> columns; // line -> grid column, in the order the operator sees them
    QStringList captions;
    QList<bool> shown;
    for (int v = 0; v < grid.model()->columnCount(); ++v) {
        // logicalIndex maps the visual position v to the model column, so a column the operator
        // has dragged is listed where it appears.
        const int c = grid.view()->horizontalHeader()->logicalIndex(v);
        if (grid.isColumnWithheld(c))
            continue; // not this operator's to show
        columns << c;
        captions << grid.columnCaption(c);
        shown << grid.isColumnVisible(c);
    }
    dlg.setColumns(captions, shown);
    wait.restore();
    // Cancelling leaves every column as it was.
    if (ui::execModal(&dlg) != QDialog::Accepted)
        return false;
    const QList<bool> ticks = dlg.ticked();
    // ticks has one entry per list line, and there are exactly columns.size() lines, so ticks[i]
    // stays in range.
    for (int i = 0; i < columns.size(); ++i)
        grid.setColumnVisible(columns[i], ticks[i]);
    return true;
}

} // namespace kv::widgets
