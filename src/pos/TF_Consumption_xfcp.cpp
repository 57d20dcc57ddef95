/*
 * Edits a product line of the bill. All of its behaviour comes from SaleLineDialog built with the
 * Product kind. This file only hands over the generated widgets, OK and Cancel, the window title,
 * and whether the operator's consume rights allow the price to be changed.
 */
#include "pos/TF_Consumption_xfcp.h"
#include "ui_TF_Consumption_xfcp.h"
#include "data/Session.h"

namespace kv::pos {

TF_Consumption_xfcp::TF_Consumption_xfcp(QWidget *parent)
    : SaleLineDialog(parent, sale::Product), ui(std::make_unique<Ui::TF_Consumption_xfcp>())
{
    ui->setupUi(this);
    setUp({ui->Label2, ui->Label4, ui->Label6, ui->Label8, ui->AdvEdit10, ui->AdvEdit1, ui->AdvEdit2, ui->AdvEdit3},
          {ui->AdvEditBtn1, ui->SpeedButton1, ui->DBGridEh1, ui->Panel1, ui->Button5, ui->Button6, ui->Label12,
           ui->AdvEdit4, ui->Label10, ui->Label9, ui->Button3, ui->DBGridEh2, ui->Button4},
          ui->Button1, ui->Button2, QStringLiteral("修改产品消费"),
          data::RightAllowed(data::session().ConsumeRights, data::rights::ConsumeProductPrice));
    ui->AdvEdit2->setFocus();
}

TF_Consumption_xfcp::~TF_Consumption_xfcp() = default;

} // namespace kv::pos
