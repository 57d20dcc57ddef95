/*
 * A settings dialog that chooses, for each of six receipt kinds, whether it prints and in which
 * layout, and picks the port for the pole display. FormCreate loads the stored PrintChoices into
 * the numbered CheckBox and AdvComboBox pairs and wires each numbered design button to LabelClick
 * with its kind. Button1Click writes those pairs back over a fresh read of the stored choices, so
 * fields this form does not show are kept. Button3Click and AdvComboBox7Change drive the pole
 * display directly from the selected port.
 */
#include "admin/TF_S_Print.h"
#include "admin/PrintSettings.h"
#include "admin/TF_Print_Set.h"
#include "devices/PoleDisplay.h"
#include "devices/ReceiptChoice.h"
#include "ui_TF_S_Print.h"
#include "util/Dialogs.h"
#include "widgets/TF_ReportDesign.h"

namespace kv::admin {

namespace {
// Number of receipt kinds; widgets are found by name, so kinds 1 to 6 need CheckBox1..6,
// AdvComboBox1..6 and Label1..6 in the form.
constexpr int Kinds = 6;
} // namespace

TF_S_Print::TF_S_Print(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TF_S_Print>())
{
    ui->setupUi(this);
    FormCreate();
}

TF_S_Print::~TF_S_Print() = default;

void TF_S_Print::FormCreate()
{
    const PrintChoices c = readPrintChoices();
    for (int n = 1; n <= Kinds; ++n) {
        findChild<QCheckBox *>(QStringLiteral("CheckBox%1").arg(n))->setChecked(c.print[n - 1]);
        // A layout the list does not hold shows no entry, and is kept as no receipt.
        findChild<QComboBox *>(QStringLiteral("AdvComboBox%1").arg(n))->setCurrentIndex(c.layout[n - 1] >= 0 && c.layout[n - 1] <= 3 ? c.layout[n - 1] : -1);
        connect(findChild<QPushButton *>(QStringLiteral("Label%1").arg(n)), &QPushButton::clicked, this,
                [this, n] { LabelClick(n); });
    }
    // An index outside 0..10 falls back to 0, which AdvComboBox7Change and Button3Click treat as
    // no display.
    ui->AdvComboBox7->setCurrentIndex(c.poleDisplay >= 0 && c.poleDisplay <= 10 ? c.poleDisplay : 0);
    // Called once by hand and connected afterwards, so setting the stored index does not open the
    // port a second time through the signal.
    AdvComboBox7Change();
    connect(ui->AdvComboBox7, &QComboBox::currentIndexChanged, this, &TF_S_Print::AdvComboBox7Change);
    connect(ui->Button1, &QPushButton::clicked, this, &TF_S_Print::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->Button3, &QPushButton::clicked, this, &TF_S_Print::Button3Click);
}

void TF_S_Print::AdvComboBox7Change()
{
    const int port = ui->AdvComboBox7->currentIndex();
    // Index 0 means no display; any higher index is passed on as the port number.
    if (port > 0)
        devices::PoleDisplayOpen(port, 2400);
}

void TF_S_Print::Button3Click()
{
    if (ui->AdvComboBox7->currentIndex() <= 0)
        return;
    // Text that does not parse shows as a default Money rather than stopping the test.
    const auto value = Money::parse(ui->AdvEdit7->text());
    devices::PoleDisplayShow(2, value ? *value : Money());
}

void TF_S_Print::LabelClick(int kind)
{
    // An unticked kind opens nothing.
    if (!findChild<QCheckBox *>(QStringLiteral("CheckBox%1").arg(kind))->isChecked())
        return;
    const int layout = findChild<QComboBox *>(QStringLiteral("AdvComboBox%1").arg(kind))->currentIndex();
    // Layouts 0 to 2 are template files; e.g. layout 1 gives "report/" + the kind's template base
    // + "1.rmf". Layout 3 has its own settings dialog instead.
    if (layout >= 0 && layout <= 2) {
        const QString name = QStringLiteral("report/%1%2.rmf").arg(devices::receiptTemplateBase(kind)).arg(layout);
        widgets::TF_ReportDesign::design(name, this);
    } else if (layout == 3) {
        TF_Print_Set set(kind, this);
        ui::execModal(&set);
    }
}

void TF_S_Print::Button1Click()
{
    PrintChoices c = readPrintChoices();
    for (int n = 1; n <= Kinds; ++n) {
        c.print[n - 1] = findChild<QCheckBox *>(QStringLiteral("CheckBox%1").arg(n))->isChecked();
        const int layout = findChild<QComboBox *>(QStringLiteral("AdvComboBox%1").arg(n))->currentIndex();
        // An empty combo (index -1) keeps the stored layout, matching FormCreate's handling of a
        // layout outside 0..3.
        if (layout >= 0)
            c.layout[n - 1] = layout;
    }
    c.poleDisplay = ui->AdvComboBox7->currentIndex();
    savePrintChoices(c);
    // The signal goes out only after the save, and only when cashDrawerKey says the new choices
    // call for it.
    if (cashDrawerKey(c))
        emit cashDrawerKeyOn();
    ui::message(QStringLiteral("保存成功！"), ui::InfoCaption, ui::Icon::Information, this);
    accept();
}

} // namespace kv::admin
