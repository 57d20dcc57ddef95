/*
 * Edits the promotion of one catalogue item. The promotion is either one type and value shared by
 * every card type (RadioButton1, page 0) or set per card type on the operator's work rows (page
 * 1). The opener calls setItem, then setValidity and either setUniform or setPerCardType, and load
 * opens the work rows. ListPrice is set by setItem and feeds the value recompute in
 * ComboBox1Change, the work-row editor and the uniform save. save picks the uniform or
 * per-card-type store call by the radio button, runs it through runSave and accepts only when that
 * succeeds.
 */
#include "catalogue/TF_B_Promotions_Add.h"
#include "ui_TF_B_Promotions_Add.h"
#include "catalogue/SchemeWindows.h"
#include "catalogue/TF_yhsz.h"
#include "data/DbError.h"
#include "data/Session.h"
#include "util/Dialogs.h"
#include "widgets/DataGrid.h"
#include "widgets/RunSave.h"

namespace kv::catalogue {

using data::GridColumn;

namespace {
// Captions for one item kind: the group box title and the labels of the code and name fields.
struct KindCaptions {
    const char *group, *code, *name;
};
// Indexed by the item's zt minus one; setItem falls back to the first row for any zt outside 1..3.
const KindCaptions kCaptions[] = {
    {"服务项目", "项目编号：", "项目名称："},
    {"产品信息", "产品编号：", "产品名称："},
    {"套餐信息", "套餐编号：", "套餐名称："},
};
} // namespace

TF_B_Promotions_Add::TF_B_Promotions_Add(QWidget *parent)
    : EditorDialog(parent), ui(std::make_unique<Ui::TF_B_Promotions_Add>())
{
    ui->setupUi(this);
    // Ties the value field to promotions::field::Rate, the same key save passes to
    // promotions::values.
    widgets::setFieldKeys(this, {{promotions::field::Rate, ui->Edit4}});
    ui->ComboBox1->addItems(promotions::typeChoices());
    ui->DBGridEh1->setColumns({
        {QStringLiteral("C_Name"), QStringLiteral("会员卡类型"), GridColumn::Text, 120},
        {QStringLiteral("Promotions_Type_BZ"), QStringLiteral("优惠方式"), GridColumn::Text, 120},
        {QStringLiteral("Promotions_dzl"), QStringLiteral("优惠折扣"), GridColumn::Number, 80},
        {QStringLiteral("Promotions_Money"), QStringLiteral("优惠售价"), GridColumn::Money, 90},
    });
    // Both pickers start at today; setValidity replaces them only when it gets a begin date.
    const QDate today = QDate::currentDate();
    ui->DateTimePicker1->setDate(today);
    ui->DateTimePicker2->setDate(today);
    connect(ui->CheckBox1, &QCheckBox::toggled, ui->DateTimePicker1, &QWidget::setEnabled);
    connect(ui->CheckBox1, &QCheckBox::toggled, ui->DateTimePicker2, &QWidget::setEnabled);
    connect(ui->ComboBox1, &QComboBox::currentIndexChanged, this, &TF_B_Promotions_Add::ComboBox1Change);
    connect(ui->RadioButton1, &QRadioButton::toggled, this, &TF_B_Promotions_Add::showPage);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->Button3, &QPushButton::clicked, this, &TF_B_Promotions_Add::Button3Click);
    connect(ui->DBGridEh1, &widgets::DataGrid::rowActivated, this, &TF_B_Promotions_Add::Button3Click);
    // Enter in the value field saves at once, with no move to Button1.
    connect(ui->Edit4, &QLineEdit::returnPressed, this, &TF_B_Promotions_Add::save);
    setFieldOrder({ui->ComboBox1}, ui->Button1);
    // Run once by hand because the change and toggle signals fire only on a change, so the value
    // widgets, hint and page would not otherwise match the initial state; ListPrice is still its
    // default here.
    ComboBox1Change();
    showPage();
}

TF_B_Promotions_Add::~TF_B_Promotions_Add() = default;

void TF_B_Promotions_Add::setItem(const schemes::SchemeItem &item, const QString &categoryName)
{
    m_item = item;
    // For example zt 2 picks the "产品信息" captions, while zt 0 or 4 falls back to the first row.
    const KindCaptions &c = kCaptions[item.zt >= 1 && item.zt <= 3 ? item.zt - 1 : 0];
    ui->GroupBox1->setTitle(QString::fromUtf8(c.group));
    ui->Label1->setText(QString::fromUtf8(c.code));
    ui->Label2->setText(QString::fromUtf8(c.name));
    ui->ComboBox2->clear();
    // Scope choices depend on the kind and the category name; index 0 is selected so a filled list
    // never leaves save with -1.
    ui->ComboBox2->addItems(promotions::scopeChoices(item.zt, categoryName));
    ui->ComboBox2->setCurrentIndex(0);
    ui->Edit1->setText(item.id);
    ui->Edit2->setText(item.name);
    ui->Edit3->setText(item.dj.toString(2));
    // ListPrice must be set before ComboBox1Change, so the value field is recomputed against this
    // item's price.
    ListPrice = item.dj;
    ComboBox1Change();
}

void TF_B_Promotions_Add::setValidity(const QString &begin, const QString &end)
{
    // An empty begin means no date limit, and the pickers then keep their current dates.
    const bool limited = !begin.isEmpty();
    ui->CheckBox1->setChecked(limited);
    if (limited) {
        // Only the first ten characters are parsed as yyyy-MM-dd, so a trailing time part is
        // ignored; text that does not parse gives an invalid QDate.
        ui->DateTimePicker1->setDate(QDate::fromString(begin.left(10), QStringLiteral("yyyy-MM-dd")));
        ui->DateTimePicker2->setDate(QDate::fromString(end.left(10), QStringLiteral("yyyy-MM-dd")));
    }
}

void TF_B_Promotions_Add::setUniform(int type, Money value)
{
    ui->RadioButton1->setChecked(true);
    // A type outside 0..2 becomes 0. ComboBox1Change is called here because setting the index
    // already shown emits no signal. It runs before the value is written, so the recompute cannot
    // overwrite the given value.
    ui->ComboBox1->setCurrentIndex(type >= 0 && type <= 2 ? type : 0);
    ComboBox1Change();
    // Type 1 writes the value as plain text, type 2 writes it as edit text with two decimals, and
    // type 0 writes nothing because its field is hidden.
    if (ui->ComboBox1->currentIndex() == 1)
        ui->Edit4->setText(value.toString());
    else if (ui->ComboBox1->currentIndex() == 2)
        ui->Edit4->setText(value.toEditText(2));
}

void TF_B_Promotions_Add::setPerCardType()
{
    ui->RadioButton2->setChecked(true);
}

void TF_B_Promotions_Add::load()
{
    // The work rows are read for the session's current user.
    ui->DBGridEh1->open(promotions::workQuery(data::session().CurrentUser));
}

void TF_B_Promotions_Add::showPage()
{
    ui->PageControl1->setCurrentIndex(ui->RadioButton1->isChecked() ? 0 : 1);
}

void TF_B_Promotions_Add::ComboBox1Change()
{
    const int type = ui->ComboBox1->currentIndex();
    // The value field and its label are first filled for the type from the list price; type 0 then
    // hides all three value widgets.
    schemewin::setPromotionValue(*ui->Edit4, *ui->Label6, type, ListPrice);
    ui->Label5->setVisible(type != 0);
    ui->Edit4->setVisible(type != 0);
    ui->Label6->setVisible(type != 0);
    ui->Label7->setText(type == 1   ? QStringLiteral("提示说明：所有会员卡按照设定的折扣率优惠")
                        : type == 2 ? QStringLiteral("提示说明：所有会员卡按照设定的固定售价优惠")
                                    : QStringLiteral("提示说明：所有会员卡类型没有优惠"));
}

Validity TF_B_Promotions_Add::validity() const
{
    return {ui->CheckBox1->isChecked(), ui->DateTimePicker1->date(), ui->DateTimePicker2->date()};
}

void TF_B_Promotions_Add::Button3Click()
{
    const QString op = data::session().CurrentUser;
    // Edits the current work row in a TF_yhsz dialog against the list price; the lambda stores the
    // edited row for the operator through promotions::workRow.
    schemewin::editWorkRow<TF_yhsz, PromotionWorkRow>(*ui->DBGridEh1, this, ListPrice,
                                   [&op](int id, PromotionWorkRow &row) { return promotions::workRow(id, op, row); });
}

void TF_B_Promotions_Add::save()
{
    // An empty scope list gives -1, which is saved as scope 0.
    const int scope = ui->ComboBox2->currentIndex() < 0 ? 0 : ui->ComboBox2->currentIndex();
    const Validity valid = validity();
    bool saved;
    if (ui->RadioButton1->isChecked()) {
        const int type = ui->ComboBox1->currentIndex();
        saved = widgets::runSave(
            [&](data::Tx &tx) {
                // Turns the typed text into stored values for the chosen type, using ListPrice and
                // the Rate field key.
                const PromotionValues v = promotions::values(type, ui->Edit4->text(), ListPrice, promotions::field::Rate);
                promotions::saveUniform(tx, m_item.zt, m_item.id, v, scope, valid);
            },
            this);
    } else {
        const QString op = data::session().CurrentUser;
        // The per-card-type save works from the same operator's work rows that load opened.
        saved = widgets::runSave([&](data::Tx &tx) { promotions::savePerCardType(tx, m_item.zt, m_item.id, scope, op, valid); }, this);
    }
    // On a failed save the dialog stays open with its input kept.
    if (saved)
        accept();
}

} // namespace kv::catalogue
