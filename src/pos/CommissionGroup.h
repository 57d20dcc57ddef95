#pragma once
#include "pos/SaleStore.h"
#include <QObject>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace kv::widgets { class DataGrid; class MoneyEdit; }

namespace kv::pos {

// The "员工提成" group of the line editors: the staff edit with its drop-down picker,
// the commission the staff member's category earns on the item, and the pending
// commission lines of the editor's line.
class CommissionGroup : public QObject {
    Q_OBJECT
public:
    struct Widgets {
        QLineEdit *staff;            // AdvEditBtn1
        QPushButton *pickerButton;   // the edit's button
        widgets::DataGrid *picker;   // DBGridEh1
        QWidget *pickerPanel;        // the picker with "选中" and "取消"
        QPushButton *choose, *cancel;
        QLabel *valueCaption;        // "提成金额：" / "提成比例："
        widgets::MoneyEdit *value;   // AdvEdit4
        QLabel *unit;                // Label10
        QLabel *notice;              // Label9 "该员工没有提成"
        QPushButton *add;            // "添加"
        widgets::DataGrid *lines;    // DBGridEh2
        QPushButton *remove;         // "删除"
    };
    CommissionGroup(QWidget *window, const Widgets &w);

    void setOwner(const sale::LineOwner &owner) { m_owner = owner; }
    const sale::LineOwner &owner() const { return m_owner; }
    // Lists the pending lines again; errors throw.
    void reload();

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void search(const QString &text);
    void pick();
    void addLine();
    void removeLine();
    QWidget *m_window;
    Widgets w;
    sale::LineOwner m_owner;
};

} // namespace kv::pos
