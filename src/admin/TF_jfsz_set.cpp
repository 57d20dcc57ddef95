/*
 * A dialog that sets points per piece for one service or product, identified by the kind and code
 * given at construction. The constructor shows the item's code, name and price and picks service
 * or product labels by comparing the kind with the service kind code. Return in the points field,
 * F5 and Button1 all save through Button1Click, which accepts only when runSave succeeds.
 */
#include "admin/TF_jfsz_set.h"
#include "data/Kinds.h"
#include "admin/ItemPointsStore.h"
#include "ui_TF_jfsz_set.h"
#include "widgets/RunSave.h"
#include <QIntValidator>
#include <QShortcut>

namespace kv::admin {

TF_jfsz_set::TF_jfsz_set(int kind, const QString &code, const QString &name, const QString &price, bool perPiece,
                         int points, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TF_jfsz_set>()), m_kind(kind), m_code(code)
{
    ui->setupUi(this);
    // Any kind other than the service code gets the product labels.
    const bool service = kind == data::kindCode(data::ItemKind::Service);
    ui->GroupBox1->setTitle(service ? QStringLiteral("服务项目") : QStringLiteral("产品信息"));
    ui->Label1->setText(service ? QStringLiteral("项目编号：") : QStringLiteral("产品编号："));
    ui->Label2->setText(service ? QStringLiteral("项目名称：") : QStringLiteral("产品名称："));
    ui->Label4->setText(code);
    ui->Label5->setText(name);
    ui->Label6->setText(price);
    // The validator bounds the points to 0..999999 as typed.
    ui->AdvEdit1->setValidator(new QIntValidator(0, 999999, this));
    ui->CheckBox1->setChecked(perPiece);
    ui->AdvEdit1->setText(QString::number(points));
    // The points field is editable only while per-piece points are switched on.
    ui->AdvEdit1->setEnabled(perPiece);
    connect(ui->CheckBox1, &QCheckBox::toggled, this, [this](bool on) {
        ui->AdvEdit1->setEnabled(on);
        if (on)
            ui->AdvEdit1->setFocus();
    });
    connect(ui->AdvEdit1, &QLineEdit::returnPressed, this, &TF_jfsz_set::Button1Click);
    connect(new QShortcut(Qt::Key_F5, this), &QShortcut::activated, this, &TF_jfsz_set::Button1Click);
    connect(ui->Button1, &QPushButton::clicked, this, &TF_jfsz_set::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TF_jfsz_set::~TF_jfsz_set() = default;

void TF_jfsz_set::Button1Click()
{
    // An empty points field is saved as 1; the value is saved even with the switch off.
    if (ui->AdvEdit1->text().trimmed().isEmpty())
        ui->AdvEdit1->setText(QStringLiteral("1"));
    const bool on = ui->CheckBox1->isChecked();
    const int points = ui->AdvEdit1->text().toInt();
    if (widgets::runSave([&](data::Tx &) { SaveItemPoints(m_kind, m_code, on, points); }, this))
        accept();
}

} // namespace kv::admin
