/*
 * Imports product rows from a worksheet through the shared sheet-import window. The constructor
 * hands the field names and this dialog's widgets to setUpImport. The import button then builds a
 * productimport Row from each sheet row and writes it with importRow under the current operator,
 * and calls finished afterwards.
 */
#include "catalogue/TF_M_Input_new.h"
#include "catalogue/ProductImport.h"
#include "data/Session.h"
#include "ui_TF_M_Input_new.h"
#include "util/Dialogs.h"
#include "widgets/SheetImport.h"

namespace kv::catalogue {

namespace pi = productimport;

TF_M_Input_new::TF_M_Input_new(QWidget *parent) : widgets::SheetImportWindow(parent), ui(std::make_unique<Ui::TF_M_Input_new>())
{
    ui->setupUi(this);
    setUpImport(pi::fieldNames(),
                {this, ui->Edit1, ui->AdvStringGrid2, ui->SpeedButton2, {ui->SpeedButton1, ui->SpeedButton3}, ui->ProgressBar1,
                 ui->Memo1, ui->Notebook1},
                ui->SpeedButton3, ui->SpeedButton4);
    connect(ui->SpeedButton2, &QPushButton::clicked, this, &TF_M_Input_new::SpeedButton2Click);
}

TF_M_Input_new::~TF_M_Input_new() = default;

void TF_M_Input_new::SpeedButton2Click()
{
    widgets::SheetImport &im = sheetImport();
    // Column 0 means no sheet column is mapped to the field; without a code column no row can be
    // imported, so the import stops here.
    if (im.column(pi::Code) == 0) {
        kv::ui::message(QStringLiteral("请选产品编码对应字段！"), kv::ui::InfoCaption, kv::ui::Icon::Information, this);
        return;
    }
    // Read once, so every row of this run is written under the same operator.
    const QString op = data::session().CurrentUser;
    const auto at = [&](int row, int field) { return im.cell(row, field); };
    im.run(
        pi::Code, QStringLiteral("商品"), [&](int row) { return at(row, pi::Name); },
        [&](data::Tx &tx, int row) {
            pi::Row r;
            r.code = at(row, pi::Code);
            // Whether the code cell holds a long number is asked of the sheet itself, at the
            // code's mapped column.
            r.longNumberCode = im.sheet().isLongNumber(row, im.column(pi::Code));
            r.name = at(row, pi::Name);
            r.unit = at(row, pi::Unit);
            r.category = at(row, pi::Category);
            r.size = at(row, pi::Size);
            r.barCode = at(row, pi::BarCode);
            r.purchasePrice = at(row, pi::PurchasePrice);
            r.salePrice = at(row, pi::SalePrice);
            r.remark = at(row, pi::Remark);
            r.quantity = at(row, pi::Quantity);
            // Tells importRow whether a quantity column was mapped at all, as opposed to a mapped
            // column with a blank cell.
            r.quantityMapped = im.column(pi::Quantity) > 0;
            r.cost = at(row, pi::Cost);
            return pi::importRow(tx, r, op);
        });
    finished();
}

} // namespace kv::catalogue
