#pragma once
#include "data/ListSql.h"
#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace kv::widgets { class DataGrid; }

// The grids of the report windows: print with the report's heading,
// export, the grid's own menu and the layouts kept in Grid.ini.
namespace kv::reports {

// The preview of the grid under its heading and the line below it (nothing when empty).
void printReportGrid(widgets::DataGrid &grid, const QString &heading, const QString &line, QWidget *parent);
// The grid as a worksheet (nothing when empty).
void exportReportGrid(widgets::DataGrid &grid, const QString &heading, QWidget *parent);
// The grid's context menu: 打印, 导出 and 设置显示列.
void addGridMenu(widgets::DataGrid *grid, const std::function<void()> &print, const std::function<void()> &exportList);
// The grids' layouts in Grid.ini, in the window's section (its object name).
void restoreGridLayouts(const QWidget *window, const QList<widgets::DataGrid *> &grids);
void saveGridLayouts(const QWidget *window, const QList<widgets::DataGrid *> &grids);

} // namespace kv::reports
