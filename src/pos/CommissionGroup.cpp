/*
 * Wires the "员工提成" group of a line editor to its staff searches and pending commission lines.
 * Typing in the staff edit fills the drop-down picker. Choosing a staff row looks up what that
 * staff member earns on the owner's item and kind, and sets up the value edit, its caption and
 * unit. Adding writes a pending line for the owner and lists the lines again. Lookups and writes
 * all use m_owner, so setOwner must come before pick, addLine or reload. Key filters on the staff
 * edit, the value edit and the lines grid let the operator do all of this from the keyboard.
 */
#include "pos/CommissionGroup.h"
#include "data/DbError.h"
#include "util/Dialogs.h"
#include "widgets/DataGrid.h"
#include "widgets/ErrorBox.h"
#include "widgets/MoneyEdit.h"
#include "widgets/RunSave.h"
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace kv::pos {

using widgets::GridColumn;

CommissionGroup::CommissionGroup(QWidget *window, const Widgets &widgets) : QObject(window), m_window(window), w(widgets)
{
    w.picker->setColumns({{QStringLiteral("Staff_ID"), QStringLiteral("员工编号")},
                          {QStringLiteral("Staff_Name"), QStringLiteral("员工姓名")},
                          {QStringLiteral("Staff_LB"), QStringLiteral("员工类别")}});
    w.lines->setColumns({{QStringLiteral("Staff_name"), QStringLiteral("服务员工")},
                         {QStringLiteral("bz"), QStringLiteral("提成说明"), GridColumn::Text, 140},
                         {QStringLiteral("tcbl"), QStringLiteral("提成比例(%)"), GridColumn::Money},
                         {QStringLiteral("tcje"), QStringLiteral("提成金额"), GridColumn::Money}});
    // The picker stays hidden until a search with text fills it.
    w.pickerPanel->hide();
    w.notice->hide();
    connect(w.staff, &QLineEdit::textEdited, this, &CommissionGroup::search);
    connect(w.pickerButton, &QPushButton::clicked, this, [this] { search(w.staff->text()); });
    connect(w.choose, &QPushButton::clicked, this, &CommissionGroup::pick);
    connect(w.picker, &widgets::DataGrid::rowActivated, this, &CommissionGroup::pick);
    connect(w.cancel, &QPushButton::clicked, w.pickerPanel, &QWidget::hide);
    connect(w.add, &QPushButton::clicked, this, &CommissionGroup::addLine);
    connect(w.remove, &QPushButton::clicked, this, &CommissionGroup::removeLine);
    w.staff->installEventFilter(this);
    w.value->installEventFilter(this);
    w.lines->view()->installEventFilter(this);
}

void CommissionGroup::reload()
{
    w.lines->open(sale::pendingCommission(m_owner));
}

void CommissionGroup::search(const QString &text)
{
    if (text.isEmpty()) {
        w.pickerPanel->hide();
        return;
    }
    // The panel is shown only after the staff query has filled the grid, so a failed search leaves
    // it as it was.
    widgets::guarded(m_window, [&] {
        w.picker->open(sale::findStaff(text));
        w.pickerPanel->show();
    });
}

void CommissionGroup::pick()
{
    // With no row selected nothing is taken, and the staff edit keeps what was typed.
    if (w.picker->currentRow() < 0)
        return;
    const QString name = w.picker->currentText(QStringLiteral("Staff_Name"));
    w.staff->setText(name);
    w.pickerPanel->hide();
    std::optional<sale::Commission> c;
    // A failed lookup returns before any widget changes, so the previous caption, value and Add
    // state remain.
    if (!widgets::guarded(m_window, [&] { c = sale::commissionOf(name, m_owner.itemId, m_owner.kind); }))
        return;
    // No commission for this staff member: the value is cleared and hidden and Add is disabled, so
    // addLine and Enter in the value edit do nothing.
    if (!c) {
        w.value->setValue(Money());
        w.value->hide();
        w.unit->hide();
        w.valueCaption->hide();
        w.notice->show();
        w.add->setEnabled(false);
    } else if (c->type == 1 || c->type == 2) {
        const bool rate = c->type == 1;
        w.valueCaption->setText(rate ? QStringLiteral("提成比例：") : QStringLiteral("提成金额："));
        w.unit->setText(rate ? QStringLiteral("%") : QStringLiteral("元"));
        w.value->setValue(c->value);
        w.value->show();
        w.unit->show();
        w.valueCaption->show();
        w.notice->hide();
        w.add->setEnabled(true);
    }
    w.value->setFocus();
}

void CommissionGroup::addLine()
{
    if (!w.add->isEnabled())
        return;
    // The rate flag is read back from the unit label, which pick set to "%" only for type 1.
    const bool rate = w.unit->text() == QLatin1String("%");
    const QString staff = w.staff->text();
    const Money value = w.value->value();
    const QString caption = w.valueCaption->text();
    // When the save is refused, the staff and value stay filled so the operator can retry.
    if (!widgets::runSave([&](data::Tx &) { sale::addCommission(m_owner, staff, value, rate, caption); }, m_window))
        return;
    w.staff->clear();
    w.value->setValue(Money());
    widgets::guarded(m_window, [&] {
        reload();
        // The new line is selected so it is the one in view.
        w.lines->selectLast();
    });
}

void CommissionGroup::removeLine()
{
    if (w.lines->currentRow() < 0)
        return;
    // The question defaults to No, so a stray Enter does not delete.
    if (!ui::ask(QStringLiteral("是否要删除该员工提成?"), ui::HintCaption, false, m_window))
        return;
    const int id = w.lines->currentText(QStringLiteral("id")).toInt();
    widgets::guarded(m_window, [&] {
        sale::deleteCommission(id);
        reload();
    });
}

bool CommissionGroup::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (watched == w.staff && !w.pickerPanel->isHidden()) {
        widgets::DataGrid *g = w.picker;
        // Up and Down are consumed only when the grid actually moved. At either end the key falls
        // through and returns false, so the edit still receives it.
        if ((key == Qt::Key_Up && g->step(-1)) || (key == Qt::Key_Down && g->step(1)))
            return true;
        if (enter) {
            pick();
            return true;
        }
    }
    if (watched == w.value && enter) {
        addLine();
        return true;
    }
    // Delete on the lines grid goes through removeLine, which still asks first.
    if (watched == w.lines->view() && key == Qt::Key_Delete) {
        removeLine();
        return true;
    }
    return false;
}

} // namespace kv::pos
