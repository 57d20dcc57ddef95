#include "widgets/TF_SeTtitle.h"
#include "widgets/DataGrid.h"
#include "util/Dialogs.h"
#include "data/Session.h"
#include "widgets/TF_Popedom.h"
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QTableView>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::widgets {

using namespace kv::data;

TF_SeTtitle::TF_SeTtitle(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_SeTtitle"));
    setWindowTitle(QStringLiteral("设置显示列"));
    auto *group = new QGroupBox(QStringLiteral("设置下列要显示的列"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    CheckListBox1 = new QListWidget(group);
    CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
    auto *hint = new QLabel(QStringLiteral("勾选的列显示在列表中"), group);
    hint->setObjectName(QStringLiteral("Label1"));
    auto *gl = new QVBoxLayout(group);
    gl->addWidget(CheckListBox1);
    gl->addWidget(hint);

    Button1 = new QPushButton(QStringLiteral("保存"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("退出"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(group);
    lay->addLayout(buttons);
    resize(300, 400);
}

bool SeTtitle(DataGrid &grid, QWidget *parent)
{
    if (!CheckRight(session().SystemRights, rights::SystemGridColumns, parent))
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TF_SeTtitle dlg(parent);
    QList<int> columns; // line -> grid column, in the order the operator sees them
    for (int v = 0; v < grid.model()->columnCount(); ++v) {
        const int c = grid.view()->horizontalHeader()->logicalIndex(v);
        auto *item = new QListWidgetItem(grid.columnCaption(c), dlg.CheckListBox1);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(grid.isColumnVisible(c) ? Qt::Checked : Qt::Unchecked);
        columns << c;
    }
    QApplication::restoreOverrideCursor();
    if (ui::execModal(&dlg) != QDialog::Accepted)
        return false;
    for (int i = 0; i < columns.size(); ++i)
        grid.setColumnVisible(columns[i], dlg.CheckListBox1->item(i)->checkState() == Qt::Checked);
    return true;
}

} // namespace kv::widgets
