#pragma once
#include <QDialog>

class QListWidget;
class QPushButton;

namespace kv::widgets {

class DataGrid;

// "设置显示列": the check list of a grid's columns.
class TF_SeTtitle : public QDialog {
    Q_OBJECT
public:
    explicit TF_SeTtitle(QWidget *parent = nullptr);
    QListWidget *CheckListBox1;
    QPushButton *Button1; // 保存
    QPushButton *Button2; // 退出
};

// The grid column chooser: the operator ticks the columns to show. Needs the system
// right 8 (an operator without it gets the no-permission notice); nothing is stored here, the grid's layout is saved when its window closes.
// True when the columns were changed.
bool SeTtitle(DataGrid &grid, QWidget *parent = nullptr);

} // namespace kv::widgets
