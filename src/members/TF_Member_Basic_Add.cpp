/*
 * The add and modify dialog for a member. prepare() must run after setModify, fromConsumptionPanel
 * or fromProspect have chosen the mode. It fills the card type, adviser and package lists, and in
 * modify mode it loads the stored member and disables the fields that cannot change. Package lines
 * live in editor work lines; the package grid and totals are reloaded from them after each change.
 * Button1Click checks the entry. In modify mode it updates the member. A new member first gets a
 * duplicate-number check and, when money is due, a payment. It is then inserted, followed by an
 * automatic SMS and optional receipts, and either accepts or resets for the next member.
 */
#include "members/TF_Member_Basic_Add.h"
#include "data/DbError.h"
#include "data/SavePattern.h"
#include "data/Session.h"
#include "data/TDM.h"
#include "devices/SmsSend.h"
#include "members/MemberReceipts.h"
#include "ui_TF_Member_Basic_Add.h"
#include "util/DateFormats.h"
#include "util/Dialogs.h"
#include "util/Settings.h"
#include "widgets/CatalogueOpeners.h"
#include "widgets/DataGrid.h"
#include "widgets/DataModuleUi.h"
#include "widgets/EditorDialog.h"
#include "widgets/ErrorBox.h"
#include "widgets/MoneyEdit.h"
#include "widgets/RunSave.h"
#include "widgets/WaitCursor.h"
#include <QApplication>
#include <QDateEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTableWidget>

namespace kv::members {

using data::GridColumn;

namespace {
// These are the column indexes of the cars grid, in order; CarColumns (9) is their count.
enum CarColumn { Plate, Type, Engine, Frame, Produced, Mileage, Insurance, Inspection, Remark, CarColumns };

bool dateColumn(int c)
{
    return c == Produced || c == Insurance || c == Inspection;
}

// The editors of the cars grid: dates, the mileage as an amount, and the default plate
// prefix put into an empty plate cell as its editing starts.
class CarDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Date columns get a calendar date editor and the mileage column a money editor; every other
    // column gets the default text editor.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &o, const QModelIndex &i) const override
    {
        if (dateColumn(i.column())) {
            auto *d = new QDateEdit(parent);
            d->setDisplayFormat(QString::fromLatin1(fmt::Date));
            d->setCalendarPopup(true);
            return d;
        }
        if (i.column() == Mileage)
            return new widgets::MoneyEdit(parent);
        return QStyledItemDelegate::createEditor(parent, o, i);
    }
    void setEditorData(QWidget *editor, const QModelIndex &i) const override
    {
        const QString text = i.data().toString().trimmed();
        if (auto *d = qobject_cast<QDateEdit *>(editor)) {
            // Only the first 10 characters are parsed in the system date format. An empty or
            // unparsable cell opens on today.
            const QDate date = QDate::fromString(text.left(10), QString::fromLatin1(fmt::Date));
            d->setDate(date.isValid() ? date : QDate::currentDate());
            return;
        }
        if (auto *m = qobject_cast<widgets::MoneyEdit *>(editor)) {
            m->setText(text);
            return;
        }
        // Editing an empty plate cell starts with the default plate prefix from the system
        // parameters, or with nothing when the data module is absent.
        if (i.column() == Plate && text.isEmpty()) {
            if (auto *e = qobject_cast<QLineEdit *>(editor)) {
                e->setText(data::dm() ? data::dm()->SystemParams.mrhm : QString());
                return;
            }
        }
        QStyledItemDelegate::setEditorData(editor, i);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &i) const override
    {
        if (auto *d = qobject_cast<QDateEdit *>(editor)) {
            // A date is written back as text in the same format, so the cell holds text that
            // setEditorData can parse again.
            model->setData(i, fmt::date(d->date()));
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, i);
    }
};

void digitsOnly(QLineEdit *e, int digits)
{
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(digits)), e));
}

// Text that is not a number gives 0, so a blank points field counts as 0.
qint64 whole(const QLineEdit *e)
{
    return e->text().trimmed().toLongLong();
}

// A cell that was never edited has no item and reads as an empty string.
QString cell(const QTableWidget *t, int r, int c)
{
    const QTableWidgetItem *i = t->item(r, c);
    return i ? i->text() : QString();
}

// kNone is the adviser list's first entry, meaning no adviser. kCustom is package index 0, with an
// empty id.
const QString kNone = QStringLiteral("无");
const QString kCustom = QStringLiteral("自定义");
} // namespace

TF_Member_Basic_Add::TF_Member_Basic_Add(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TF_Member_Basic_Add>())
{
    ui->setupUi(this);
    // This pairs editor::field keys with their widgets; Button1Click passes a refused check's
    // field on to showOutcome.
    widgets::setFieldKeys(this, {{editor::field::CardNo, ui->AdvEdit1},
                                 {editor::field::Name, ui->AdvEdit2},
                                 {editor::field::Confirmation, ui->AdvEdit6},
                                 {editor::field::Birthday, ui->AdvEdit3},
                                 {editor::field::CardType, ui->AdvComboBox3}});
    ui->PageControl1->setCurrentIndex(0);
    // The expiry date defaults to one year from today; it is used only when CheckBox1 is ticked.
    ui->DateTimePicker1->setDate(QDate::currentDate().addDays(365));
    // Birthday month and day take two digits; the opening points and reward points take up to
    // nine.
    digitsOnly(ui->AdvEdit3, 2);
    digitsOnly(ui->AdvEdit4, 2);
    digitsOnly(ui->AdvEdit10, 9);
    digitsOnly(ui->AdvEdit15, 9);
    for (widgets::MoneyEdit *m : {ui->AdvEdit8, ui->AdvEdit9, ui->AdvEdit12, ui->AdvEdit16})
        m->setValue(Money());

    ui->DBGridEh1->setColumns({
        {QStringLiteral("s_id"), QStringLiteral("项目编号"), GridColumn::Text, 70},
        {QStringLiteral("s_name"), QStringLiteral("项目名称"), GridColumn::Text, 130},
        {QStringLiteral("s_price"), QStringLiteral("原价"), GridColumn::Money, 60},
        {QStringLiteral("Package_CS"), QStringLiteral("可用次数/数量"), GridColumn::Number, 80, true, true},
        {QStringLiteral("Package_DJ"), QStringLiteral("优惠价"), GridColumn::Money, 60},
        {QStringLiteral("zje"), QStringLiteral("合计"), GridColumn::Money, 70, true, true},
        {QStringLiteral("Package_ZQ"), QStringLiteral("保养周期"), GridColumn::Number, 60},
        {QStringLiteral("BZ"), QStringLiteral("备注"), GridColumn::Text, 100},
    });
    ui->DBGridEh2->setColumns({
        {QStringLiteral("Member_ID"), QStringLiteral("会员卡号"), GridColumn::Text, 80},
        {QStringLiteral("Member_Name"), QStringLiteral("会员姓名"), GridColumn::Text, 80},
        {QStringLiteral("Member_Card_Type"), QStringLiteral("会员卡类型"), GridColumn::Text, 80},
        {QStringLiteral("Member_Tel"), QStringLiteral("联系电话"), GridColumn::Text, 90},
    });

    QTableWidget *cars = ui->AdvStringGrid1;
    cars->setColumnCount(CarColumns);
    cars->setHorizontalHeaderLabels({QStringLiteral("车牌号码"), QStringLiteral("品牌车型"), QStringLiteral("发动机号"),
                                     QStringLiteral("车架号码"), QStringLiteral("生产年份"), QStringLiteral("里程(公里)"),
                                     QStringLiteral("保险到期"), QStringLiteral("年审到期"), QStringLiteral("其它信息")});
    cars->setItemDelegate(new CarDelegate(cars));
    cars->setEditTriggers(QAbstractItemView::AllEditTriggers);
    cars->installEventFilter(this);
    resetCars();
    // Moving onto the last row appends another row once the grid has nine or more rows, so an
    // empty row always stays below. For example, with rows 0 to 8, entering row 8 adds row 9.
    connect(cars, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row >= 8 && row == ui->AdvStringGrid1->rowCount() - 1)
            ui->AdvStringGrid1->insertRow(ui->AdvStringGrid1->rowCount());
    });

    // Enter moves on.
    auto next = [this](QLineEdit *from, auto to) {
        connect(from, &QLineEdit::returnPressed, this, [to] {
            if (QWidget *w = to())
                w->setFocus();
        });
    };
    auto fixed = [](QWidget *w) { return [w] { return w; }; };
    auto enabled = [](QWidget *w) { return [w]() -> QWidget * { return w->isEnabled() ? w : nullptr; }; };
    next(ui->AdvEdit1, fixed(ui->AdvEdit2));
    // In modify mode the points edit is disabled, so Enter after the name skips straight to the
    // phone.
    next(ui->AdvEdit2, [this]() -> QWidget * { return ui->AdvEdit10->isEnabled() ? ui->AdvEdit10 : ui->AdvEdit5; });
    next(ui->AdvEdit3, fixed(ui->AdvEdit4));
    next(ui->AdvEdit10, fixed(ui->AdvEdit5));
    next(ui->AdvEdit16, fixed(ui->AdvEdit5));
    next(ui->AdvEdit5, fixed(ui->AdvEdit13));
    next(ui->AdvEdit13, fixed(ui->AdvEdit6));
    next(ui->AdvEdit6, fixed(ui->AdvEdit7));
    // After the password confirmation, Enter goes to the introducer only while that field is
    // enabled, which is only for a new member.
    next(ui->AdvEdit7, enabled(ui->AdvEdit14));
    next(ui->AdvEdit15, fixed(ui->AdvEdit16));
    next(ui->AdvEdit9, fixed(ui->AdvEdit8));

    connect(ui->CheckBox1, &QCheckBox::toggled, ui->DateTimePicker1, &QWidget::setEnabled);
    connect(ui->AdvComboBox3, &QComboBox::currentIndexChanged, this, &TF_Member_Basic_Add::AdvComboBox3Change);
    connect(ui->AdvComboBox5, &QComboBox::currentIndexChanged, this, &TF_Member_Basic_Add::AdvComboBox5Change);
    connect(ui->SpeedButton1, &QToolButton::clicked, this, &TF_Member_Basic_Add::SpeedButton1Click);
    connect(ui->SpeedButton9, &QToolButton::clicked, this, &TF_Member_Basic_Add::SpeedButton9Click);
    connect(ui->SpeedButton2, &QPushButton::clicked, this, &TF_Member_Basic_Add::SpeedButton2Click);
    connect(ui->SpeedButton3, &QPushButton::clicked, this, &TF_Member_Basic_Add::SpeedButton3Click);
    connect(ui->SpeedButton4, &QPushButton::clicked, this, &TF_Member_Basic_Add::SpeedButton4Click);
    // Activating a package line opens it for editing, just like its edit button.
    connect(ui->DBGridEh1, &widgets::DataGrid::rowActivated, this, &TF_Member_Basic_Add::SpeedButton3Click);
    connect(ui->SpeedButton10, &QToolButton::clicked, this, &TF_Member_Basic_Add::SpeedButton10Click);
    // Confirming the ID panel (button or Enter) hides it and returns to the name; its text stays
    // in AdvEdit11 for entry().
    auto idSaved = [this] {
        ui->Panel4->hide();
        ui->AdvEdit2->setFocus();
    };
    connect(ui->SpeedButton11, &QToolButton::clicked, this, idSaved);
    connect(ui->AdvEdit11, &QLineEdit::returnPressed, this, idSaved);
    connect(ui->SpeedButton12, &QToolButton::clicked, ui->Panel4, &QWidget::hide);
    connect(ui->SpeedButton13, &QToolButton::clicked, this, &TF_Member_Basic_Add::SpeedButton13Click);
    // Typing an introducer name searches as the user types; the event filter adds arrow keys and
    // Enter for the result grid.
    connect(ui->AdvEdit14, &QLineEdit::textChanged, this, &TF_Member_Basic_Add::introducerSearch);
    ui->AdvEdit14->installEventFilter(this);
    connect(ui->DBGridEh2, &widgets::DataGrid::rowActivated, this, &TF_Member_Basic_Add::BitBtn1Click);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TF_Member_Basic_Add::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TF_Member_Basic_Add::hideIntroducers);
    connect(ui->Button1, &QPushButton::clicked, this, &TF_Member_Basic_Add::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TF_Member_Basic_Add::~TF_Member_Basic_Add() = default;

void TF_Member_Basic_Add::setModify(const QString &memberId)
{
    // The id is trimmed so that editor::read and the final savedId use the bare card number.
    m_edit = true;
    m_editId = memberId.trimmed();
}

void TF_Member_Basic_Add::fromConsumptionPanel()
{
    // Hiding the save-and-continue box makes every successful save close the dialog; Button1Click
    // ignores the box while it is hidden.
    ui->CheckBox2->setChecked(false);
    ui->CheckBox2->hide();
}

void TF_Member_Basic_Add::fromProspect(const QString &name, const QString &tel, const QString &address)
{
    ui->AdvEdit2->setText(name);
    ui->AdvEdit5->setText(tel);
    ui->AdvEdit13->setText(address);
}

bool TF_Member_Basic_Add::prepare()
{
    try {
        {
            // The signals are blocked while the lists refill, so the change handlers do not run
            // with half-filled lists and m_cardTypes/m_packages that do not match yet.
            const QSignalBlocker b3(ui->AdvComboBox3), b5(ui->AdvComboBox5);
            m_cardTypes = editor::cardTypes();
            ui->AdvComboBox3->clear();
            for (const editor::Choice &c : m_cardTypes)
                ui->AdvComboBox3->addItem(c.name);
            ui->AdvComboBox3->setCurrentIndex(-1);
            ui->AdvComboBox4->clear();
            ui->AdvComboBox4->addItem(kNone);
            ui->AdvComboBox4->addItems(editor::advisers());
            ui->AdvComboBox4->setCurrentIndex(0);
            m_packages = editor::packages();
            // The custom entry is put first, so each combo index equals its index in m_packages.
            m_packages.prepend({kCustom, QString()});
            ui->AdvComboBox5->clear();
            for (const editor::Choice &c : m_packages)
                ui->AdvComboBox5->addItem(c.name);
            ui->AdvComboBox5->setCurrentIndex(0);
        }
        // The work lines are reset with index 0 and an empty id, the same call AdvComboBox5Change
        // makes for the custom package, before the grid is loaded.
        editor::setWorkLines(0, QString());
        loadLines();
        const bool useId = data::dm()->SystemParams.UseID;
        ui->SpeedButton10->setVisible(useId);
        if (!m_edit) {
            ui->AdvEdit1->setText(editor::AutoID());
            // The receipt box is offered when the print-after setting is on for any of kinds 1, 2
            // or 3.
            bool receipts = false;
            for (int kind = 1; kind <= 3; ++kind)
                receipts = receipts || settings::read(settings::printAfter(kind));
            ui->CheckBox4->setVisible(receipts);
            return true;
        }
        editor::Stored m;
        if (!editor::read(m_editId, m)) {
            ui::message(QStringLiteral("该会员已经被删除，不能修改！"), ui::InfoCaption, ui::Icon::Information,
                        parentWidget());
            return false;
        }
        setWindowTitle(QStringLiteral("修改会员"));
        ui->AdvEdit1->setText(m.id);
        ui->AdvEdit2->setText(m.name);
        // The stored birthday is in "MM-dd" form: "05-17" gives month "05" and day "17". Kind 3 or
        // an empty value shows "0" in both fields.
        const bool noBirthday = m.birthdayKind == 3 || m.birthday.isEmpty();
        ui->AdvComboBox2->setCurrentIndex(m.birthdayKind == 1 ? 1 : 0);
        ui->AdvEdit3->setText(noBirthday ? QStringLiteral("0") : m.birthday.mid(0, 2));
        ui->AdvEdit4->setText(noBirthday ? QStringLiteral("0") : m.birthday.mid(3, 2));
        ui->AdvEdit11->setText(m.uid);
        ui->AdvEdit13->setText(m.address);
        ui->AdvEdit10->setText(QString::number(m.points));
        (m.state == 1 ? ui->RadioButton2 : m.state == 2 ? ui->RadioButton3 : ui->RadioButton1)->setChecked(true);
        ui->AdvEdit5->setText(m.tel);
        // A member with no stored expiry shows the box unticked and the picker disabled, keeping
        // the default date.
        ui->CheckBox1->setChecked(!m.endDate.isEmpty());
        ui->DateTimePicker1->setEnabled(!m.endDate.isEmpty());
        const QDate end = QDate::fromString(m.endDate.left(10), QString::fromLatin1(fmt::Date));
        if (end.isValid())
            ui->DateTimePicker1->setDate(end);
        ui->Memo3->setPlainText(m.remark);
        ui->AdvEdit8->setValue(m.money);
        setCars(m.cars);
        // m_quietIntroducer stops introducerSearch from opening the picker while the stored
        // introducer name is filled in.
        m_quietIntroducer = true;
        ui->AdvEdit14->setText(m.introducer);
        m_quietIntroducer = false;
        // Card number, opening points, introducer and its rewards cannot change once a member
        // exists.
        for (QWidget *w : std::initializer_list<QWidget *>{ui->Label11, ui->AdvEdit14, ui->AdvEdit15, ui->AdvEdit16,
                                                         ui->SpeedButton13, ui->AdvEdit1, ui->AdvEdit10})
            w->setEnabled(false);
        // The first two tabs are hidden when modifying, and the save-and-continue and receipt
        // boxes disappear; only the clear-password box appears.
        ui->PageControl1->setTabVisible(ui->PageControl1->indexOf(ui->TabSheet1), false);
        ui->PageControl1->setTabVisible(ui->PageControl1->indexOf(ui->TabSheet2), false);
        ui->CheckBox2->setChecked(false);
        ui->CheckBox2->hide();
        ui->CheckBox3->show();
        ui->CheckBox4->hide();
        return true;
    } catch (const std::exception &e) {
        widgets::showError(e, parentWidget());
        return false;
    }
}

void TF_Member_Basic_Add::loadLines()
{
    widgets::guarded(this, [&] {
        ui->DBGridEh1->open(editor::workLinesQuery());
        linesChanged();
    });
}

// The total is the sum of the work lines. For the custom package it also becomes the package
// price; a chosen package keeps its own price.
void TF_Member_Basic_Add::linesChanged()
{
    Money total;
    for (const ReceiptPackageLine &l : editor::workLines())
        total += l.total;
    ui->Label8->setText(QStringLiteral("套餐总值") + total.toString(2) + QStringLiteral("元"));
    if (ui->AdvComboBox5->currentIndex() <= 0)
        ui->AdvEdit12->setValue(total);
    // When the last line of a chosen package is removed, the combo falls back to custom. That
    // emits the change signal, so AdvComboBox5Change reloads with index 0.
    if (ui->DBGridEh1->isEmpty() && ui->AdvComboBox5->currentIndex() > 0)
        ui->AdvComboBox5->setCurrentIndex(0);
}

void TF_Member_Basic_Add::AdvComboBox3Change()
{
    const QString name = ui->AdvComboBox3->currentText();
    editor::CardTypeInfo c;
    // If the card type cannot be read, the labels and amounts keep their previous values.
    if (!widgets::guarded(this, [&] { c = editor::cardType(name); }))
        return;
    ui->Label2->setText(c.services + QStringLiteral("折"));
    ui->Label4->setText(c.products + QStringLiteral("折"));
    ui->Label6->setText(c.remark);
    // Choosing a card type overwrites the card amount and price with that type's defaults, then
    // puts the cursor on the price.
    ui->AdvEdit8->setValue(c.money);
    ui->AdvEdit9->setValue(c.price);
    ui->AdvEdit9->setFocus();
}

void TF_Member_Basic_Add::AdvComboBox5Change()
{
    // With no selection (-1), index 0, the custom package, is used.
    const int index = std::max(0, ui->AdvComboBox5->currentIndex());
    const QString id = index < m_packages.size() ? m_packages[index].id : QString();
    widgets::guarded(this, [&] {
        editor::setWorkLines(index, id);
        ui->DBGridEh1->open(editor::workLinesQuery());
        // A real package gets its price for the current card type; the custom package's price then
        // comes from the line total in linesChanged.
        if (index != 0)
            ui->AdvEdit12->setValue(editor::packagePrice(ui->AdvComboBox3->currentText(), id));
        linesChanged();
    });
}

void TF_Member_Basic_Add::SpeedButton1Click()
{
    const auto added = widgets::addCardType(this);
    if (!added)
        return;
    // The new type is appended to both m_cardTypes and the combo, so their indexes stay aligned
    // for entry(). Selecting it then runs AdvComboBox3Change.
    m_cardTypes.push_back({added->name.trimmed(), added->code.trimmed()});
    ui->AdvComboBox3->addItem(added->name.trimmed());
    ui->AdvComboBox3->setCurrentIndex(ui->AdvComboBox3->count() - 1);
}

void TF_Member_Basic_Add::SpeedButton9Click()
{
    const auto added = widgets::addStaff(this);
    if (!added)
        return;
    ui->AdvComboBox4->addItem(added->name.trimmed());
    ui->AdvComboBox4->setCurrentIndex(ui->AdvComboBox4->count() - 1);
}

void TF_Member_Basic_Add::SpeedButton2Click()
{
    // The picker adds a line to the work lines; reloading shows it, and it is then selected as the
    // last row.
    if (!widgets::pickPackageLine(this))
        return;
    loadLines();
    ui->DBGridEh1->selectLast();
}

void TF_Member_Basic_Add::SpeedButton3Click()
{
    if (ui->DBGridEh1->isEmpty())
        return;
    // The line's work-line id is passed so the picker edits that line rather than adding one.
    const int id = ui->DBGridEh1->currentText(QStringLiteral("id")).toInt();
    if (widgets::pickPackageLine(this, id))
        loadLines();
}

void TF_Member_Basic_Add::SpeedButton4Click()
{
    if (ui->DBGridEh1->isEmpty())
        return;
    if (!ui::ask(QStringLiteral("是否要删除该服务项目?"), ui::HintCaption, false, this))
        return;
    // A failed delete is reported, and the grid is reloaded either way.
    widgets::guarded(this, [&] { editor::deleteWorkLine(ui->DBGridEh1->currentText(QStringLiteral("id")).toInt()); });
    loadLines();
}

void TF_Member_Basic_Add::SpeedButton10Click()
{
    ui->Panel4->show();
    ui->AdvEdit11->setFocus();
}

void TF_Member_Basic_Add::showIntroducers(const QString &text)
{
    if (!widgets::guarded(this, [&] { ui->DBGridEh2->open(editor::introducerQuery(text)); }))
        return;
    // The size is recorded only when the picker first opens, so later searches while it is open
    // keep the original size.
    if (ui->Panel7->isHidden()) {
        m_sizeBeforeIntroducers = size();
        ui->Panel7->show();
    }
}

void TF_Member_Basic_Add::hideIntroducers()
{
    if (ui->Panel7->isHidden())
        return;
    ui->Panel7->hide();
    // The picker's rows made the window taller; left so, the rows would spread over the
    // height it leaves behind.
    if (m_sizeBeforeIntroducers.isValid() && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        // The group's layout settles first, then the window's, so the window may shrink.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // layout() can be null, so it is only activated when present.
        if (layout())
            layout()->activate();
        resize(m_sizeBeforeIntroducers);
    }
    // The saved size is cleared, so a later hide without a new show does not resize.
    m_sizeBeforeIntroducers = QSize();
}

void TF_Member_Basic_Add::SpeedButton13Click()
{
    // The picker opens only for a new member, while the card number is editable, and only when it
    // is not already open. It lists every candidate for an empty search text.
    if (!ui->AdvEdit1->isEnabled() || !ui->Panel7->isHidden())
        return;
    showIntroducers(QString());
    ui->DBGridEh2->view()->setFocus();
}

void TF_Member_Basic_Add::introducerSearch(const QString &text)
{
    // Text set quietly by code, or any typing in modify mode, does not search.
    if (m_quietIntroducer || !ui->AdvEdit1->isEnabled())
        return;
    showIntroducers(text);
}

void TF_Member_Basic_Add::BitBtn1Click()
{
    if (ui->DBGridEh2->isEmpty())
        return;
    // The chosen member's id goes to entry() as introducerId, alongside the name shown in the
    // field.
    m_introducerId = ui->DBGridEh2->currentText(QStringLiteral("Member_ID"));
    m_quietIntroducer = true;
    ui->AdvEdit14->setText(ui->DBGridEh2->currentText(QStringLiteral("Member_Name")));
    m_quietIntroducer = false;
    hideIntroducers();
    ui->AdvEdit15->setFocus();
}

void TF_Member_Basic_Add::resetCars(int rows)
{
    ui->AdvStringGrid1->clearContents();
    ui->AdvStringGrid1->setRowCount(rows);
}

void TF_Member_Basic_Add::setCars(const QVector<editor::Car> &list)
{
    // There are always at least nine rows and one more than the cars: 3 cars give 9 rows, and 12
    // cars give 13.
    resetCars(std::max<int>(9, list.size() + 1));
    for (int r = 0; r < list.size(); ++r) {
        const editor::Car &c = list[r];
        const QString values[CarColumns] = {c.plate, c.type, c.engine, c.frame, c.produced,
                                            c.mileage, c.insurance, c.inspection, c.remark};
        for (int col = 0; col < CarColumns; ++col)
            ui->AdvStringGrid1->setItem(r, col, new QTableWidgetItem(values[col]));
    }
}

QVector<editor::Car> TF_Member_Basic_Add::cars() const
{
    const QTableWidget *t = ui->AdvStringGrid1;
    QVector<editor::Car> out;
    // Every row goes into the list, including empty ones.
    for (int r = 0; r < t->rowCount(); ++r)
        out.push_back({cell(t, r, Plate), cell(t, r, Type), cell(t, r, Engine), cell(t, r, Frame), cell(t, r, Produced),
                       cell(t, r, Mileage), cell(t, r, Insurance), cell(t, r, Inspection), cell(t, r, Remark)});
    return out;
}

void TF_Member_Basic_Add::carKey(QKeyEvent *e)
{
    QTableWidget *t = ui->AdvStringGrid1;
    const int row = t->currentRow(), col = t->currentColumn();
    // Without a current cell, the keys do nothing.
    if (row < 0)
        return;
    if (e->key() == Qt::Key_Delete) {
        // Delete in a date column only clears that cell. Elsewhere it asks before removing the
        // whole row, and the grid keeps at least one row.
        if (dateColumn(col)) {
            if (QTableWidgetItem *i = t->item(row, col))
                i->setText(QString());
            return;
        }
        if (ui::ask(QStringLiteral("是否要删除该行的车辆信息吗?"), ui::HintCaption, false, this)) {
            t->removeRow(row);
            if (t->rowCount() == 0)
                t->setRowCount(1);
        }
        return;
    }
    // Enter: the next cell, a new row after the last.
    if (col + 1 < CarColumns) {
        t->setCurrentCell(row, col + 1);
        return;
    }
    if (row + 1 >= t->rowCount())
        t->insertRow(t->rowCount());
    t->setCurrentCell(row + 1, 0);
}

bool TF_Member_Basic_Add::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *k = static_cast<QKeyEvent *>(event);
    // These keys are consumed, so the table's own Delete and Enter handling never runs.
    if (watched == ui->AdvStringGrid1 &&
        (k->key() == Qt::Key_Delete || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
        carKey(k);
        return true;
    }
    if (watched == ui->AdvEdit14) {
        widgets::DataGrid *g = ui->DBGridEh2;
        // Up and Down move the picker's selection without leaving the name field, clamped to the
        // rows: Up on row 0 stays on row 0.
        if ((k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) && !g->isEmpty()) {
            const int r = g->currentRow() + (k->key() == Qt::Key_Up ? -1 : 1);
            g->selectRow(std::clamp(r, 0, g->model()->rowCount() - 1));
            return true;
        }
        // With a single result, Enter picks it at once; with several, the focus goes to the grid.
        // The key is consumed even when the picker is closed.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (!ui->Panel7->isHidden() && !g->isEmpty()) {
                if (g->model()->rowCount() == 1)
                    BitBtn1Click();
                else
                    g->view()->setFocus();
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TF_Member_Basic_Add::keyPressEvent(QKeyEvent *e)
{
    // Keypad keys count as unmodified, so keypad Enter behaves like Return.
    if (e->modifiers() == Qt::NoModifier || e->modifiers() == Qt::KeypadModifier) {
        // F5 saves through the confirm button, so the same path runs as for a click.
        if (e->key() == Qt::Key_F5) {
            ui->Button1->click();
            return;
        }
        if (e->key() == Qt::Key_F12) {
            // F12 reads an IC card into the card number only while that number is editable, then
            // moves to the name.
            if (ui->AdvEdit1->isEnabled() && widgets::Read_IC(this, ui->AdvEdit1))
                ui->AdvEdit2->setFocus();
            return;
        }
        // Enter inside the open picker's grid takes the current row as the introducer.
        if (!ui->Panel7->isHidden() && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
            ui->DBGridEh2->isAncestorOf(focusWidget())) {
            BitBtn1Click();
            return;
        }
    }
    QDialog::keyPressEvent(e);
}

// entry() reads the raw field texts; trimming and validation are left to editor::check and the
// save calls.
editor::Entry TF_Member_Basic_Add::entry() const
{
    editor::Entry e;
    e.id = ui->AdvEdit1->text();
    e.name = ui->AdvEdit2->text();
    e.address = ui->AdvEdit13->text();
    e.tel = ui->AdvEdit5->text();
    e.uid = ui->AdvEdit11->text();
    e.remark = ui->Memo3->toPlainText();
    e.month = ui->AdvEdit3->text();
    e.day = ui->AdvEdit4->text();
    e.birthdayKind = ui->AdvComboBox2->currentIndex() == 1 ? 1 : 0;
    e.openingPoints = whole(ui->AdvEdit10);
    e.endDate = ui->CheckBox1->isChecked() ? fmt::date(ui->DateTimePicker1->date()) : QString();
    e.state = ui->RadioButton2->isChecked() ? 1 : ui->RadioButton3->isChecked() ? 2 : 0;
    e.password = ui->AdvEdit6->text();
    e.confirm = ui->AdvEdit7->text();
    // Clearing the password applies only when modifying; the box is hidden for new members.
    e.clearPassword = m_edit && ui->CheckBox3->isChecked();
    e.introducerText = ui->AdvEdit14->text();
    e.introducerId = m_introducerId;
    e.rewardPoints = whole(ui->AdvEdit15);
    e.rewardMoney = ui->AdvEdit16->value();
    const int type = ui->AdvComboBox3->currentIndex();
    // With no valid card type selected, cardType and cardTypeId stay empty.
    if (type >= 0 && type < m_cardTypes.size()) {
        e.cardType = ui->AdvComboBox3->currentText();
        e.cardTypeId = m_cardTypes[type].id;
    }
    e.adviser = ui->AdvComboBox4->currentText();
    e.cardAmount = ui->AdvEdit8->value();
    e.cardPrice = ui->AdvEdit9->value();
    // The package index follows m_packages; 0 is custom, with an empty id.
    e.packageIndex = std::max(0, ui->AdvComboBox5->currentIndex());
    if (e.packageIndex < m_packages.size())
        e.packageId = m_packages[e.packageIndex].id;
    e.packageText = ui->AdvComboBox5->currentText();
    e.packagePrice = ui->AdvEdit12->value();
    e.cars = cars();
    e.plateDefault = data::dm()->SystemParams.mrhm;
    return e;
}

void TF_Member_Basic_Add::Button1Click()
{
    // Moving the focus off an open cell editor makes it hand its text to the grid before cars()
    // reads it.
    if (QWidget *f = QApplication::focusWidget(); f && ui->AdvStringGrid1->isAncestorOf(f))
        ui->AdvStringGrid1->setFocus(); // an open cell editor hands its text over first
    if (ui->AdvEdit10->text().trimmed().isEmpty())
        ui->AdvEdit10->setText(QStringLiteral("0"));
    for (widgets::MoneyEdit *m : {ui->AdvEdit8, ui->AdvEdit9, ui->AdvEdit12, ui->AdvEdit16})
        m->normalise();
    // Without package lines, no package price is charged.
    if (ui->DBGridEh1->isEmpty())
        ui->AdvEdit12->setValue(Money());
    const editor::Entry e = entry();
    try {
        // The second argument says the member is new.
        editor::check(e, !m_edit);
    } catch (const data::SaveRefused &r) {
        // A card type refusal switches to the first page, where the card type combo is.
        if (r.field() == editor::field::CardType)
            ui->PageControl1->setCurrentIndex(0);
        data::SaveOutcome o;
        o.status = data::SaveOutcome::Refused;
        o.text = r.text();
        o.caption = r.caption();
        o.field = r.field();
        widgets::showOutcome(o, this);
        return;
    }

    // Modifying skips the duplicate check and the payment, and accepts right after the update.
    if (m_edit) {
        widgets::WaitCursor wait;
        const bool saved = widgets::runSave([&](data::Tx &tx) { editor::updateMember(tx, e); }, this);
        wait.restore();
        if (!saved)
            return;
        m_savedId = e.id.trimmed();
        ++m_saved;
        accept();
        return;
    }

    int held = 0;
    const bool ok = widgets::guarded<std::exception>(this, [&] {
        widgets::WaitCursor wait;
        held = editor::idCount(e.id);
    });
    if (!ok)
        return;
    // A card number that is already used stops the save and returns the focus to it.
    if (held >= 1) {
        ui::message(QStringLiteral("会员卡号已经存在，请重新输入！"), ui::HintCaption, ui::Icon::Information,
                    this);
        ui->AdvEdit1->setFocus();
        return;
    }
    std::optional<data::Settlement> pay;
    // The payment window opens only for a positive amount: a card price of 100 and a package of
    // 300 ask for 400. Cancelling it saves nothing.
    const Money due = e.cardPrice + e.packagePrice;
    if (due > Money()) {
        pay = data::openPayment({data::PaymentWindow::Payment, due, Money()}, this);
        if (!pay)
            return;
    }
    qint64 awarded = 0;
    widgets::WaitCursor wait;
    // insertMember returns the points awarded in the same transaction; they are added to the
    // opening points for the SMS and the receipt.
    const bool saved = widgets::runSave([&](data::Tx &tx) { awarded = editor::insertMember(tx, e, pay); }, this);
    wait.restore();
    if (!saved)
        return;
    m_savedId = e.id.trimmed();
    ++m_saved;
    // The SMS and receipts run after the commit, so their failure cannot undo the saved member.
    afterCommit(e, awarded, pay);
    // With save-and-continue visible and ticked, the form resets for another member and the list
    // is told; the dialog stays open.
    if (ui->CheckBox2->isChecked() && !ui->CheckBox2->isHidden()) {
        resetForNext();
        if (onSavedAndContinued)
            onSavedAndContinued(m_savedId);
        return;
    }
    accept();
}

void TF_Member_Basic_Add::afterCommit(const editor::Entry &e, qint64 awarded, const std::optional<data::Settlement> &pay)
{
    // Without a payment, a default settlement stands in for the received and tendered amounts.
    const data::Settlement s = pay.value_or(data::Settlement{});
    // Opening points of 100 with 20 awarded give 120 points in both the SMS and the receipt.
    const qint64 points = e.openingPoints + awarded;

    devices::AutoSms sms;
    const data::SmsSession &session = data::smsSession();
    sms.enabled = session.SmsOnPayment;
    sms.templ = session.SmsPaymentText;
    sms.values.cardNo = e.id.trimmed();
    sms.values.name = e.name.trimmed();
    sms.values.paid = s.received;
    sms.values.points = Money::fromInt(points);
    sms.values.currentPoints = Money::fromInt(points);
    sms.values.balance = e.cardAmount;
    // The birthday is shown as the kind combo's text followed by month "-" day, exactly as typed.
    sms.values.birthday = ui->AdvComboBox2->currentText() + ui->AdvEdit3->text() + u'-' + ui->AdvEdit4->text();
    sms.phone = e.tel.trimmed();
    sms.kind = QStringLiteral("会员交费");
    devices::sendAutoSms(sms, this);

    // Receipts print only when the box is offered and ticked.
    if (ui->CheckBox4->isHidden() || !ui->CheckBox4->isChecked())
        return;
    NewMemberReceipt r;
    r.cardNo = e.id.trimmed();
    r.name = e.name.trimmed();
    r.cardType = e.cardType;
    r.phone = e.tel;
    r.points = points;
    r.cardAmount = e.cardAmount.toString(2);
    r.cardPrice = e.cardPrice.toString(2);
    r.packagePrice = e.packagePrice.toString(2);
    r.expiry = e.endDate;
    r.joinDate = fmt::today();
    r.adviser = e.adviser == kNone ? QString() : e.adviser;
    r.cash = s.cash;
    r.credit = s.credit;
    r.voucher = s.voucher;
    try {
        // The lines are read back from the work lines after the commit; if that read fails, the
        // receipt is printed without them.
        r.lines = editor::workLines();
    } catch (const data::DbError &) {
        // the member is saved; the receipt goes without its lines
    }
    printNewMemberReceipts(r, this);
}

void TF_Member_Basic_Add::resetForNext()
{
    // The next automatic card number is filled in, or the field is left empty if it cannot be
    // read.
    if (!widgets::guarded(this, [&] { ui->AdvEdit1->setText(editor::AutoID()); }))
        ui->AdvEdit1->clear();
    for (QLineEdit *l : {ui->AdvEdit2, ui->AdvEdit5, ui->AdvEdit6, ui->AdvEdit7, ui->AdvEdit13})
        l->clear();
    ui->Memo3->clear();
    m_quietIntroducer = true;
    ui->AdvEdit14->clear();
    m_quietIntroducer = false;
    m_introducerId.clear();
    hideIntroducers();
    for (QLineEdit *l : {ui->AdvEdit3, ui->AdvEdit4, ui->AdvEdit10, ui->AdvEdit15})
        l->setText(QStringLiteral("0"));
    ui->AdvEdit16->setValue(Money());
    ui->AdvComboBox2->setCurrentIndex(0);
    ui->RadioButton1->setChecked(true);
    resetCars();
    ui->AdvComboBox4->setCurrentIndex(0);
    {
        // The combo is moved with its signal blocked, and AdvComboBox3Change is then called
        // directly. This refreshes the card defaults even when the index was already 0 and no
        // signal would have fired.
        const QSignalBlocker b(ui->AdvComboBox3);
        ui->AdvComboBox3->setCurrentIndex(ui->AdvComboBox3->count() > 0 ? 0 : -1);
    }
    if (ui->AdvComboBox3->count() > 0)
        AdvComboBox3Change();
    {
        // In the same way, the package is reset to custom and reloaded directly, which empties the
        // work lines for the next member.
        const QSignalBlocker b(ui->AdvComboBox5);
        ui->AdvComboBox5->setCurrentIndex(0);
    }
    AdvComboBox5Change();
    ui->PageControl1->setCurrentIndex(0);
    ui->AdvEdit1->setFocus();
}

// A mode other than Modify adds one new member, with save-and-continue hidden. savedId is written
// only on success and only when given.
bool openMemberEditor(QWidget *parent, widgets::MemberEditorMode mode, const QString &memberId, QString *savedId)
{
    TF_Member_Basic_Add dlg(parent);
    if (mode == widgets::MemberEditorMode::Modify)
        dlg.setModify(memberId);
    else
        dlg.fromConsumptionPanel();
    if (!dlg.prepare() || ui::execModal(&dlg) != QDialog::Accepted)
        return false;
    if (savedId)
        *savedId = dlg.savedId();
    return true;
}

// The prospect's name, phone and address are filled in after prepare; the card number, card type
// and payment still go through the normal save.
bool convertProspect(QWidget *parent, const ProspectDetails &prospect)
{
    TF_Member_Basic_Add dlg(parent);
    dlg.fromConsumptionPanel(); // one member, so the save closes the window
    if (!dlg.prepare())
        return false;
    dlg.fromProspect(prospect.name, prospect.tel, prospect.address);
    return ui::execModal(&dlg) == QDialog::Accepted;
}

} // namespace kv::members
