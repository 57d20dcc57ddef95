#include "pos/TF_Consumption_xftc.h"
#include "ui_TF_Consumption_xftc.h"
#include "data/DbError.h"
#include "data/Session.h"
#include "widgets/ErrorBox.h"
#include "widgets/RunSave.h"
#include <QIntValidator>

namespace kv::pos {

TF_Consumption_xftc::TF_Consumption_xftc(QWidget *parent)
    : EditorDialog(parent), ui(std::make_unique<Ui::TF_Consumption_xftc>())
{
    ui->setupUi(this);
    widgets::setFieldKeys(this, {{sale::field::Count, ui->AdvEdit2}, {sale::field::Staff, ui->AdvEditBtn1}});
    m_group = new CommissionGroup(this, {ui->AdvEditBtn1, ui->SpeedButton1, ui->DBGridEh1, ui->Panel1, ui->Button5,
                                         ui->Button6, ui->Label12, ui->AdvEdit4, ui->Label10, ui->Label9, ui->Button3,
                                         ui->DBGridEh2, ui->Button4});
    ui->AdvEdit2->setValidator(new QIntValidator(0, 1000000, ui->AdvEdit2));
    connect(ui->AdvEdit2, &QLineEdit::textChanged, this, &TF_Consumption_xftc::countChanged);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    setFieldOrder({ui->AdvEdit2}, ui->Button1);
    ui->AdvEdit2->setFocus();
}

TF_Consumption_xftc::~TF_Consumption_xftc() = default;

void TF_Consumption_xftc::setPackage(int rowId, const QString &code, const QString &name, Money unitPrice,
                                     int remaining, int count, bool reopen)
{
    Tag = rowId;
    m_reopen = reopen;
    RemainingCount = Money::fromInt(remaining);
    ui->Label2->setText(code);
    ui->Label4->setText(name);
    ui->Label6->setText(unitPrice.toString(2) + QStringLiteral("元"));
    ui->Label8->setText(QString::number(remaining) + QStringLiteral("次"));
    ui->AdvEdit2->setText(QString::number(count));
    countChanged(); // the count may already stand in the field, which then sends no change
    m_group->setOwner({data::session().CurrentUser, sale::PackageUse, code, rowId});
}

void TF_Consumption_xftc::load()
{
    sale::dropPending(m_group->owner());
    if (m_reopen) {
        // The list is edited on copies: OK replaces the kept lines, cancel leaves them.
        sale::copyKept(m_group->owner());
    } else {
        // A new tick starts from an empty commission list.
        sale::reopenKept(m_group->owner());
        sale::dropPending(m_group->owner());
    }
    m_group->reload();
}

void TF_Consumption_xftc::countChanged()
{
    ui->AdvEdit3->setText(QString::number(RemainingCount.units() / Money::Scale - ui->AdvEdit2->text().toInt()));
}

void TF_Consumption_xftc::save()
{
    const int count = ui->AdvEdit2->text().toInt();
    const int remaining = int(RemainingCount.units() / Money::Scale);
    if (widgets::runSave([&](data::Tx &tx) { m_pick = sale::savePackageUse(tx, m_group->owner(), count, remaining); },
                         this))
        accept();
}

void TF_Consumption_xftc::done(int r)
{
    widgets::guarded(this, [&] {
        // Cancelling a reopened use drops the copies; a cancelled tick keeps its lines,
        // which the checkout pays only once the row is ticked with a count.
        if (m_reopen)
            sale::dropPending(m_group->owner());
        else
            sale::keepPending(m_group->owner());
    });
    EditorDialog::done(r);
}

} // namespace kv::pos
