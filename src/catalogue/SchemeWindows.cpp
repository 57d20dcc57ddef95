/*
 * Helpers that the commission and promotion windows share: the item grid's columns and reading its
 * current item, a row-change hook, wrappers that show database errors, saving and restoring grid
 * layouts, and setting up the promotion value field. shownOnError is the core. openList and the
 * header's editWorkRow run their database work through it, so a DbError becomes a warning box and
 * a false answer instead of an exception.
 */
#include "catalogue/SchemeWindows.h"
#include "catalogue/EditFields.h"
#include "data/DbError.h"
#include "util/Dialogs.h"
#include "util/IniFile.h"
#include "util/Settings.h"
#include "widgets/DataGrid.h"
#include <QDebug>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

namespace kv::catalogue::schemewin {

using data::GridColumn;

void setItemColumns(widgets::DataGrid &grid)
{
    grid.setColumns({
        {QStringLiteral("id"), QStringLiteral("编号"), GridColumn::Text, 80},
        {QStringLiteral("lb"), QStringLiteral("所属类别"), GridColumn::Text, 80},
        {QStringLiteral("name"), QStringLiteral("名称"), GridColumn::Text, 180},
        {QStringLiteral("dj"), QStringLiteral("售价"), GridColumn::Money, 80},
        {QStringLiteral("bz"), QStringLiteral("备注"), GridColumn::Text, 200},
    });
}

bool currentItem(const widgets::DataGrid &grid, schemes::SchemeItem &item)
{
    // A current row below 0 means nothing is selected, even when the grid has rows.
    if (grid.isEmpty() || grid.currentRow() < 0)
        return false;
    item.id = grid.currentText(QStringLiteral("id"));
    item.name = grid.currentText(QStringLiteral("name"));
    item.lb = grid.currentText(QStringLiteral("lb"));
    item.dj = Money::fromText(grid.currentText(QStringLiteral("dj")));
    item.zt = grid.currentText(QStringLiteral("zt")).toInt();
    return true;
}

void onCurrentRowChanged(widgets::DataGrid &grid, QObject *context, const std::function<void()> &moved)
{
    // The context object bounds the connection: once it is destroyed, the lambda is no longer
    // called.
    QObject::connect(grid.view()->selectionModel(), &QItemSelectionModel::currentRowChanged, context,
                     [moved](const QModelIndex &now, const QModelIndex &before) {
                         // A move between columns of the same row is ignored. An invalid index has
                         // row -1, so the second test only adds the case where both indexes are
                         // invalid.
                         if (now.row() != before.row() || !before.isValid())
                             moved();
                     });
}

bool shownOnError(QWidget *parent, const std::function<bool()> &step)
{
    try {
        return step();
    } catch (const data::DbError &e) {
        kv::ui::message(e.message(), kv::ui::InfoCaption, kv::ui::Icon::Warning, parent);
        return false;
    }
}

bool openList(widgets::DataGrid &grid, const data::ListQuery &query, QWidget *parent)
{
    // The lambda returns true only when open finishes without a DbError, and that is openList's
    // answer.
    return shownOnError(parent, [&] {
        grid.open(query);
        return true;
    });
}

void restoreLayouts(const QString &section, const QList<widgets::DataGrid *> &grids)
{
    // The ini file is opened once and shared by every grid of the section.
    const IniFile ini = settings::open(settings::Ini::Grid);
    for (widgets::DataGrid *g : grids)
        g->restoreLayout(ini, section);
}

void saveLayouts(const QString &section, const QList<widgets::DataGrid *> &grids)
{
    IniFile ini = settings::open(settings::Ini::Grid);
    // The loop stops at the first grid that fails, so the grids after it keep their stored layout;
    // only std::exception types are caught.
    try {
        for (widgets::DataGrid *g : grids)
            g->saveLayout(ini, section);
    } catch (const std::exception &e) {
        qWarning() << "grid layout:" << e.what(); // a read-only folder keeps the old layout
    }
}

void setPromotionValue(QLineEdit &value, QLabel &unit, int type, Money listPrice)
{
    // Changing the type resets the text. A rate of 1 starts at no discount, and a fixed price
    // starts at the list price.
    if (type == 1) {
        fields::rate(&value);
        value.setText(QStringLiteral("1"));
        unit.setText(QStringLiteral("折"));
    } else if (type == 2) {
        fields::money(&value);
        value.setText(listPrice.toEditText(2));
        unit.setText(QStringLiteral("元"));
    } else {
        // Type 0 keeps the field's text and input rule as they were; only the unit is cleared.
        unit.clear();
    }
}

} // namespace kv::catalogue::schemewin
