#include "catalogue/TF_B_Product_Add.h"
#include "widgets/CategoryPanels.h"
#include "data/DbError.h"
#include "util/Dialogs.h"
#include "data/ListSql.h"
#include "catalogue/ProductStore.h"
#include "data/SavePattern.h"
#include "data/Session.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace kv::catalogue {

namespace {
const QString kError = QStringLiteral("错误");

QLineEdit *lineEdit(const char *name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QComboBox *pickList(const char *name, const QStringList &items, QWidget *parent)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->addItems(items);
    c->setCurrentIndex(-1);
    c->setEditText(QString());
    return c;
}

QLineEdit *priceEdit(const char *name, QWidget *parent)
{
    QLineEdit *e = lineEdit(name, parent);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d{0,13}(\\.\\d{0,2})?$")), e));
    e->setText(QStringLiteral("0.00"));
    e->setAlignment(Qt::AlignRight);
    return e;
}
} // namespace

TF_B_Product_Add::TF_B_Product_Add(QWidget *parent) : EditorDialog(parent)
{
    setObjectName(QStringLiteral("F_B_Product_Add"));
    setWindowTitle(QStringLiteral("添加产品信息"));

    auto *group = new QGroupBox(QStringLiteral("产品信息"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    AdvEdit1 = lineEdit("AdvEdit1", group);
    AdvEdit2 = lineEdit("AdvEdit2", group);
    AdvEdit3 = lineEdit("AdvEdit3", group);
    AdvEditBtn1 = new widgets::CategoryPicker(QStringLiteral("所有产品"), this);
    AdvEditBtn1->setObjectName(QStringLiteral("AdvEditBtn1"));
    QStringList units, specs;
    try {
        units = products::units();
        specs = products::specifications();
    } catch (const data::DbError &) {
        // empty drop-downs; the operator types the texts
    }
    AdvComboBox2 = pickList("AdvComboBox2", units, group);
    AdvComboBox3 = pickList("AdvComboBox3", specs, group);
    AdvEdit4 = priceEdit("AdvEdit4", group);
    AdvEdit5 = priceEdit("AdvEdit5", group);
    RadioButton1 = new QRadioButton(QStringLiteral("可用"), group);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(QStringLiteral("禁用"), group);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    AdvEdit6 = lineEdit("AdvEdit6", group);
    CheckBox3 = new QCheckBox(QStringLiteral("保存后继续添加"), this);
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    CheckBox3->setChecked(true);
    Button1 = new QPushButton(QStringLiteral("保存(F5)"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("退出(Esc)"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAutoDefault(false);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    auto *status = new QHBoxLayout;
    status->addWidget(RadioButton1);
    status->addWidget(RadioButton2);
    status->addStretch();
    auto *form = new QFormLayout(group);
    form->addRow(QStringLiteral("产品编号："), AdvEdit1);
    form->addRow(QStringLiteral("产品名称："), AdvEdit2);
    form->addRow(QStringLiteral("产品条码："), AdvEdit3);
    form->addRow(QStringLiteral("产品类别："), AdvEditBtn1);
    form->addRow(QStringLiteral("单位："), AdvComboBox2);
    form->addRow(QStringLiteral("规格："), AdvComboBox3);
    form->addRow(QStringLiteral("进价："), AdvEdit4);
    form->addRow(QStringLiteral("售价："), AdvEdit5);
    form->addRow(QStringLiteral("产品状态："), status);
    form->addRow(QStringLiteral("备注信息："), AdvEdit6);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(CheckBox3);
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(group);
    lay->addLayout(buttons);

    setFieldOrder({AdvEdit1, AdvEdit2, AdvEdit3, AdvComboBox2, AdvComboBox3, AdvEdit4, AdvEdit5, AdvEdit6}, Button1);
    AdvEdit1->setText(data::nextCode("Product", "P_ID"));
    AdvEdit1->setFocus();
}

TF_B_Product_Add::~TF_B_Product_Add() = default;

void TF_B_Product_Add::copyTree(const QTreeWidget *tree)
{
    AdvEditBtn1->copyTree(tree);
}

void TF_B_Product_Add::setModify(const ProductRecord &p, const QString &categoryText)
{
    m_modify = true;
    setWindowTitle(QStringLiteral("修改产品信息"));
    AdvEditBtn1->setCategory(categoryText, p.Product_Lb);
    AdvEdit1->setText(p.P_ID);
    AdvEdit1->setEnabled(false);
    AdvEdit2->setText(p.P_Name);
    m_originalName = p.P_Name;
    AdvEdit3->setText(p.P_TM);
    AdvEdit4->setText(p.P_P_Price.toString(2));
    AdvEdit5->setText(p.P_S_Price.toString(2));
    AdvComboBox2->setEditText(p.P_Unit);
    AdvComboBox3->setEditText(p.P_Specification);
    AdvEdit6->setText(p.P_BZ);
    (p.disabled ? RadioButton2 : RadioButton1)->setChecked(true);
    CheckBox3->setChecked(false);
    CheckBox3->hide();
    AdvEdit2->setFocus();
}

void TF_B_Product_Add::save()
{
    if (AdvEdit1->text().trimmed().isEmpty()) {
        ui::message(QStringLiteral("产品编号不能为空！"), kError, ui::Icon::Warning, this);
        AdvEdit1->setFocus();
        return;
    }
    if (AdvEdit2->text().trimmed().isEmpty()) {
        ui::message(QStringLiteral("产品名称不能为空！"), kError, ui::Icon::Warning, this);
        AdvEdit2->setFocus();
        return;
    }
    if (AdvEditBtn1->categoryCode().isEmpty() || AdvEditBtn1->categoryText().isEmpty()) {
        ui::message(QStringLiteral("产品类别不能为空！"), QStringLiteral("系统提示"), ui::Icon::Warning, this);
        AdvEditBtn1->setFocus();
        return;
    }

    ProductRecord p;
    p.P_ID = AdvEdit1->text().trimmed();
    p.P_Name = AdvEdit2->text();
    p.P_TM = AdvEdit3->text();
    p.Product_Lb = AdvEditBtn1->categoryCode();
    p.P_Unit = AdvComboBox2->currentText();
    p.P_Specification = AdvComboBox3->currentText();
    p.P_P_Price = Money::fromText(AdvEdit4->text());
    p.P_S_Price = Money::fromText(AdvEdit5->text());
    p.disabled = RadioButton2->isChecked();
    p.P_BZ = AdvEdit6->text();

    products::addPickTexts(p.P_Unit, p.P_Specification);

    QWidget *offending = nullptr;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool saved = data::runSave([&] {
        if (!m_modify && products::codeCount(p.P_ID) > 0) {
            offending = AdvEdit1;
            throw data::SaveRefused(QStringLiteral("产品编号已经存在，请重新输入！"), kError);
        }
        if (products::nameCount(p.P_Name, m_modify ? p.P_ID : QString()) > 0) {
            offending = AdvEdit2;
            throw data::SaveRefused(QStringLiteral("产品名称已经存在，请重新输入！"), kError);
        }
        if (m_modify)
            products::update(p, p.P_Name.trimmed() != m_originalName.trimmed());
        else
            products::insert(p, data::session().CurrentUser);
    }, this);
    QApplication::restoreOverrideCursor();
    if (!saved) {
        if (offending)
            offending->setFocus();
        return;
    }
    ++m_saved;
    if (!m_modify && CheckBox3->isChecked()) {
        clearForNext();
        if (onSavedAndContinued)
            onSavedAndContinued(p.P_ID);
        return;
    }
    accept();
}

void TF_B_Product_Add::clearForNext()
{
    AdvEdit1->setText(data::nextCode("Product", "P_ID"));
    AdvEdit2->clear();
    AdvEdit3->clear();
    AdvComboBox2->setEditText(QString());
    AdvComboBox3->setEditText(QString());
    AdvEdit4->setText(QStringLiteral("0.00"));
    AdvEdit5->setText(QStringLiteral("0.00"));
    AdvEdit6->clear();
    RadioButton1->setChecked(true);
    AdvEdit1->setFocus();
    AdvEdit1->selectAll();
}

} // namespace kv::catalogue
