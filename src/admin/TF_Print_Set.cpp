/*
 * Edits the 58 mm receipt settings for one receipt kind. The printer combo lists the installed
 * printers. FormShow fills every field from the stored printer and from readReceipt58(m_kind), and
 * entry() collects them back into a Print58Entry for savePrint58. Each picture path and its browse
 * button is enabled only while its checkbox is ticked. A refused save is shown in the common
 * outcome box and keeps the dialog open; only a stored one closes it.
 */
#include "admin/TF_Print_Set.h"
#include "admin/PrintSettings.h"
#include "ui_TF_Print_Set.h"
#include "util/Dialogs.h"
#include "util/RawPrinter.h"
#include "util/Settings.h"
#include "widgets/EditorDialog.h"
#include "widgets/RunSave.h"
#include <QPrinterInfo>
#include <QRegularExpressionValidator>

namespace kv::admin {

TF_Print_Set::TF_Print_Set(int kind, QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TF_Print_Set>()), m_kind(kind)
{
    ui->setupUi(this);
    // A refusal whose field key names the printer, the logo or the QR-code picture is tied to that
    // control.
    widgets::setFieldKeys(this, {{print58Field::Printer, ui->AdvComboBox1},
                                 {print58Field::Logo, ui->AdvEdit11},
                                 {print58Field::QrCode, ui->AdvEdit12}});
    FormCreate();
    FormShow();
}

TF_Print_Set::~TF_Print_Set() = default;

void TF_Print_Set::FormCreate()
{
    // One validator, owned by the dialog, serves the copies and feed-lines fields. It accepts
    // digits only, including none, so an empty field can reach entry().
    auto *digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    ui->AdvEdit5->setValidator(digits);
    ui->AdvEdit6->setValidator(digits);
    // The names are loaded before FormShow, so findText there can match the stored printer.
    ui->AdvComboBox1->addItems(QPrinterInfo::availablePrinterNames());
    // With no printer installed the index is -1 and nothing is selected.
    ui->AdvComboBox1->setCurrentIndex(ui->AdvComboBox1->count() > 0 ? 0 : -1);
    connect(ui->CheckBox2, &QCheckBox::toggled, this, &TF_Print_Set::enablePictures);
    connect(ui->CheckBox3, &QCheckBox::toggled, this, &TF_Print_Set::enablePictures);
    connect(ui->Button1, &QPushButton::clicked, this, &TF_Print_Set::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->Button3, &QPushButton::clicked, this, &TF_Print_Set::Button3Click);
    connect(ui->Button4, &QPushButton::clicked, this, &TF_Print_Set::Button4Click);
}

void TF_Print_Set::FormShow()
{
    // The stored printer when it is installed, or the device path it names; else none.
    const QString printer = settings::read(settings::Print58_Printer);
    // Suppose the stored name is a listed printer: it is selected. A device path that is not
    // listed is put in as edit text. Any other name, or none, leaves the field empty.
    const int index = printer.isEmpty() ? -1 : ui->AdvComboBox1->findText(printer);
    ui->AdvComboBox1->setCurrentIndex(index);
    if (index < 0)
        ui->AdvComboBox1->setEditText(raw::isPath(printer) ? printer : QString());
    const settings::Receipt58 r = settings::readReceipt58(m_kind);
    ui->CheckBox1->setChecked(r.cashDrawer);
    ui->AdvEdit1->setText(r.title1);
    ui->AdvEdit2->setText(r.title2);
    ui->AdvEdit3->setText(r.footer1);
    ui->AdvEdit4->setText(r.footer2);
    ui->AdvEdit5->setText(QString::number(r.copies));
    ui->AdvEdit6->setText(QString::number(r.feedLines));
    ui->CheckBox2->setChecked(r.logo);
    ui->AdvEdit11->setText(r.logoFile);
    ui->CheckBox3->setChecked(r.qrCode);
    ui->AdvEdit12->setText(r.qrFile);
    ui->CheckBox4->setChecked(r.phone);
    // toggled does not fire when a checkbox already held the loaded value, so the enabled states
    // are set once by hand.
    enablePictures();
}

void TF_Print_Set::enablePictures()
{
    ui->AdvEdit11->setEnabled(ui->CheckBox2->isChecked());
    ui->Button3->setEnabled(ui->CheckBox2->isChecked());
    ui->AdvEdit12->setEnabled(ui->CheckBox3->isChecked());
    ui->Button4->setEnabled(ui->CheckBox3->isChecked());
}

Print58Entry TF_Print_Set::entry() const
{
    Print58Entry e;
    e.printer = ui->AdvComboBox1->currentText();
    e.layout.cashDrawer = ui->CheckBox1->isChecked();
    e.layout.title1 = ui->AdvEdit1->text();
    e.layout.title2 = ui->AdvEdit2->text();
    e.layout.footer1 = ui->AdvEdit3->text();
    e.layout.footer2 = ui->AdvEdit4->text();
    // Copies and feed lines are passed as the typed text, empty included; savePrint58 receives
    // them unparsed.
    e.copies = ui->AdvEdit5->text();
    e.feed = ui->AdvEdit6->text();
    e.layout.logo = ui->CheckBox2->isChecked();
    e.layout.logoFile = ui->AdvEdit11->text();
    e.layout.qrCode = ui->CheckBox3->isChecked();
    e.layout.qrFile = ui->AdvEdit12->text();
    e.layout.phone = ui->CheckBox4->isChecked();
    return e;
}

void TF_Print_Set::Button1Click()
{
    // The settings file takes no transaction; a refusal is shown as every save shows it.
    try {
        savePrint58(m_kind, entry());
    } catch (const data::SaveRefused &r) {
        // The refusal is rewrapped as a Refused outcome carrying its text, caption and field, so
        // the box can point at the control keyed in the constructor; the dialog stays open.
        widgets::showOutcome({data::SaveOutcome::Refused, r.text(), r.caption(), r.field(), QString()}, this);
        return;
    }
    accept();
}

QString TF_Print_Set::browsePicture()
{
    // Both picture buttons use this. An empty result means the dialog was cancelled, and the
    // caller then keeps the current path.
    return ui::openFileName(this, QStringLiteral("选择图片"), QString(),
                            QStringLiteral("Bitmaps (*.bmp);;JPEG Image File (*.jpg);;图片 (*.bmp *.jpg)"));
}

void TF_Print_Set::Button3Click()
{
    const QString f = browsePicture();
    if (!f.isEmpty())
        ui->AdvEdit11->setText(f);
}

void TF_Print_Set::Button4Click()
{
    const QString f = browsePicture();
    if (!f.isEmpty())
        ui->AdvEdit12->setText(f);
}

} // namespace kv::admin
