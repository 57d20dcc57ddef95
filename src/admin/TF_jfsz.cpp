/*
 * A dialog for points rules: yuan needed per point for services, products and packages, a birthday
 * switch, and a double-points mode. The constructor fills the form from LoadPointsRules and
 * enables the date pair or the seven weekday boxes according to the checked mode through
 * modeChanged. Button1Click gathers the form into a PointsRules, saves it in a runSave transaction
 * and reloads the rules into the data module. The dialog stays open after saving; Button2 opens
 * the per-item list.
 */
#include "admin/TF_jfsz.h"
#include "admin/PointsStore.h"
#include "admin/TF_jfsz_sl.h"
#include "data/TDM.h"
#include "ui_TF_jfsz.h"
#include "util/Dialogs.h"
#include "widgets/EditorDialog.h"
#include "widgets/RunSave.h"
#include "widgets/WaitCursor.h"
#include <QRegularExpressionValidator>

namespace kv::admin {

namespace {
// Weekday i (0..6) is CheckBox(i+2), so index 0 is CheckBox2 and index 6 is CheckBox8.
QCheckBox *weekday(QWidget *w, int i) { return w->findChild<QCheckBox *>(QStringLiteral("CheckBox%1").arg(i + 2)); }
} // namespace

TF_jfsz::TF_jfsz(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TF_jfsz>())
{
    ui->setupUi(this);
    widgets::setFieldKeys(this, {{pointsField::Services, ui->AdvEdit7},
                                 {pointsField::Product, ui->AdvEdit1},
                                 {pointsField::Package, ui->AdvEdit2},
                                 {pointsField::DoubleDates, ui->DateTimePicker1}});
    // Whole yuan, never negative.
    for (QLineEdit *e : {ui->AdvEdit7, ui->AdvEdit1, ui->AdvEdit2})
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}")), e));
    ui->DateTimePicker1->setDate(QDate::currentDate());
    ui->DateTimePicker2->setDate(QDate::currentDate());
    const PointsRules r = LoadPointsRules();
    ui->AdvEdit7->setText(QString::number(r.services));
    ui->AdvEdit1->setText(QString::number(r.product));
    ui->AdvEdit2->setText(QString::number(r.package));
    ui->CheckBox1->setChecked(r.birthday);
    // Mode 0 (RadioButton2) is the default, so any stored mode other than 1 or 2 shows as mode 0.
    ui->RadioButton2->setChecked(true);
    if (r.mode == 1) {
        ui->RadioButton1->setChecked(true);
        if (r.begin.isValid())
            ui->DateTimePicker1->setDate(r.begin);
        if (r.end.isValid())
            ui->DateTimePicker2->setDate(r.end);
    } else if (r.mode == 2) {
        ui->RadioButton3->setChecked(true);
        for (int i = 0; i < 7; ++i)
            weekday(this, i)->setChecked(r.week.mid(i, 1) == QStringLiteral("1"));
    }
    modeChanged();
    for (QRadioButton *b : {ui->RadioButton1, ui->RadioButton2, ui->RadioButton3})
        connect(b, &QRadioButton::toggled, this, &TF_jfsz::modeChanged);
    connect(ui->Button1, &QPushButton::clicked, this, &TF_jfsz::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, [this] {
        TF_jfsz_sl list(this);
        ui::execModal(&list);
    });
    connect(ui->Button3, &QPushButton::clicked, this, &QDialog::reject);
}

TF_jfsz::~TF_jfsz() = default;

void TF_jfsz::modeChanged()
{
    ui->DateTimePicker1->setEnabled(ui->RadioButton1->isChecked());
    ui->DateTimePicker2->setEnabled(ui->RadioButton1->isChecked());
    for (int i = 0; i < 7; ++i)
        weekday(this, i)->setEnabled(ui->RadioButton3->isChecked());
}

void TF_jfsz::Button1Click()
{
    PointsRules r;
    r.services = ui->AdvEdit7->text().toLongLong();
    r.product = ui->AdvEdit1->text().toLongLong();
    r.package = ui->AdvEdit2->text().toLongLong();
    r.birthday = ui->CheckBox1->isChecked();
    // RadioButton1 is mode 1 (date range), RadioButton3 is mode 2 (weekdays), anything else 0.
    r.mode = ui->RadioButton1->isChecked() ? 1 : ui->RadioButton3->isChecked() ? 2 : 0;
    r.begin = ui->DateTimePicker1->date();
    r.end = ui->DateTimePicker2->date();
    // One '1' or '0' per box in order, e.g. only CheckBox2 and CheckBox8 ticked give "1000001";
    // dates and week are saved in every mode.
    for (int i = 0; i < 7; ++i)
        r.week += weekday(this, i)->isChecked() ? u'1' : u'0';
    {
        widgets::WaitCursor wait;
        if (!widgets::runSave([&](data::Tx &) { SavePointsRules(r); }, this))
            return;
        // What the sale and the top-ups use from now on, as saved.
        data::dm()->LoadPointsRules();
    }
    ui::message(QStringLiteral("保存成功！"), ui::HintCaption, ui::Icon::Information, this);
}

} // namespace kv::admin
