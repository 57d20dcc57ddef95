/*
 * The member import window, built on SheetImportWindow. The constructor hands the field names and
 * widgets to setUpImport. SpeedButton2Click requires the card column to be mapped. It then lets
 * SheetImport run each row, building a memberimport Row and calling importRow in that row's
 * transaction. Finally it reports and logs the tally. openFromList checks the import right before
 * opening.
 */
#include "members/TF_M_InputMerber_New.h"
#include "data/DbError.h"
#include "data/Session.h"
#include "members/MemberImport.h"
#include "ui_TF_M_InputMerber_New.h"
#include "util/Dialogs.h"
#include "widgets/ErrorBox.h"
#include "widgets/SheetImport.h"
#include "widgets/TF_Popedom.h"

namespace kv::members {

namespace mi = memberimport;

TF_M_InputMerber_New::TF_M_InputMerber_New(QWidget *parent)
    : widgets::SheetImportWindow(parent), ui(std::make_unique<Ui::TF_M_InputMerber_New>())
{
    ui->setupUi(this);
    setUpImport(mi::fieldNames(),
                {this, ui->Edit1, ui->AdvStringGrid2, ui->SpeedButton2, {ui->SpeedButton1, ui->SpeedButton3}, ui->ProgressBar1,
                 ui->Memo1, ui->Notebook1},
                ui->SpeedButton3, ui->SpeedButton4);
    connect(ui->SpeedButton2, &QPushButton::clicked, this, &TF_M_InputMerber_New::SpeedButton2Click);
}

TF_M_InputMerber_New::~TF_M_InputMerber_New() = default;

void TF_M_InputMerber_New::SpeedButton2Click()
{
    widgets::SheetImport &im = sheetImport();
    // A column of 0 means no sheet column was chosen for the card number.
    if (im.column(mi::Card) == 0) {
        kv::ui::message(QStringLiteral("请选会员卡号对应字段！"), kv::ui::InfoCaption, kv::ui::Icon::Information, this);
        return;
    }
    // The operator is read once and used for every row.
    const QString op = data::session().CurrentUser;
    const auto at = [&](int row, int field) { return im.cell(row, field); };
    const widgets::SheetImport::Tally t = im.run(
        mi::Card, QStringLiteral("会员"), [&](int row) { return at(row, mi::Name); },
        [&](data::Tx &tx, int row) {
            mi::Row r;
            r.card = at(row, mi::Card);
            // This records whether the sheet holds the card cell as a long number.
            r.longNumberCard = im.sheet().isLongNumber(row, im.column(mi::Card));
            r.name = at(row, mi::Name);
            r.cardType = at(row, mi::CardType);
            r.points = at(row, mi::Points);
            r.balance = at(row, mi::Balance);
            r.spent = at(row, mi::Spent);
            r.joinDate = at(row, mi::JoinDate);
            r.birthday = at(row, mi::Birthday);
            r.endDate = at(row, mi::EndDate);
            r.phone = at(row, mi::Phone);
            r.remark = at(row, mi::Remark);
            r.plate = at(row, mi::Plate);
            r.address = at(row, mi::Address);
            return mi::importRow(tx, r, op);
        });
    ui->Memo1->appendPlainText(
        QStringLiteral("导入会员完成；导入成功%1个，导入失败%2个").arg(t.succeeded).arg(t.failed));
    // The log is written after the tally is shown, through guarded.
    widgets::guarded(this, [&] { mi::logImport(t.succeeded, t.failed); });
    finished();
}

bool TF_M_InputMerber_New::openFromList(QWidget *parent)
{
    if (!widgets::CheckRight(data::session().MemberRights, data::rights::MemberImport, parent))
        return false;
    TF_M_InputMerber_New dlg(parent);
    kv::ui::execModal(&dlg);
    // After the modal window closes, this reports whether an import ran.
    return dlg.imported();
}

} // namespace kv::members
