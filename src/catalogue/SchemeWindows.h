#pragma once
#include "catalogue/SchemeStore.h"
#include "util/Dialogs.h"
#include "widgets/DataGrid.h"
#include <QDialog>
#include <QList>
#include <QString>
#include <functional>

class QLabel;
class QLineEdit;
class QWidget;

// What the commission and promotion windows share.
namespace kv::catalogue::schemewin {

// The item list's columns: "编号", "所属类别", "名称", "售价", "备注".
void setItemColumns(widgets::DataGrid &grid);
// The current item of that list; false when it is empty.
bool currentItem(const widgets::DataGrid &grid, schemes::SchemeItem &item);
// Calls `moved` whenever the list's current row changes.
void onCurrentRowChanged(widgets::DataGrid &grid, QObject *context, const std::function<void()> &moved);
// Opens the query; a database error is shown and the rows stay. True when shown.
bool openList(widgets::DataGrid &grid, const data::ListQuery &query, QWidget *parent);
// The window's grid layouts in Grid.ini, one key per grid.
void restoreLayouts(const QString &section, const QList<widgets::DataGrid *> &grids);
void saveLayouts(const QString &section, const QList<widgets::DataGrid *> &grids);

// Runs the step; a database error is shown and the answer is false.
bool shownOnError(QWidget *parent, const std::function<bool()> &step);

// The row dialog (TF_tcsz, TF_yhsz) on the work grid's current row, read with `read`
// (the operator's own rows only); after a save the grid is reopened on that row.
template <class Dialog, class Row>
void editWorkRow(widgets::DataGrid &grid, QWidget *parent, Money listPrice,
                 const std::function<bool(int id, Row &row)> &read)
{
    if (grid.isEmpty())
        return;
    const int id = grid.currentText(QStringLiteral("id")).toInt();
    Row row;
    if (!shownOnError(parent, [&] { return read(id, row); }))
        return;
    Dialog dlg(parent);
    dlg.ListPrice = listPrice;
    dlg.setRow(row);
    if (kv::ui::execModal(&dlg) != QDialog::Accepted)
        return;
    shownOnError(parent, [&] {
        grid.reopen();
        return grid.locate(QStringLiteral("id"), QString::number(id));
    });
}

// A promotion's value field for the chosen type: type 1 a rate (digits and a point) of 1
// with "折", type 2 a price (digits and a point) of the list price with "元", type 0 no
// unit. No minus sign: a negative rate or price would be a negative member price.
void setPromotionValue(QLineEdit &value, QLabel &unit, int type, Money listPrice);

} // namespace kv::catalogue::schemewin
