/*
 * Editor for one item's commission scheme, with two pages chosen by radio buttons: one type and
 * value for every staff category, or per-category work rows that the opener staged for the current
 * operator. setItem fills the captions by kind and keeps the list price, and setUniform or
 * setPerCategory picks the starting page. Button3Click edits one work row through TF_tcsz. save
 * writes through saveUniform or savePerCategory in runSave's transaction, passing the scope
 * checkbox as everyItem, and accepts on success.
 */
#include "catalogue/TF_B_Deduct_Program_Add.h"
#include "ui_TF_B_Deduct_Program_Add.h"
#include "catalogue/EditFields.h"
#include "catalogue/SchemeWindows.h"
#include "catalogue/TF_tcsz.h"
#include "data/DbError.h"
#include "data/Session.h"
#include "util/Dialogs.h"
#include "widgets/DataGrid.h"
#include "widgets/RunSave.h"

namespace kv::catalogue {

using data::GridColumn;

namespace {
// Group, code and name labels, scope box and scheme group of each kind.
struct KindCaptions {
    // Five captions per kind; a row is chosen by zt minus one.
    const char *group, *code, *name, *scope, *scheme;
};
const KindCaptions kCaptions[] = {
    {"服务项目", "项目编号：", "项目名称：", "所有服务项目都按照该方案提成", "提成设置(该提成是员工服务该项目的提成)"},
    {"产品信息", "产品编号：", "产品名称：", "所有产品都按照该方案提成", "提成设置(该提成是员工销售该产品的提成)"},
    {"会员卡信息", "会员卡编号：", "会员卡名称：", "所有会员卡都按照该方案提成", "提成设置(该提成是员工销售该会员卡的提成)"},
    {"套餐信息", "套餐编号：", "套餐名称：", "所有套餐都按照该方案提成", "提成设置(该提成是员工销售该套餐的提成)"},
};
} // namespace

TF_B_Deduct_Program_Add::TF_B_Deduct_Program_Add(QWidget *parent)
    : EditorDialog(parent), ui(std::make_unique<Ui::TF_B_Deduct_Program_Add>())
{
    ui->setupUi(this);
    ui->ComboBox1->addItems(commission::typeChoices());
    // The value field takes signed numbers.
    fields::signedValue(ui->Edit4);
    ui->DBGridEh1->setColumns({
        {QStringLiteral("Staff_LB"), QStringLiteral("员工类别"), GridColumn::Text, 120},
        {QStringLiteral("Deduct_Type_bz"), QStringLiteral("提成方式"), GridColumn::Text, 120},
        {QStringLiteral("Deduct_Proportion"), QStringLiteral("提成比例(%)"), GridColumn::Text, 90},
        {QStringLiteral("Deduct_Money"), QStringLiteral("提成金额"), GridColumn::Money, 90},
    });
    connect(ui->ComboBox1, &QComboBox::currentIndexChanged, this, &TF_B_Deduct_Program_Add::ComboBox1Change);
    connect(ui->RadioButton1, &QRadioButton::toggled, this, &TF_B_Deduct_Program_Add::showPage);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->Button3, &QPushButton::clicked, this, &TF_B_Deduct_Program_Add::Button3Click);
    connect(ui->DBGridEh1, &widgets::DataGrid::rowActivated, this, &TF_B_Deduct_Program_Add::Button3Click);
    connect(ui->Edit4, &QLineEdit::returnPressed, this, &TF_B_Deduct_Program_Add::save);
    setFieldOrder({ui->ComboBox1}, ui->Button1);
    // Lines up the labels and the page with the default widget state before any setter runs.
    ComboBox1Change();
    showPage();
}

TF_B_Deduct_Program_Add::~TF_B_Deduct_Program_Add() = default;

void TF_B_Deduct_Program_Add::setItem(const schemes::SchemeItem &item)
{
    m_item = item;
    // A zt outside 1 to 4 uses the first row: zt 3 gives index 2, zt 0 gives index 0.
    const KindCaptions &c = kCaptions[item.zt >= 1 && item.zt <= 4 ? item.zt - 1 : 0];
    ui->GroupBox1->setTitle(QString::fromUtf8(c.group));
    ui->Label1->setText(QString::fromUtf8(c.code));
    ui->Label2->setText(QString::fromUtf8(c.name));
    ui->CheckBox1->setText(QString::fromUtf8(c.scope));
    ui->GroupBox2->setTitle(QString::fromUtf8(c.scheme));
    ui->Edit1->setText(item.id);
    ui->Edit2->setText(item.name);
    // The list price is shown with two decimals and kept for commission::values and the work-row
    // editor.
    ui->Edit3->setText(item.dj.toString(2));
    ListPrice = item.dj;
}

void TF_B_Deduct_Program_Add::setUniform(int type, Money value)
{
    ui->RadioButton1->setChecked(true);
    // A type outside 0 to 2 becomes 0. ComboBox1Change is called directly because Qt emits
    // currentIndexChanged only when the index actually changes.
    ui->ComboBox1->setCurrentIndex(type >= 0 && type <= 2 ? type : 0);
    ComboBox1Change();
    // Type 0 means no commission: its value field is hidden and stays empty.
    if (ui->ComboBox1->currentIndex() != 0)
        ui->Edit4->setText(value.toString());
}

void TF_B_Deduct_Program_Add::setPerCategory()
{
    ui->RadioButton2->setChecked(true);
}

void TF_B_Deduct_Program_Add::load()
{
    ui->DBGridEh1->open(commission::workQuery(data::session().CurrentUser));
}

void TF_B_Deduct_Program_Add::showPage()
{
    // Page 0 holds the uniform setting, page 1 the per-category rows.
    ui->PageControl1->setCurrentIndex(ui->RadioButton1->isChecked() ? 0 : 1);
}

void TF_B_Deduct_Program_Add::ComboBox1Change()
{
    const int type = ui->ComboBox1->currentIndex();
    // Type 0 hides the value and its unit; type 1 shows a percent sign, any other type the money
    // unit.
    const bool shown = type != 0;
    ui->Label5->setVisible(shown);
    ui->Edit4->setVisible(shown);
    ui->Label6->setVisible(shown);
    ui->Label6->setText(type == 1 ? QStringLiteral("%") : QStringLiteral("元"));
    ui->Label7->setText(type == 1   ? QStringLiteral("提示说明：所有员工按照设定的百分比提成")
                        : type == 2 ? QStringLiteral("提示说明：所有员工按照设定的固定金额提成")
                                    : QStringLiteral("提示说明：所有员工没有提成"));
}

void TF_B_Deduct_Program_Add::Button3Click()
{
    const QString op = data::session().CurrentUser;
    // The editor gets the list price and loads the chosen work row by id for this operator through
    // commission::workRow.
    schemewin::editWorkRow<TF_tcsz, CommissionWorkRow>(*ui->DBGridEh1, this, ListPrice,
                                   [&op](int id, CommissionWorkRow &row) { return commission::workRow(id, op, row); });
}

void TF_B_Deduct_Program_Add::save()
{
    // Read once so that either branch passes the same scope.
    const bool everyItem = ui->CheckBox1->isChecked();
    bool saved;
    if (ui->RadioButton1->isChecked()) {
        // The values are computed before runSave, so the transaction lambda captures ready data.
        const CommissionValues v = commission::values(ui->ComboBox1->currentIndex(), ui->Edit4->text(), ListPrice);
        saved = widgets::runSave([&](data::Tx &tx) { commission::saveUniform(tx, m_item.zt, m_item.id, v, everyItem); }, this);
    } else {
        const QString op = data::session().CurrentUser;
        // The per-category save is keyed by the operator's name, as the staged work rows are.
        saved = widgets::runSave([&](data::Tx &tx) { commission::savePerCategory(tx, m_item.zt, m_item.id, everyItem, op); }, this);
    }
    // On failure the dialog stays open.
    if (saved)
        accept();
}

} // namespace kv::catalogue
