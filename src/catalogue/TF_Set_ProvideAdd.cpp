/*
 * Adds or modifies one supplier. save gathers the fields into a SupplierRecord and writes it with
 * suppliers::save in m_mode. In add mode, with the keep-adding box shown and ticked, a successful
 * save clears the form for the next supplier and reports the code through onSavedAndContinued
 * instead of closing.
 */
#include "catalogue/TF_Set_ProvideAdd.h"
#include "catalogue/SupplierStore.h"
#include "ui_TF_Set_ProvideAdd.h"
#include "util/Settings.h"
#include "widgets/RunSave.h"
#include <QKeyEvent>

namespace kv::catalogue {

TF_Set_ProvideAdd::TF_Set_ProvideAdd(QWidget *parent)
    : EditorDialog(parent), ui(std::make_unique<Ui::TF_Set_ProvideAdd>())
{
    ui->setupUi(this);
    widgets::setFieldKeys(this, {{suppliers::field::Code, ui->AdvEdit1}, {suppliers::field::Name, ui->AdvEdit2}});
    // The keep-adding box starts from the stored setting.
    ui->CheckBox3->setChecked(settings::read(settings::F_Set_ProvideAdd_Continue));
    // Only the operator's click is stored: a caller hiding or unticking the box is not.
    connect(ui->CheckBox3, &QCheckBox::clicked, this,
            [](bool on) { settings::write(settings::F_Set_ProvideAdd_Continue, on); });
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    setFieldOrder({ui->AdvEdit1, ui->AdvEdit2, ui->AdvEdit3, ui->AdvEdit4, ui->AdvEdit5, ui->AdvEdit7}, ui->Button1);
    ui->AdvEdit1->setFocus();
}

TF_Set_ProvideAdd::~TF_Set_ProvideAdd() = default;

void TF_Set_ProvideAdd::setModify(const SupplierRecord &s)
{
    m_mode = data::SaveMode::Modify;
    setWindowTitle(QStringLiteral("修改供货商"));
    ui->AdvEdit1->setText(s.Provide_id);
    // The code cannot be changed in modify mode, and the keep-adding box is hidden below, so a
    // save there closes the dialog.
    ui->AdvEdit1->setEnabled(false);
    ui->AdvEdit2->setText(s.Provide_Name);
    ui->AdvEdit3->setText(s.Provide_Linkman);
    ui->AdvEdit4->setText(s.Provide_Tel);
    ui->AdvEdit5->setText(s.Provide_Address);
    ui->AdvEdit7->setText(s.Provide_BZ);
    ui->CheckBox1->setChecked(s.disabled);
    ui->CheckBox3->hide();
    ui->AdvEdit2->setFocus();
}

void TF_Set_ProvideAdd::oneOnly()
{
    ui->CheckBox3->hide();
}

// Both are trimmed, for callers reading them after the dialog closes.
QString TF_Set_ProvideAdd::code() const { return ui->AdvEdit1->text().trimmed(); }
QString TF_Set_ProvideAdd::name() const { return ui->AdvEdit2->text().trimmed(); }

bool TF_Set_ProvideAdd::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the remark saves at once.
    if (watched == ui->AdvEdit7 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            save();
            // Consuming the key keeps it from reaching the edit or the dialog's own Enter
            // handling.
            return true;
        }
    }
    return EditorDialog::eventFilter(watched, event);
}

void TF_Set_ProvideAdd::save()
{
    SupplierRecord s;
    // The texts go to suppliers::save as typed; only the code passed to the callback is trimmed
    // here.
    s.Provide_id = ui->AdvEdit1->text();
    s.Provide_Name = ui->AdvEdit2->text();
    s.Provide_Linkman = ui->AdvEdit3->text();
    s.Provide_Tel = ui->AdvEdit4->text();
    s.Provide_Address = ui->AdvEdit5->text();
    s.Provide_BZ = ui->AdvEdit7->text();
    s.disabled = ui->CheckBox1->isChecked();
    if (!widgets::runSave([&](data::Tx &tx) { suppliers::save(tx, s, m_mode); }, this))
        return;
    // Counts every successful save, continued adds included, for savedCount.
    ++m_saved;
    // Closes when modifying, when the box was hidden by setModify or oneOnly, or when it is
    // unticked.
    if (m_mode == data::SaveMode::Modify || ui->CheckBox3->isHidden() || !ui->CheckBox3->isChecked()) {
        accept();
        return;
    }
    // The code stays as typed: the operator changes it for the next supplier.
    for (QLineEdit *e : {ui->AdvEdit2, ui->AdvEdit3, ui->AdvEdit4, ui->AdvEdit5, ui->AdvEdit7})
        e->clear();
    // The disabled tick is cleared along with the other fields.
    ui->CheckBox1->setChecked(false);
    ui->AdvEdit1->setFocus();
    ui->AdvEdit1->selectAll();
    if (onSavedAndContinued)
        onSavedAndContinued(s.Provide_id.trimmed());
}

} // namespace kv::catalogue
