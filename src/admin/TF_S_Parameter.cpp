/*
 * Edits the system parameters and the card group settings in one dialog. The constructor loads
 * Parameters into spin boxes, checkboxes and the commission-mode combo. It sets the search
 * switches from the running program's SystemParams and binds the card group fields. Button1Click
 * collects everything back and hands the parameter save and ApplyParameters to runCardGroupSave,
 * which also takes the card group. The search switches are found at run time by their tag
 * property, so the flag string they build follows tag order.
 */
#include "admin/TF_S_Parameter.h"
#include "admin/ParameterStore.h"
#include "data/TDM.h"
#include "devices/CardSettings.h"
#include "ui_TF_S_Parameter.h"
#include "util/Dialogs.h"
#include "widgets/ColumnEdits.h"
#include "widgets/EditorDialog.h"
#include "widgets/ErrorBox.h"
#include "widgets/WaitCursor.h"
#include <QCheckBox>
#include <map>

namespace kv::admin {

namespace {
// Each row holds a commission mode's name and its description; the row's index is the value stored
// as ygtc.
const char *const Modes[][2] = {
    {"模式一", "员工销售出会员卡或套餐后就计算提成，无论是否有欠款。"},
    {"模式二", "员工销售出会员卡或套餐时只计算实收金额的提成，其它提成在还款时计算。"},
};

// The search switches by their tag (the position in SelectTJ).
std::map<int, QCheckBox *> searchSwitches(QWidget *w)
{
    // Checkboxes without a positive tag are left out. The map keeps the switches sorted by tag, so
    // iterating it visits tag 1, then 2, then 3, and so on.
    std::map<int, QCheckBox *> byTag;
    for (QCheckBox *c : w->findChildren<QCheckBox *>()) {
        const int tag = c->property("tag").toInt();
        if (tag > 0)
            byTag[tag] = c;
    }
    return byTag;
}
} // namespace

TF_S_Parameter::TF_S_Parameter(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TF_S_Parameter>())
{
    ui->setupUi(this);
    widgets::setFieldKeys(this, {{parameterField::SearchFields, ui->CheckBox14},
                                 {parameterField::Decimals, ui->AdvEdit4},
                                 {devices::cardGroupField::Password, ui->Edit1}});
    widgets::applyColumnWidths("Sys_Parameter", {{ui->AdvEdit5, "mrhm"}});
    for (const auto &m : Modes) {
        ui->ColumnComboBox1->addItem(QString::fromUtf8(m[0]), QString::fromUtf8(m[1]));
        // The description is kept both as item data, which is shown in Label11, and as the item's
        // tooltip.
        ui->ColumnComboBox1->setItemData(ui->ColumnComboBox1->count() - 1, QString::fromUtf8(m[1]), Qt::ToolTipRole);
    }
    connect(ui->ColumnComboBox1, &QComboBox::currentIndexChanged, this,
            [this] { ui->Label11->setText(ui->ColumnComboBox1->currentData().toString()); });
    for (QSpinBox *s : {ui->AdvEdit7, ui->AdvEdit1, ui->AdvEdit2, ui->AdvEdit3, ui->AdvEdit6, ui->AdvEdit8})
        s->setRange(0, MaxRemindDays);
    ui->AdvEdit4->setRange(0, MaxDecimals);

    Parameters p;
    widgets::guarded<std::exception>(this, [&] { p = LoadParameters(); });
    ui->AdvEdit7->setValue(p.birthdayDays);
    ui->AdvEdit1->setValue(p.maturityDays);
    ui->AdvEdit2->setValue(p.insuranceDays);
    ui->AdvEdit3->setValue(p.inspectionDays);
    ui->AdvEdit6->setValue(p.visitDays);
    ui->AdvEdit8->setValue(p.serviceDays);
    // The box means exact search, the opposite of fuzzySelect; Button1Click inverts it back.
    ui->CheckBox2->setChecked(!p.fuzzySelect);
    ui->CheckBox3->setChecked(p.stock);
    ui->CheckBox4->setChecked(p.useId);
    ui->CheckBox5->setChecked(p.creditCard);
    ui->CheckBox6->setChecked(p.memberClear);
    ui->AdvEdit5->setText(p.mrhm);
    ui->AdvEdit4->setValue(p.xsw);
    // Setting -1 first makes the next call always a change, so currentIndexChanged fills Label11
    // even for index 0, which the combo already held once the items were added.
    ui->ColumnComboBox1->setCurrentIndex(-1);
    // Only a stored ygtc of 1 selects mode two; any other value shows mode one.
    ui->ColumnComboBox1->setCurrentIndex(p.ygtc == 1 ? 1 : 0);
    ui->CheckBox22->setChecked(p.smsConfirm);
    ui->CheckBox7->setChecked(p.telephone);
    // The switches show what the running program searches by.
    const data::SystemParameters &running = data::dm()->SystemParams;
    // An empty result leaves the switches as the form designer set them.
    const QString tj = shownSearchFields(running.SelectTJ, running.FuzzySelect, running.CreditCard);
    if (!tj.isEmpty())
        for (const auto &[tag, box] : searchSwitches(this))
            box->setChecked(tag <= tj.size() && tj.at(tag - 1) == u'1');

    devices::CardGroupFields{ui->CheckBox23, ui->ComboBox1, ui->ComboBox2, ui->Edit1, ui->Label16}.bind(
        devices::readCardGroup());

    // Clicking either CheckBox4 or CheckBox7 copies CheckBox4's state to CheckBox21.
    connect(ui->CheckBox4, &QCheckBox::clicked, this, &TF_S_Parameter::CheckBox4Click);
    connect(ui->CheckBox7, &QCheckBox::clicked, this, &TF_S_Parameter::CheckBox4Click);
    connect(ui->Button1, &QPushButton::clicked, this, &TF_S_Parameter::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TF_S_Parameter::~TF_S_Parameter() = default;

void TF_S_Parameter::CheckBox4Click() { ui->CheckBox21->setChecked(ui->CheckBox4->isChecked()); }

void TF_S_Parameter::Button1Click()
{
    Parameters p;
    p.birthdayDays = ui->AdvEdit7->value();
    p.maturityDays = ui->AdvEdit1->value();
    p.insuranceDays = ui->AdvEdit2->value();
    p.inspectionDays = ui->AdvEdit3->value();
    p.visitDays = ui->AdvEdit6->value();
    p.serviceDays = ui->AdvEdit8->value();
    p.fuzzySelect = !ui->CheckBox2->isChecked();
    p.stock = ui->CheckBox3->isChecked();
    p.useId = ui->CheckBox4->isChecked();
    p.creditCard = ui->CheckBox5->isChecked();
    p.memberClear = ui->CheckBox6->isChecked();
    p.mrhm = ui->AdvEdit5->text();
    for (const auto &[tag, box] : searchSwitches(this))
        p.selectTJ += box->isChecked() ? u'1' : u'0';
    p.xsw = ui->AdvEdit4->value();
    // A combo with nothing selected (-1) is stored as mode one (0).
    p.ygtc = std::max(0, ui->ColumnComboBox1->currentIndex());
    p.smsConfirm = ui->CheckBox22->isChecked();
    p.telephone = ui->CheckBox7->isChecked();
    const devices::CardGroup card =
        devices::CardGroupFields{ui->CheckBox23, ui->ComboBox1, ui->ComboBox2, ui->Edit1, ui->Label16}.value();
    {
        widgets::WaitCursor wait;
        // The wait cursor ends with this block, before the message box appears. When
        // runCardGroupSave returns false, nothing is confirmed and the dialog stays open.
        if (!devices::runCardGroupSave(card, this, [&](data::Tx &tx) { SaveParameters(tx, p); }, [&] { ApplyParameters(p); }))
            return;
    }
    // After a successful save the window stays open; only Button2 closes it.
    ui::message(QStringLiteral("保存成功！"), ui::HintCaption, ui::Icon::Information, this);
}

} // namespace kv::admin
