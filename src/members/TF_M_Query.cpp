/*
 * The advanced member query dialog. Every criterion has a checkbox that enables its inputs and
 * clears them again when unticked. prepare() must run before the dialog is shown, because it fills
 * the card type, adviser and branch lists from the database. On confirm, only the ticked criteria
 * go into a query::Criteria. query::build combines them with the base select set through setBase,
 * and the result is kept for selection().
 */
#include "members/TF_M_Query.h"
#include "data/SavePattern.h"
#include "data/Session.h"
#include "data/TMyADOQuery.h"
#include "members/MemberCardStore.h"
#include "members/MemberEditorStore.h"
#include "members/MemberQueryStore.h"
#include "ui_TF_M_Query.h"
#include "util/Dialogs.h"
#include "widgets/ErrorBox.h"
#include "widgets/MoneyEdit.h"
#include "widgets/RunSave.h"
#include <QRegularExpressionValidator>

namespace kv::members {

namespace {
// The validator accepts up to the given number of digits, including none at all; the field parents
// the validator, so it is freed with the field.
void digitsOnly(QLineEdit *e, int digits)
{
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(digits)), e));
}

// "mm-dd" of one end, nothing when that day does not exist.
std::optional<QString> birthdayEnd(const QLineEdit *month, const QLineEdit *day)
{
    // The year 2000 is a leap year, so 02-29 counts as a valid birthday. Unparsable text gives 0,
    // which makes the date invalid. For example, month 2 with day 30, or month 0, gives nullopt;
    // month 5 with day 7 gives "05-07".
    const QDate d(2000, month->text().trimmed().toInt(), day->text().trimmed().toInt());
    if (!d.isValid())
        return std::nullopt;
    return d.toString(QStringLiteral("MM-dd"));
}
} // namespace

TF_M_Query::TF_M_Query(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TF_M_Query>())
{
    ui->setupUi(this);
    // The three comparison boxes (balance, spending, points) start on the first comparison that
    // query::comparisons lists.
    for (QComboBox *c : {ui->AdvComboBox2, ui->AdvComboBox3, ui->AdvComboBox4}) {
        c->addItems(query::comparisons());
        c->setCurrentIndex(0);
    }
    // The state box starts with no selection. Its index (0 usable, 1 disabled, 2 expired) is what
    // Button1Click passes as c.state.
    ui->AdvComboBox5->addItems({QStringLiteral("可用"), QStringLiteral("禁用"), QStringLiteral("到期")});
    ui->AdvComboBox5->setCurrentIndex(-1);
    // The birthday month and day edits take two digits and start at "0". The untick handler in
    // ticked() puts them back to "0" rather than empty.
    for (QLineEdit *e : {ui->AdvEdit7, ui->AdvEdit8, ui->AdvEdit9, ui->AdvEdit10}) {
        digitsOnly(e, 2);
        e->setText(QStringLiteral("0"));
    }
    digitsOnly(ui->AdvEdit6, 9);
    ui->AdvEdit6->setText(QStringLiteral("0"));
    // All four date pickers start on today, so an unchanged range covers only the current day.
    for (QDateEdit *d : {ui->DateTimePicker1, ui->DateTimePicker2, ui->DateTimePicker3, ui->DateTimePicker4})
        d->setDate(QDate::currentDate());
    // Every checkbox in the dialog is routed to ticked(), which decides by object name which
    // inputs it controls.
    for (QCheckBox *b : findChildren<QCheckBox *>())
        connect(b, &QCheckBox::toggled, this, [this, b](bool on) { ticked(b, on); });
    connect(ui->Button1, &QPushButton::clicked, this, &TF_M_Query::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TF_M_Query::~TF_M_Query() = default;

bool TF_M_Query::prepare()
{
    // guarded reports any std::exception to the parent and returns false. A failure part-way can
    // leave some lists filled and others empty.
    return widgets::guarded<std::exception>(parentWidget(), [&] {
        ui->AdvComboBox1->addItems(cards::enabledCardTypes());
        ui->AdvComboBox1->setCurrentIndex(-1);
        ui->AdvComboBox7->addItems(editor::advisers());
        data::TMyADOQuery q;
        // Branch names are listed in Chain_id order; the combo text itself becomes the branch
        // criterion.
        q.setSql(QStringLiteral("select Chain_Name from Chain order by Chain_id"));
        q.Open();
        for (; !q.Eof(); q.Next())
            ui->AdvComboBox6->addItem(q.Fields(0).AsString());
    });
}

void TF_M_Query::ticked(QCheckBox *box, bool on)
{
    QList<QWidget *> inputs;
    const QString n = box->objectName();
    // A checkbox whose name is not listed here leaves inputs empty, so toggling it changes
    // nothing.
    if (n == u"CheckBox1")
        inputs = {ui->AdvEdit2};
    else if (n == u"CheckBox2")
        inputs = {ui->AdvEdit1};
    else if (n == u"CheckBox3")
        inputs = {ui->AdvComboBox1};
    else if (n == u"CheckBox4")
        inputs = {ui->AdvEdit3};
    else if (n == u"CheckBox5")
        inputs = {ui->AdvComboBox2, ui->AdvEdit4};
    else if (n == u"CheckBox6")
        inputs = {ui->AdvComboBox3, ui->AdvEdit5};
    else if (n == u"CheckBox7")
        inputs = {ui->AdvComboBox4, ui->AdvEdit6};
    else if (n == u"CheckBox8")
        inputs = {ui->AdvComboBox5};
    else if (n == u"CheckBox9")
        inputs = {ui->AdvEdit7, ui->AdvEdit8, ui->AdvEdit9, ui->AdvEdit10};
    else if (n == u"CheckBox10")
        inputs = {ui->DateTimePicker1, ui->DateTimePicker2};
    else if (n == u"CheckBox11")
        inputs = {ui->DateTimePicker3, ui->DateTimePicker4};
    else if (n == u"CheckBox14")
        inputs = {ui->AdvComboBox7};
    else if (n == u"CheckBox13")
        inputs = {ui->AdvComboBox6};
    else if (n == u"CheckBox12")
        inputs = {ui->AdvEdit11};
    // Each input is enabled exactly while its checkbox is ticked.
    for (QWidget *w : inputs)
        w->setEnabled(on);
    // Ticking moves the focus to the first input of the group, for example the comparison box for
    // CheckBox5.
    if (on) {
        if (!inputs.isEmpty())
            inputs.first()->setFocus();
        return;
    }
    // Unticked: back to the empty state.
    for (QWidget *w : inputs) {
        // Resetting depends on the widget type. A money field goes back to zero. The points edit
        // and the birthday edits go back to "0", and other line edits become empty. The branch box
        // loses its selection (-1), while other combos return to their first item.
        if (auto *m = qobject_cast<widgets::MoneyEdit *>(w))
            m->setValue(Money());
        else if (auto *e = qobject_cast<QLineEdit *>(w))
            e->setText(e == ui->AdvEdit6 || n == u"CheckBox9" ? QStringLiteral("0") : QString());
        else if (auto *c = qobject_cast<QComboBox *>(w))
            c->setCurrentIndex(c == ui->AdvComboBox6 ? -1 : 0);
    }
}

void TF_M_Query::Button1Click()
{
    query::Criteria c;
    // The birthday check runs before anything else is collected, so an invalid day stops the whole
    // query.
    if (ui->CheckBox9->isChecked()) {
        const auto from = birthdayEnd(ui->AdvEdit7, ui->AdvEdit8);
        const auto to = birthdayEnd(ui->AdvEdit9, ui->AdvEdit10);
        // If the start date is valid, the end date must be the one at fault, so focus goes to the
        // end month; otherwise it goes to the start month.
        if (!from || !to) {
            ui::message(QStringLiteral("请输入正确的会员生日！"), ui::ErrorCaption, ui::Icon::Information, this);
            (from ? ui->AdvEdit9 : ui->AdvEdit7)->setFocus();
            return;
        }
        c.birthday = std::make_pair(*from, *to);
    }
    // An unticked text criterion stays nullopt, while a ticked but empty field yields an empty
    // string rather than no criterion.
    auto text = [](QCheckBox *b, QLineEdit *e) { return b->isChecked() ? std::optional<QString>(e->text()) : std::nullopt; };
    c.cardNo = text(ui->CheckBox1, ui->AdvEdit2);
    c.name = text(ui->CheckBox2, ui->AdvEdit1);
    if (ui->CheckBox3->isChecked())
        c.cardType = ui->AdvComboBox1->currentText();
    c.tel = text(ui->CheckBox4, ui->AdvEdit3);
    if (ui->CheckBox5->isChecked())
        c.money = query::Compare{ui->AdvComboBox2->currentIndex(), ui->AdvEdit4->value()};
    if (ui->CheckBox6->isChecked())
        c.spent = query::Compare{ui->AdvComboBox3->currentIndex(), ui->AdvEdit5->value()};
    if (ui->CheckBox7->isChecked())
        c.points = query::Compare{ui->AdvComboBox4->currentIndex(), Money::fromInt(ui->AdvEdit6->text().toLongLong())};
    if (ui->CheckBox8->isChecked())
        c.state = ui->AdvComboBox5->currentIndex();
    if (ui->CheckBox10->isChecked())
        c.endDate = query::Range{ui->DateTimePicker1->date(), ui->DateTimePicker2->date()};
    if (ui->CheckBox11->isChecked())
        c.joinDate = query::Range{ui->DateTimePicker3->date(), ui->DateTimePicker4->date()};
    if (ui->CheckBox14->isChecked())
        c.adviser = ui->AdvComboBox7->currentText();
    if (ui->CheckBox13->isChecked())
        c.branch = ui->AdvComboBox6->currentText();
    c.remark = text(ui->CheckBox12, ui->AdvEdit11);
    // The result is built from m_base, so an advanced query narrows whatever base select the
    // caller set.
    m_result = query::build(c, m_base);
    accept();
}

} // namespace kv::members
