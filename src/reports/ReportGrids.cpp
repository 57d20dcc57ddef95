/*
 * Grid helpers for report windows: printing and exporting with a heading, a right-click menu of
 * print, export and column setup, and saving or restoring each grid's layout in the grid settings
 * file under the window's object name.
 */
#include "reports/ReportGrids.h"
#include "util/Settings.h"
#include "widgets/DataGrid.h"
#include "widgets/GridOutput.h"
#include "widgets/TF_SeTtitle.h"
#include <QDebug>
#include <QMenu>
#include <QTableView>

namespace kv::reports {

void printReportGrid(widgets::DataGrid &grid, const QString &heading, const QString &line, QWidget *parent)
{
    // The heading and the second line, such as a period line, are printed together as one two-line
    // title.
    widgets::printList(grid, heading + u'\n' + line, parent);
}

void exportReportGrid(widgets::DataGrid &grid, const QString &heading, QWidget *parent)
{
    widgets::exportList(grid, heading, parent);
}

void addGridMenu(widgets::DataGrid *grid, const std::function<void()> &print, const std::function<void()> &exportList)
{
    // The menu is parented to the grid, so it is deleted along with it.
    auto *menu = new QMenu(grid);
    menu->addAction(QStringLiteral("打印"), grid, print);
    menu->addAction(QStringLiteral("导出"), grid, exportList);
    menu->addAction(QStringLiteral("设置显示列"), grid, [grid] { widgets::SeTtitle(*grid, grid->window()); });
    grid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    // The request gives a position in viewport coordinates, which is mapped to global ones for
    // popup.
    QObject::connect(grid->view(), &QWidget::customContextMenuRequested, menu,
                     [menu, v = grid->view()](const QPoint &p) { menu->popup(v->viewport()->mapToGlobal(p)); });
}

void restoreGridLayouts(const QWidget *window, const QList<widgets::DataGrid *> &grids)
{
    // All grids are restored from one opened settings file, in list order.
    const IniFile ini = settings::open(settings::Ini::Grid);
    for (widgets::DataGrid *g : grids)
        g->restoreLayout(ini, window->objectName());
}

void saveGridLayouts(const QWidget *window, const QList<widgets::DataGrid *> &grids)
{
    IniFile ini = settings::open(settings::Ini::Grid);
    // A failed save is logged and swallowed, so closing the window goes on.
    try {
        for (widgets::DataGrid *g : grids)
            g->saveLayout(ini, window->objectName());
    } catch (const std::exception &e) {
        qWarning() << "grid layout:" << e.what(); // a read-only folder keeps the old layout
    }
}

} // namespace kv::reports
