/*
 * The dialog for one custom reminder of a member. The type combo switches between four pages: one
 * date, daily, monthly and yearly. Each page has its own time picker. setReminder loads a stored
 * reminder through remind::parseStored. fields() gathers the values of the chosen type.
 * Button1Click composes the stored text with remind::compose, saves it in a transaction and
 * accepts. openRemindSet wires these together and checks first that the reminder still exists.
 */
#include "members/TF_M_RemindSet.h"
#include "ui_TF_M_RemindSet.h"
#include "util/Dialogs.h"
#include "widgets/ErrorBox.h"
#include "widgets/RunSave.h"
#include <QDateTime>

namespace kv::members {

TF_M_RemindSet::TF_M_RemindSet(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TF_M_RemindSet>())
{
    ui->setupUi(this);
    // The monthly day spans 1 to 31 and the yearly month 1 to 12. The yearly day's upper limit is
    // set later by AdvEdit2Change.
    ui->AdvEdit1->setRange(1, 31);
    ui->AdvEdit2->setRange(1, 12);
    // The times are taken without seconds, so every page starts at the current hour and minute.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate today = now.date();
    ui->DateTimePicker1->setDate(today);
    for (QTimeEdit *t : {ui->DateTimePicker2, ui->DateTimePicker3, ui->DateTimePicker4, ui->DateTimePicker5})
        t->setTime(QTime(now.time().hour(), now.time().minute()));
    ui->AdvEdit1->setValue(today.day());
    ui->AdvEdit2->setValue(today.month());
    // These handlers are called directly because their signals are only connected further down.
    // Without these calls, the yearly day limit and the visible page would not match the initial
    // values.
    AdvEdit2Change(today.month());
    // The yearly day is set after AdvEdit2Change has widened its maximum to this month's length;
    // before that, day 31 could be clamped.
    ui->AdvEdit3->setValue(today.day());
    ui->AdvComboBox1->setCurrentIndex(0);
    AdvComboBox1Change(0);
    connect(ui->AdvComboBox1, &QComboBox::currentIndexChanged, this, &TF_M_RemindSet::AdvComboBox1Change);
    connect(ui->AdvEdit2, &QSpinBox::valueChanged, this, &TF_M_RemindSet::AdvEdit2Change);
    connect(ui->Button1, &QPushButton::clicked, this, &TF_M_RemindSet::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TF_M_RemindSet::~TF_M_RemindSet() = default;

void TF_M_RemindSet::setMember(const widgets::RemindSetMember &m)
{
    ui->Label3->setText(m.cardNo);
    ui->Label5->setText(m.name);
    ui->Label7->setText(QString::number(m.points) + QStringLiteral("分"));
    ui->Label9->setText(m.balance.toString(2) + QStringLiteral("元"));
}

void TF_M_RemindSet::setReminder(const Reminder &r)
{
    m_id = r.id;
    // A stored type outside 0 to 3 is treated as the one-date type 0.
    const int type = r.type >= 0 && r.type <= 3 ? r.type : 0;
    // f is seeded from the dialog's current widget values before parseStored fills it from the
    // stored date/time text.
    RemindFields f = fields(type);
    remind::parseStored(type, r.dateTime, f);
    switch (type) {
    case 0:
        ui->DateTimePicker1->setDate(f.date);
        ui->DateTimePicker2->setTime(f.time);
        break;
    case 1:
        ui->DateTimePicker3->setTime(f.time);
        break;
    case 2:
        ui->AdvEdit1->setValue(f.day);
        ui->DateTimePicker4->setTime(f.time);
        break;
    default:
        ui->AdvEdit2->setValue(f.month);
        ui->AdvEdit3->setValue(f.day);
        ui->DateTimePicker5->setTime(f.time);
        break;
    }
    // Setting the type afterwards also switches the page through the connected AdvComboBox1Change.
    ui->AdvComboBox1->setCurrentIndex(type);
    ui->Memo1->setPlainText(r.content);
    setWindowTitle(QStringLiteral("修改提醒"));
}

void TF_M_RemindSet::AdvComboBox1Change(int index)
{
    // The index is clamped, so -1 (no selection) still shows the first page.
    ui->PageControl1->setCurrentIndex(qBound(0, index, 3));
}

void TF_M_RemindSet::AdvEdit2Change(int month)
{
    // Month lengths of a leap year: February 29 comes round every fourth year.
    ui->AdvEdit3->setMaximum(QDate(2000, qBound(1, month, 12), 1).daysInMonth());
}

// fields() reads every widget, but only the ones matching the type matter. The day comes from the
// yearly edit for type 3 and from the monthly edit otherwise. The time comes from that type's own
// picker.
RemindFields TF_M_RemindSet::fields(int type) const
{
    RemindFields f;
    f.date = ui->DateTimePicker1->date();
    f.day = type == 3 ? ui->AdvEdit3->value() : ui->AdvEdit1->value();
    f.month = ui->AdvEdit2->value();
    const QTimeEdit *times[] = {ui->DateTimePicker2, ui->DateTimePicker3, ui->DateTimePicker4, ui->DateTimePicker5};
    f.time = times[qBound(0, type, 3)]->time();
    return f;
}

// interpretText() commits digits still being typed in a spin box, so value() reads them rather
// than the last committed value.
void TF_M_RemindSet::Button1Click()
{
    // A day or month still being typed counts as left.
    for (QSpinBox *s : {ui->AdvEdit1, ui->AdvEdit2, ui->AdvEdit3})
        s->interpretText();
    Reminder r;
    r.id = m_id;
    // The member reference saved with the reminder is the card number shown in the header by
    // setMember.
    r.memberId = ui->Label3->text();
    r.type = qBound(0, ui->AdvComboBox1->currentIndex(), 3);
    r.content = ui->Memo1->toPlainText();
    // compose turns the type's fields into the reminder's stored form.
    remind::compose(r, fields(r.type));
    // If the save fails, runSave has already reported it; the dialog stays open and nothing is
    // accepted.
    if (!widgets::runSave([&](data::Tx &tx) { remind::save(tx, r); }, this))
        return;
    // save receives r by reference, and r.id is read back afterwards, so reminderId() reflects the
    // stored record.
    m_id = r.id;
    accept();
}

bool openRemindSet(QWidget *parent, const widgets::RemindSetMember &member, int reminderId)
{
    TF_M_RemindSet dlg(parent);
    dlg.setMember(member);
    // A reminderId of 0 opens an empty dialog for a new reminder; any other value loads that
    // reminder first.
    if (reminderId != 0) {
        std::optional<Reminder> r;
        if (!widgets::guarded<std::exception>(parent, [&] { r = remind::read(reminderId); }))
            return false;
        // An empty result means the reminder is no longer stored, so the dialog is never shown.
        if (!r) {
            ui::message(QStringLiteral("该提醒已经被删除，不能修改！"), ui::InfoCaption, ui::Icon::Information,
                        parent);
            return false;
        }
        dlg.setReminder(*r);
    }
    return ui::execModal(&dlg) == QDialog::Accepted;
}

} // namespace kv::members
