#pragma once
#include "catalogue/SchemeStore.h"
#include <QList>
#include <QString>
#include <functional>

class QLabel;
class QLineEdit;
class QWidget;

namespace kv::widgets { class DataGrid; }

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

// A promotion's value field for the chosen type: type 1 a rate (digits and a point) of 1
// with "折", type 2 a price (digits and a point) of the list price with "元", type 0 no
// unit. No minus sign: a negative rate or price would be a negative member price.
void setPromotionValue(QLineEdit &value, QLabel &unit, int type, Money listPrice);

} // namespace kv::catalogue::schemewin
