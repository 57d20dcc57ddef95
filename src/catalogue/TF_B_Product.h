#pragma once
#include "widgets/ListWindow.h"
#include "catalogue/ProductStore.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTreeWidgetItem;

namespace kv::widgets { class CategoryTreePanel; }

namespace kv::catalogue {

// "产品信息设置": the product list with its category tree.
class TF_B_Product : public widgets::ListWindow {
    Q_OBJECT
public:
    explicit TF_B_Product(QWidget *parent = nullptr);

    widgets::CategoryTreePanel *tree() const { return m_tree; }
    QLineEdit *AdvEdit1;   // search text
    QPushButton *Button1;  // 查询
    QCheckBox *CheckBox1;  // 显示禁用产品

public slots:
    void search(); // "查询", Enter in the search field, the disabled-products box
    void addItem() override;
    void editItem() override;
    void deleteItem() override;

private:
    void nodeSelected(QTreeWidgetItem *node);
    // Runs the list query; a failure keeps the previous rows and says why.
    bool run(const ListQuery &q);
    void reopen();
    ListQuery m_last;
    widgets::CategoryTreePanel *m_tree;
};

} // namespace kv::catalogue
