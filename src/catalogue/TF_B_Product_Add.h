#pragma once
#include "widgets/EditorDialog.h"
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace kv::widgets { class CategoryPicker; }

namespace kv::catalogue {

struct ProductRecord;

// "添加产品信息" / "修改产品信息": the product dialog. Add mode proposes the next code and,
// with "保存后继续添加" ticked, stays open after each save; modify mode never changes the
// code.
class TF_B_Product_Add : public widgets::EditorDialog {
    Q_OBJECT
public:
    explicit TF_B_Product_Add(QWidget *parent = nullptr);
    ~TF_B_Product_Add() override;

    // The list's tree for the category picker.
    void copyTree(const QTreeWidget *tree);
    // Modify mode, filled from the product and its category name.
    void setModify(const ProductRecord &p, const QString &categoryText);
    bool isModify() const { return m_modify; }
    // Products saved since the dialog opened (continued adds count each).
    int savedCount() const { return m_saved; }

    QLineEdit *AdvEdit1; // 产品编号
    QLineEdit *AdvEdit2; // 产品名称
    QLineEdit *AdvEdit3; // 产品条码
    widgets::CategoryPicker *AdvEditBtn1; // 产品类别
    QComboBox *AdvComboBox2; // 单位
    QComboBox *AdvComboBox3; // 规格
    QLineEdit *AdvEdit4;     // 进价
    QLineEdit *AdvEdit5;     // 售价
    QRadioButton *RadioButton1; // 可用
    QRadioButton *RadioButton2; // 禁用
    QLineEdit *AdvEdit6;        // 备注信息
    QCheckBox *CheckBox3;       // 保存后继续添加
    QPushButton *Button1;       // 保存(F5)
    QPushButton *Button2;       // 退出(Esc)

    // Called after each continued add, so the list can show the new row.
    std::function<void(const QString &code)> onSavedAndContinued;

public slots:
    void save() override;

private:
    void clearForNext();
    bool m_modify = false;
    QString m_originalName;
    int m_saved = 0;
};

} // namespace kv::catalogue
