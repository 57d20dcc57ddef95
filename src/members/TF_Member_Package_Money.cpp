/*
 * Sells a member a package, either one chosen from the catalogue or a custom one built line by
 * line. The package combo and PackageIds run in parallel: item 0 is "自定义" with an empty id, and
 * item i is the catalogue package with id PackageIds[i]. Choosing a package refills the store's
 * work list, and the add, edit and delete buttons change it; each change reopens DBGridEh1 and
 * ends in linesChanged, which recomputes the total. Button1Click takes payment, saves, sends the
 * SMS and can print a receipt. m_choosing stops programmatic combo changes from refilling the work
 * list.
 */
#include "members/TF_Member_Package_Money.h"
#include "data/TDM.h"
#include "members/MemberReceipts.h"
#include "ui_TF_Member_Package_Money.h"
#include "util/Dialogs.h"
#include "util/Settings.h"
#include "widgets/CatalogueOpeners.h"
#include "widgets/DataGrid.h"
#include "widgets/EditorDialog.h"
#include "widgets/ErrorBox.h"
#include "widgets/WaitCursor.h"
#include <QGuiApplication>

namespace kv::members {

using data::GridColumn;

TF_Member_Package_Money::TF_Member_Package_Money(QWidget *parent)
    : MoneyDialog(parent), ui(std::make_unique<Ui::TF_Member_Package_Money>())
{
    ui->setupUi(this);
    // Binds the package combo and the price edit to their money-field keys.
    widgets::setFieldKeys(this, {{moneyField::Package, ui->AdvComboBox5}, {moneyField::Price, ui->AdvEdit12}});
    setSaveButton(ui->Button1);
    ui->CheckBox4->setChecked(true);
    // The print-after-save box starts ticked, but it is shown only when setting printAfter(3) is
    // on; Button1Click prints only while it is visible and ticked.
    ui->CheckBox4->setVisible(settings::read(settings::printAfter(3)));
    ui->AdvEdit12->setValue(Money());
    // The group with the member's existing services stays hidden until CheckBox1 is ticked.
    ui->GroupBox3->hide();
    ui->DBGridEh1->setColumns({
        {QStringLiteral("s_id"), QStringLiteral("项目编号"), GridColumn::Text, 80},
        {QStringLiteral("s_name"), QStringLiteral("项目名称"), GridColumn::Text, 140},
        {QStringLiteral("s_price"), QStringLiteral("原价"), GridColumn::Money, 70},
        {QStringLiteral("Package_CS"), QStringLiteral("可用次数"), GridColumn::Number, 70, true, true},
        {QStringLiteral("Package_DJ"), QStringLiteral("优惠价"), GridColumn::Money, 70},
        {QStringLiteral("zje"), QStringLiteral("合计"), GridColumn::Money, 80, true, true},
        {QStringLiteral("Package_ZQ"), QStringLiteral("保养周期"), GridColumn::Number, 70},
        {QStringLiteral("BZ"), QStringLiteral("备注"), GridColumn::Text, 140},
    });
    ui->DBGridEh4->setColumns({
        {QStringLiteral("S_id"), QStringLiteral("项目编号"), GridColumn::Text, 80},
        {QStringLiteral("s_name"), QStringLiteral("项目名称"), GridColumn::Text, 140},
        {QStringLiteral("s_price"), QStringLiteral("原价"), GridColumn::Money, 70},
        {QStringLiteral("Package_SYCS"), QStringLiteral("可用次数"), GridColumn::Number, 70},
        {QStringLiteral("Package_DJ"), QStringLiteral("优惠价"), GridColumn::Money, 70},
        {QStringLiteral("zje"), QStringLiteral("合计"), GridColumn::Money, 80},
        {QStringLiteral("Package_ZQ"), QStringLiteral("保养周期"), GridColumn::Number, 70},
        {QStringLiteral("BZ"), QStringLiteral("备注"), GridColumn::Text, 140},
    });
    connect(ui->AdvComboBox5, &QComboBox::currentIndexChanged, this, &TF_Member_Package_Money::AdvComboBox5Change);
    connect(ui->SpeedButton2, &QPushButton::clicked, this, &TF_Member_Package_Money::SpeedButton2Click);
    connect(ui->SpeedButton3, &QPushButton::clicked, this, &TF_Member_Package_Money::SpeedButton3Click);
    connect(ui->SpeedButton4, &QPushButton::clicked, this, &TF_Member_Package_Money::SpeedButton4Click);
    // Activating a row edits that line, the same as SpeedButton3.
    connect(ui->DBGridEh1, &widgets::DataGrid::rowActivated, this, &TF_Member_Package_Money::SpeedButton3Click);
    connect(ui->SpeedButton9, &QToolButton::clicked, this, &TF_Member_Package_Money::SpeedButton9Click);
    connect(ui->CheckBox1, &QCheckBox::clicked, this, &TF_Member_Package_Money::CheckBox1Click);
    connect(ui->Button1, &QPushButton::clicked, this, &TF_Member_Package_Money::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TF_Member_Package_Money::~TF_Member_Package_Money() = default;

bool TF_Member_Package_Money::fill(const MoneyMember &m)
{
    // Keeps a copy of the member, because Button1Click and CheckBox1Click read it after fill
    // returns.
    m_member = m;
    ui->Label2->setText(m.id);
    ui->Label4->setText(m.name);
    ui->Label6->setText(m.cardType);
    ui->Label8->setText(m.balance.toString(2));
    BirthdayKind = m.birthdayKind;
    BirthdayText = m.birthdayText;
    MemberPoints = Money::fromInt(m.points);
    CardBalance = m.balance;
    MemberPhone = m.phone;
    try {
        MemberMoneyStore store;
        ui->AdvComboBox4->clear();
        ui->AdvComboBox4->addItem(QStringLiteral("无"));
        ui->AdvComboBox4->addItems(store.advisers());
        // Set while the combo is cleared and refilled, so the change signals return early instead
        // of refilling the work list for each item.
        m_choosing = true;
        ui->AdvComboBox5->clear();
        ui->AdvComboBox5->addItem(QStringLiteral("自定义"));
        // Index 0 ("自定义") maps to an empty id, which keeps PackageIds[i] aligned with combo item
        // i.
        PackageIds = {QString()};
        for (const auto &p : store.packages()) {
            ui->AdvComboBox5->addItem(p.second);
            PackageIds << p.first;
        }
        ui->AdvComboBox5->setCurrentIndex(0);
        m_choosing = false;
        // Starts the operator's work list as custom (index 0) and empty.
        store.fillWorkList(0, QString());
        ui->DBGridEh1->open(store.workListQuery());
    } catch (const std::exception &e) {
        // Cleared on failure as well; otherwise every later combo change would be ignored.
        m_choosing = false;
        widgets::showError(e, this);
        return false;
    }
    linesChanged();
    return true;
}

Money TF_Member_Package_Money::linesTotal() const
{
    // Waits until the model has its totals, so the "zje" total it reads is current and not stale.
    ui->DBGridEh1->model()->waitForTotals();
    return Money::fromText(ui->DBGridEh1->model()->totalOf(QStringLiteral("zje")));
}

void TF_Member_Package_Money::linesChanged()
{
    const Money total = linesTotal();
    ui->Label9->setText(QStringLiteral("套餐总值") + total.toString() + QStringLiteral("元"));
    // A custom package is priced at its line total, and index -1 (empty combo) counts as custom. A
    // catalogue package keeps the price that AdvComboBox5Change read.
    if (ui->AdvComboBox5->currentIndex() <= 0)
        ui->AdvEdit12->setValue(total);
    // If a catalogue package has no lines left (for example, its last line was deleted), the
    // window falls back to custom and the price becomes the total, which is zero when the list is
    // empty.
    if (ui->DBGridEh1->isEmpty() && ui->AdvComboBox5->currentIndex() > 0) {
        m_choosing = true; // the list is empty already
        ui->AdvComboBox5->setCurrentIndex(0);
        m_choosing = false;
        ui->AdvEdit12->setValue(total);
    }
}

void TF_Member_Package_Money::reload(int lineId, bool last)
{
    // Reopen errors are shown to the operator, but linesChanged still runs, so the label and price
    // follow whatever the grid now holds.
    widgets::guarded<std::exception>(this, [&] {
        ui->DBGridEh1->reopen();
        // last selects the final row, which is where reload(0, true) lands after an add. A
        // non-zero lineId re-finds an edited line by id. reload(0) leaves the grid wherever reopen
        // puts it.
        if (last)
            ui->DBGridEh1->selectLast();
        else if (lineId)
            ui->DBGridEh1->locate(QStringLiteral("id"), QString::number(lineId));
    });
    linesChanged();
}

void TF_Member_Package_Money::AdvComboBox5Change(int index)
{
    // Returns early during fill's rebuild and while linesChanged resets the index. It also returns
    // for -1, which the combo reports when it is cleared.
    if (m_choosing || index < 0)
        return;
    const bool ok = widgets::guarded<std::exception>(this, [&] {
        widgets::WaitCursor wait;
        MemberMoneyStore store;
        // QStringList::value gives an empty id for index 0 or any index out of range.
        const QString id = PackageIds.value(index);
        // Replaces the work list with the chosen package's lines, or with an empty list for
        // custom.
        store.fillWorkList(index, id);
        ui->DBGridEh1->reopen();
        // Only a catalogue package has its own price, looked up for the member's card type
        // (Label6) and today's date. A custom price comes from linesChanged.
        if (index > 0)
            ui->AdvEdit12->setValue(store.packagePrice(ui->Label6->text(), id, QDate::currentDate()));
    });
    // After a failure the grid and price are left untouched, without a new total.
    if (!ok)
        return;
    linesChanged();
}

void TF_Member_Package_Money::SpeedButton2Click()
{
    // A successful add reopens the grid on its last row.
    if (widgets::pickPackageLine(this))
        reload(0, true);
}

void TF_Member_Package_Money::SpeedButton3Click()
{
    if (ui->DBGridEh1->isEmpty())
        return;
    // The current row's id is passed so the picker edits that line; reload then selects it again
    // by the same id.
    const int id = ui->DBGridEh1->currentText(QStringLiteral("id")).toInt();
    if (widgets::pickPackageLine(this, id))
        reload(id);
}

void TF_Member_Package_Money::SpeedButton4Click()
{
    if (ui->DBGridEh1->isEmpty())
        return;
    // Deletes only after the operator confirms.
    if (!ui::ask(QStringLiteral("是否要删除该服务项目?"), ui::HintCaption, false, this))
        return;
    const bool ok = widgets::guarded<std::exception>(this, [&] {
        MemberMoneyStore().removeWorkLine(ui->DBGridEh1->currentText(QStringLiteral("id")).toInt());
    });
    if (!ok)
        return;
    // After a delete the current line no longer exists, so no row is re-located.
    reload(0);
}

void TF_Member_Package_Money::SpeedButton9Click()
{
    // Creates a staff entry through the catalogue opener. The trimmed name is added as an adviser
    // and selected at once, without checking the combo for duplicates.
    const std::optional<widgets::NewCatalogueEntry> s = widgets::addStaff(this);
    if (!s)
        return;
    const QString name = s->name.trimmed();
    ui->AdvComboBox4->addItem(name);
    ui->AdvComboBox4->setCurrentIndex(ui->AdvComboBox4->count() - 1);
}

void TF_Member_Package_Money::CheckBox1Click(bool on)
{
    if (on) {
        widgets::guarded<std::exception>(this, [&] {
            // A read error is shown, but the group is still revealed, even though its grid may not
            // have opened.
            ui->DBGridEh4->open(MemberMoneyStore().memberServicesQuery(m_member.id));
        });
        ui->GroupBox3->show();
        // Showing the group makes the window 585 high and moves it up 120; hiding reverses both
        // steps (427 high, down 120). Keep the two branches matched.
        resize(width(), 585);
        move(x(), y() - 120);
    } else {
        ui->GroupBox3->hide();
        ui->DBGridEh4->close();
        resize(width(), 427);
        move(x(), y() + 120);
    }
}

void TF_Member_Package_Money::Button1Click()
{
    // A purchase needs at least one line; custom and catalogue packages both keep their lines in
    // DBGridEh1.
    if (ui->DBGridEh1->isEmpty()) {
        ui::message(QStringLiteral("请选择要交费的套餐！"), ui::HintCaption, ui::Icon::Information, this);
        ui->AdvComboBox5->setFocus();
        return;
    }
    // Commits the price edit's text before value() reads it.
    ui->AdvEdit12->normalise();
    const int index = ui->AdvComboBox5->currentIndex();
    PackagePurchase p;
    p.memberId = m_member.id.trimmed();
    // The empty id for custom comes from PackageIds[0].
    p.packageId = PackageIds.value(index);
    p.packageName = ui->AdvComboBox5->currentText();
    p.price = ui->AdvEdit12->value();
    p.priceText = p.price.toString(2);
    p.adviser = ui->AdvComboBox4->currentText();
    p.remark = ui->AdvEdit3->text();
    p.ygtc = data::dm()->SystemParams.ygtc;
    // A zero price skips the payment window and leaves p.pay default. When the price is not zero,
    // cancelling payment returns before anything is saved.
    if (!p.price.isZero()) {
        const std::optional<Payment> paid = pay(data::PaymentWindow::Combined, p.price, CardBalance);
        if (!paid)
            return;
        p.pay = *paid;
    }
    // Points are computed from the price with the member's birthday fields.
    p.points = data::dm()->Selectczhyjf(BirthdayKind, BirthdayText, p.price);
    const Money before = CardBalance;
    // CardBalance is reduced by the card part before saving and restored if the save fails. After
    // success it holds the balance left after the purchase.
    CardBalance -= p.pay.card;
    if (!save([&](data::Tx &tx) { MemberMoneyStore().buyPackage(tx, p); })) {
        CardBalance = before;
        return;
    }
    // PaymentPoints is set only once the save has succeeded.
    PaymentPoints = p.points;

    widgets::WaitCursor wait;
    MoneyMember m = m_member;
    // The SMS uses MemberPhone, which the opener can set apart from the member copy's phone.
    m.phone = MemberPhone;
    paymentSms(m, p.pay.received, p.points);
    if (!ui->CheckBox4->isHidden() && ui->CheckBox4->isChecked()) {
        PackagePurchaseReceipt r;
        r.cardNo = p.memberId;
        r.name = m_member.name;
        r.phone = MemberPhone;
        // Divides the Money units by Money::Scale to get whole points for the receipt.
        r.pointsBefore = MemberPoints.units() / Money::Scale;
        r.points = p.points;
        r.price = p.priceText;
        r.valueLabel = ui->Label9->text();
        r.cash = p.pay.cashEntered;
        r.card = p.pay.card;
        r.credit = p.pay.credit;
        r.voucher = p.pay.voucher;
        r.adviser = p.adviser;
        r.remark = p.remark;
        widgets::guarded<std::exception>(this, [&] {
            // Receipt lines are read from the store's work list after the save. A read or print
            // error is shown, but the window still accepts, because the purchase is already saved.
            for (const PackageLine &l : MemberMoneyStore().workLines()) {
                ReceiptPackageLine rl;
                rl.id = QString::number(l.id);
                rl.itemId = l.itemId;
                rl.name = l.name;
                rl.listPrice = l.listPrice;
                rl.count = l.count;
                rl.price = l.price;
                rl.total = l.total;
                rl.period = l.period;
                rl.remark = l.remark;
                rl.category = l.category;
                rl.kind = l.kind;
                r.lines << rl;
            }
            printPackagePurchaseReceipt(r, this);
        });
    }
    // Restores the cursor before accept, so the cursor does not stay waiting while the window
    // closes.
    wait.restore();
    accept();
}

void TF_Member_Package_Money::done(int r)
{
    // Closes both grids on every way out (save, cancel or close) before the base class finishes.
    ui->DBGridEh1->close();
    ui->DBGridEh4->close();
    MoneyDialog::done(r);
}

} // namespace kv::members
