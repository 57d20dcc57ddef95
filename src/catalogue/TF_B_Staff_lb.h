#pragma once
#include <QDialog>
#include <memory>

class QTableWidgetItem;

namespace Ui { class TF_B_Staff_lb; }

namespace kv::catalogue {

// "员工类别设置": the staff categories in their display order, one editable name each.
// Every written name is one save: a new category, or a rename that moves the category's
// staff and commission scheme rows with it. A refused name is dropped.
class TF_B_Staff_lb : public QDialog {
    Q_OBJECT
public:
    explicit TF_B_Staff_lb(QWidget *parent = nullptr);
    ~TF_B_Staff_lb() override;

    // Reads the categories; errors throw.
    void load();

public slots:
    void Button1Click(); // 添加
    void Button2Click(); // 修改
    void Button3Click(); // 删除
    void Button4Click(); // 退出

private:
    void post(QTableWidgetItem *item);
    void commitPending();
    void addRow(int id, const QString &name);
    std::unique_ptr<Ui::TF_B_Staff_lb> ui;
    bool m_loading = false;
};

} // namespace kv::catalogue
