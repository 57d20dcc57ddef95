/*
 * Shows members due for reminders and manages each member's custom reminders. The first page has
 * seven radio buttons, and each selects a RemindKind with its own grid (DBGridEh1 to DBGridEh7)
 * and its own page in PageControl2. Six day-count fields, seeded from the system parameters, set
 * how far ahead Button1Click looks; printing and exporting act on the chosen kind's grid. The
 * second page lists members filtered by card type and text in DBGridEh8, shows the current
 * member's reminders in DBGridEh9, and adds, edits or deletes them.
 */
#include "members/TF_Member_Remind.h"
#include "ui_TF_Member_Remind.h"
#include "data/TDM.h"
#include "members/TF_M_RemindSet.h"
#include "util/Dialogs.h"
#include "widgets/DataGrid.h"
#include "widgets/ErrorBox.h"
#include "widgets/GridOutput.h"
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QTableView>

namespace kv::members {

using widgets::GridColumn;

namespace {

// Title shared by printing and exporting.
const QString kTitle = QStringLiteral("会员提醒查询");

// Field names are read as Latin-1 and captions as UTF-8, which is the encoding the caption
// literals need to be in.
GridColumn text(const char *field, const char *caption, int width = 90)
{
    return {QString::fromLatin1(field), QString::fromUtf8(caption), GridColumn::Text, width};
}

// Every kind grid starts with card number, name and phone, then its own columns, and ends with the
// reminder content.
QVector<GridColumn> memberColumns(const QVector<GridColumn> &middle)
{
    QVector<GridColumn> c{text("Member_ID", "会员卡号"), text("Member_Name", "会员姓名"),
                          text("Member_Tel", "联系电话", 110)};
    c += middle;
    c << text("bz", "提醒内容", 260);
    return c;
}

} // namespace

TF_Member_Remind::TF_Member_Remind(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TF_Member_Remind>())
{
    ui->setupUi(this);
    ui->DBGridEh1->setColumns(memberColumns({text("csrq", "会员生日")}));
    ui->DBGridEh2->setColumns(memberColumns({text("Member_EndDate", "到期日期")}));
    ui->DBGridEh3->setColumns(memberColumns({text("InsuranceDate", "保险到期"), text("M_CarNO", "车牌号")}));
    ui->DBGridEh4->setColumns(memberColumns({text("CensorDate", "年审到期"), text("M_CarNO", "车牌号")}));
    ui->DBGridEh5->setColumns({text("Member_ID", "会员卡号"), text("Member_Name", "会员姓名"),
                               text("Member_Tel", "联系电话", 110), text("lx", "提醒类别"),
                               text("Remind_bz", "提醒时间", 120), text("Remind_Content", "提醒内容", 260)});
    ui->DBGridEh6->setColumns(
        memberColumns({text("xfrq", "消费日期"), text("T_ID", "服务编号"), text("S_Name", "服务名称", 120)}));
    ui->DBGridEh7->setColumns(
        memberColumns({text("xfrq", "消费日期"), text("T_ID", "项目编号"), text("S_Name", "项目名称", 120)}));
    ui->DBGridEh8->setColumns({text("Member_ID", "会员卡号"), text("Member_Name", "会员姓名"),
                               text("Member_Card_Type", "会员卡类型"), text("Member_Tel", "联系电话", 110),
                               text("Member_EndDate", "到期日期"), text("Member_JoinDate", "加入日期"),
                               text("Member_bz", "备注", 200)});
    ui->DBGridEh9->setColumns(
        {text("lx", "提醒类别"), text("Remind_bz", "提醒时间", 140), text("Remind_Content", "提醒内容", 320)});

    const data::SystemParameters &p = data::dm()->SystemParams;
    const int days[] = {p.MemberBirthday_Remind, p.MemberMaturity_Remind, p.MemberReturn_Remind,
                        p.MemberNursing_Remind,  p.hf_Remind,             p.by_Remind};
    QSpinBox *fields[] = {ui->AdvEdit1, ui->AdvEdit2, ui->AdvEdit3, ui->AdvEdit4, ui->AdvEdit5, ui->AdvEdit6};
    for (int i = 0; i < 6; ++i) {
        // Negative parameters show as 0. Each field gets the Enter filter in eventFilter.
        fields[i]->setValue(qMax(days[i], 0));
        fields[i]->installEventFilter(this);
    }
    for (QRadioButton *r : {ui->RadioButton1, ui->RadioButton2, ui->RadioButton3, ui->RadioButton4, ui->RadioButton5,
                            ui->RadioButton6, ui->RadioButton7})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            // toggled fires for the button being switched off as well, so only the one switched on
            // updates the page.
            if (on)
                kindChanged();
        });
    connect(ui->Button1, &QPushButton::clicked, this, &TF_Member_Remind::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TF_Member_Remind::Button2Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TF_Member_Remind::Button3Click);
    connect(ui->Button4, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->Button5, &QPushButton::clicked, this, &TF_Member_Remind::Button5Click);
    connect(ui->Button6, &QPushButton::clicked, this, &TF_Member_Remind::Button6Click);
    connect(ui->Button7, &QPushButton::clicked, this, &TF_Member_Remind::Button7Click);
    connect(ui->Button8, &QPushButton::clicked, this, &TF_Member_Remind::Button8Click);
    connect(ui->DBGridEh9, &widgets::DataGrid::rowActivated, this, &TF_Member_Remind::Button7Click);
    connect(ui->AdvEdit7, &QLineEdit::returnPressed, this, &TF_Member_Remind::Button5Click);
    // Moving through the member list reloads that member's reminders.
    connect(ui->DBGridEh8->view()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TF_Member_Remind::memberChanged);

    ui->AdvComboBox2->addItem(QStringLiteral("所有类型"));
    // If the card types cannot be read, the error is shown and the combo offers only "所有类型".
    widgets::guarded<std::exception>(this, [&] { ui->AdvComboBox2->addItems(remind::cardTypes()); });
    connect(ui->AdvComboBox2, &QComboBox::activated, this, &TF_Member_Remind::Button5Click);
    ui->PageControl1->setCurrentIndex(0);
    // Makes PageControl2 match whichever radio is checked at startup.
    kindChanged();
}

TF_Member_Remind::~TF_Member_Remind() = default;

RemindKind TF_Member_Remind::kind() const
{
    const QRadioButton *radios[] = {ui->RadioButton1, ui->RadioButton2, ui->RadioButton3, ui->RadioButton4,
                                    ui->RadioButton5, ui->RadioButton6, ui->RadioButton7};
    // The first checked radio, at position i, gives kind i + 1; if none is checked, the kind is
    // Birthday.
    for (int i = 0; i < 7; ++i)
        if (radios[i]->isChecked())
            return RemindKind(i + 1);
    return RemindKind::Birthday;
}

widgets::DataGrid *TF_Member_Remind::kindGrid() const
{
    widgets::DataGrid *grids[] = {ui->DBGridEh1, ui->DBGridEh2, ui->DBGridEh3, ui->DBGridEh4,
                                  ui->DBGridEh5, ui->DBGridEh6, ui->DBGridEh7};
    // Indexes the seven grids by kind() - 1, so this and kindChanged rely on kind() being 1 to 7
    // in radio order.
    return grids[int(kind()) - 1];
}

void TF_Member_Remind::kindChanged()
{
    ui->PageControl2->setCurrentIndex(int(kind()) - 1);
}

void TF_Member_Remind::Button1Click()
{
    const RemindKind k = kind();
    QSpinBox *days = nullptr;
    switch (k) {
    case RemindKind::Birthday: days = ui->AdvEdit1; break;
    case RemindKind::Expiry: days = ui->AdvEdit2; break;
    case RemindKind::Insurance: days = ui->AdvEdit3; break;
    case RemindKind::Inspection: days = ui->AdvEdit4; break;
    case RemindKind::Visit: days = ui->AdvEdit5; break;
    case RemindKind::Maintenance: days = ui->AdvEdit6; break;
    // Custom reminders have no day field, so 0 days is passed.
    case RemindKind::Custom: break;
    }
    // Commits typed text that the spin box has not yet taken as its value.
    if (days)
        days->interpretText();
    // The custom choice index is clamped to 0 to 4; for example, -1 with nothing selected becomes
    // 0.
    const data::ListQuery q = remind::dueQuery(k, days ? days->value() : 0, QDate::currentDate(),
                                               CustomChoice(qBound(0, ui->AdvComboBox1->currentIndex(), 4)));
    widgets::showList(*kindGrid(), q, this);
}

void TF_Member_Remind::Button2Click()
{
    widgets::printList(*kindGrid(), kTitle, this);
}

void TF_Member_Remind::Button3Click()
{
    widgets::exportList(*kindGrid(), kTitle, this);
}

void TF_Member_Remind::Button5Click()
{
    // Index 0 ("所有类型") passes an empty type.
    const QString type = ui->AdvComboBox2->currentIndex() > 0 ? ui->AdvComboBox2->currentText() : QString();
    widgets::showList(*ui->DBGridEh8, remind::memberQuery(type, ui->AdvEdit7->text()), this);
    // Refreshes the reminders for whichever member is current after the new list.
    memberChanged();
}

void TF_Member_Remind::memberChanged()
{
    // With no member listed, the reminder grid is closed rather than left showing the previous
    // member.
    if (ui->DBGridEh8->isEmpty()) {
        ui->DBGridEh9->close();
        return;
    }
    widgets::showList(*ui->DBGridEh9, remind::remindersOf(ui->DBGridEh8->currentText(QStringLiteral("Member_ID"))),
                      this);
}

// id 0 adds a reminder; any other id edits that reminder for the member currently selected in
// DBGridEh8.
void TF_Member_Remind::editReminder(int id)
{
    const widgets::DataGrid &m = *ui->DBGridEh8;
    widgets::RemindSetMember who;
    who.cardNo = m.currentText(QStringLiteral("Member_ID"));
    who.name = m.currentText(QStringLiteral("Member_Name"));
    // Points and balance are read from the grid's text.
    who.points = m.currentText(QStringLiteral("Member_Integral")).toLongLong();
    who.balance = Money::fromText(m.currentText(QStringLiteral("Member_Money")));
    if (!members::openRemindSet(this, who, id))
        return;
    // After a save the reminders reload and the grid selects the edited reminder, or the last row
    // after an add.
    memberChanged();
    if (id != 0)
        ui->DBGridEh9->locate(QStringLiteral("id"), QString::number(id));
    else
        ui->DBGridEh9->selectLast();
}

void TF_Member_Remind::Button6Click()
{
    if (ui->DBGridEh8->isEmpty())
        return;
    editReminder(0);
}

void TF_Member_Remind::Button7Click()
{
    // Editing needs both a member and a reminder selected.
    if (ui->DBGridEh8->isEmpty() || ui->DBGridEh9->isEmpty())
        return;
    editReminder(ui->DBGridEh9->currentText(QStringLiteral("id")).toInt());
}

void TF_Member_Remind::Button8Click()
{
    if (ui->DBGridEh9->isEmpty())
        return;
    if (!ui::ask(QStringLiteral("是否要删除当前记录?"), ui::HintCaption, false, this))
        return;
    const bool ok = widgets::guarded<std::exception>(this, [&] {
        remind::remove(ui->DBGridEh9->currentText(QStringLiteral("id")).toInt());
    });
    if (!ok)
        return;
    // Reloads the member's reminders after a delete.
    memberChanged();
}

void TF_Member_Remind::keyPressEvent(QKeyEvent *e)
{
    // F5 prints and F6 exports only on the first page and only with no modifier; every other key
    // goes to QDialog.
    if (ui->PageControl1->currentIndex() == 0 && e->modifiers() == Qt::NoModifier) {
        if (e->key() == Qt::Key_F5) {
            Button2Click();
            return;
        }
        if (e->key() == Qt::Key_F6) {
            Button3Click();
            return;
        }
    }
    QDialog::keyPressEvent(e);
}

bool TF_Member_Remind::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in a look-ahead field moves to "查询".
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The filter is installed only on the six day spin boxes, so watched is one of them.
            // Returning true swallows the Enter, so QDialog does not also act on it.
            static_cast<QSpinBox *>(watched)->interpretText();
            ui->Button1->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kv::members
