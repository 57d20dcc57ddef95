#pragma once
#include <QDialog>
#include <QList>
#include <QStringList>
#include <memory>

namespace kv::widgets {

namespace Ui { class TF_SeTtitle; }
class DataGrid;

// "设置显示列": the check list of a grid's columns.
class TF_SeTtitle : public QDialog {
    Q_OBJECT
public:
    explicit TF_SeTtitle(QWidget *parent = nullptr);
    ~TF_SeTtitle() override;

    // One line per column, in the order given, ticked when shown.
    void setColumns(const QStringList &captions, const QList<bool> &shown);
    // Whether each line is ticked, in the same order.
    QList<bool> ticked() const;

private:
    std::unique_ptr<Ui::TF_SeTtitle> ui;
};

// The grid column chooser: the operator ticks the columns to show. Needs the system
// right 8 (an operator without it gets the no-permission notice); columns withheld from
// the operator are not offered. Nothing is stored here, the grid's layout is saved when
// its window closes. True when the columns were changed.
bool SeTtitle(DataGrid &grid, QWidget *parent = nullptr);

} // namespace kv::widgets
