/*
 * List window of member card types, filtered by search text and a show-disabled checkbox. Enter in
 * the search text, the button and the checkbox each rerun search, which rebuilds the query through
 * cardtypes::searchQuery. Add and edit open TF_B_Member_Type_Add only after its prepare succeeds.
 * Edit rebuilds the record from the current row's displayed text. Delete passes the code and name
 * to cardtypes::remove inside deleteCurrent's transaction.
 */
#include "catalogue/TF_B_Member_Type.h"
#include "ui_TF_B_Member_Type.h"
#include "catalogue/CardTypeStore.h"
#include "catalogue/TF_B_Member_Type_Add.h"
#include "util/Dialogs.h"
#include "widgets/DataGrid.h"

namespace kv::catalogue {

using data::GridColumn;

TF_B_Member_Type::TF_B_Member_Type(QWidget *parent)
    : widgets::ListWindow(QStringLiteral("F_B_Member_Type"), QStringLiteral("会员卡类型"), parent),
      ui(std::make_unique<Ui::TF_B_Member_Type>())
{
    auto *body = new QWidget(this);
    ui->setupUi(body);
    setBody(body);
    setPrintTitle(QStringLiteral("会员卡类型表"));
    setKeysText(QStringLiteral("F2-增加 F3-修改 F4-删除 F5-打印 F6-导出 Esc-退出"));
    setCommandEnabled(Import, false);
    connect(ui->AdvEdit1, &QLineEdit::returnPressed, this, &TF_B_Member_Type::search);
    connect(ui->Button1, &QPushButton::clicked, this, &TF_B_Member_Type::search);
    // Toggling reruns the query, so disabled types appear or vanish at once.
    connect(ui->CheckBox1, &QCheckBox::toggled, this, &TF_B_Member_Type::search);
    grid()->setColumns({
        {QStringLiteral("ID"), QStringLiteral("会员卡编号"), GridColumn::Text, 80},
        {QStringLiteral("Card_Name"), QStringLiteral("会员卡名称"), GridColumn::Text, 140},
        {QStringLiteral("Card_Money"), QStringLiteral("卡内金额"), GridColumn::Money, 80},
        {QStringLiteral("Card_Price"), QStringLiteral("售价"), GridColumn::Money, 80},
        {QStringLiteral("Card_zt"), QStringLiteral("是否禁用"), GridColumn::Check, 60},
        {QStringLiteral("Services_DZL"), QStringLiteral("服务折扣"), GridColumn::Text, 70},
        {QStringLiteral("Product_DZL"), QStringLiteral("产品折扣"), GridColumn::Text, 70},
        {QStringLiteral("Card_BZ"), QStringLiteral("备注"), GridColumn::Text, 160},
    });
    search();
    restoreGridLayout();
    ui->AdvEdit1->setFocus();
}

TF_B_Member_Type::~TF_B_Member_Type() = default;

void TF_B_Member_Type::search()
{
    showQuery(cardtypes::searchQuery(ui->AdvEdit1->text(), ui->CheckBox1->isChecked()));
}

void TF_B_Member_Type::addItem()
{
    TF_B_Member_Type_Add dlg(this);
    // A failed prepare skips the dialog. After an accept the list is reloaded and the saved code
    // located.
    if (dlg.prepare() && kv::ui::execModal(&dlg) == QDialog::Accepted)
        reopenAndLocate(QStringLiteral("ID"), dlg.savedCode());
}

void TF_B_Member_Type::editItem()
{
    // The lambda returns true only when the dialog was accepted.
    editCurrent([this] {
        CardTypeRecord t;
        const widgets::DataGrid &g = *grid();
        t.id = g.currentText(QStringLiteral("ID"));
        t.Card_Name = g.currentText(QStringLiteral("Card_Name"));
        // Amounts and discounts are parsed back from the grid's displayed text, not read from the
        // database.
        t.Card_Money = Money::fromText(g.currentText(QStringLiteral("Card_Money")));
        t.Card_Price = Money::fromText(g.currentText(QStringLiteral("Card_Price")));
        t.Services_DZL = Money::fromText(g.currentText(QStringLiteral("Services_DZL")));
        t.Product_DZL = Money::fromText(g.currentText(QStringLiteral("Product_DZL")));
        t.Card_BZ = g.currentText(QStringLiteral("Card_BZ"));
        const QString zt = g.currentText(QStringLiteral("Card_zt")).trimmed();
        // Any non-empty text other than "0" means disabled: "1" gives true, while "" or "0" gives
        // false.
        t.disabled = !zt.isEmpty() && zt != u"0";
        TF_B_Member_Type_Add dlg(this);
        dlg.setModify(t);
        return dlg.prepare() && kv::ui::execModal(&dlg) == QDialog::Accepted;
    });
}

void TF_B_Member_Type::deleteItem()
{
    const QString code = grid()->currentText(QStringLiteral("ID"));
    // The name goes to the store along with the code.
    const QString name = grid()->currentText(QStringLiteral("Card_Name"));
    // The store refuses a type a member holds.
    deleteCurrent(QStringLiteral("是否要删除该会员卡类型？"), {}, [&](data::Tx &tx) { cardtypes::remove(tx, code, name); });
}

} // namespace kv::catalogue
