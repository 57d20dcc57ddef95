/*
 * Builds the 产品变动查询 list window: a grid of stock movements over a date range, filtered by
 * category, search text and, through the type panel, by movement kind. Every query goes through
 * run. run packs the two date pickers, the category and the trimmed search text into a
 * MovementFilter and passes its movementQuery to showQuery. 查询, a category change and Enter in the
 * search field all pass an empty kind list. Only the panel's 确定 passes the ticked kinds, so the
 * kind filter holds for that single run. Printing and export take the grid as it is shown.
 */
#include "stock/TFspChange.h"
#include "stock/DatePresetMenu.h"
#include "stock/QueryStore.h"
#include "stock/StockStore.h"
#include "data/ListSql.h"
#include "ui_TFspChange.h"
#include "widgets/DataGrid.h"
#include "widgets/ErrorBox.h"
#include "widgets/GridOutput.h"
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QToolButton>

namespace kv::stock {

using data::GridColumn;

TFspChange::TFspChange(QWidget *parent)
    : widgets::ListWindow(QStringLiteral("FspChange"), QStringLiteral("产品变动查询"), parent),
      ui(std::make_unique<Ui::TFspChange>())
{
    // The designer form fills a separate body widget that setBody places inside the list window.
    auto *body = new QWidget(this);
    ui->setupUi(body);
    setBody(body);
    setPrintTitle(QStringLiteral("产品变动查询"));
    setKeysText(QStringLiteral("F5-打印 F6-导出 Esc-退出"));
    // The window only reads, so the add, edit, delete and import commands are hidden.
    hideCommands({Add, Edit, Delete, Import});

    grid()->setColumns({
        {QStringLiteral("Date_Time"), QStringLiteral("日期"), GridColumn::Text, 140},
        {QStringLiteral("Ztsm"), QStringLiteral("变动说明"), GridColumn::Text, 80},
        {QStringLiteral("P_ID"), QStringLiteral("产品编号"), GridColumn::Text, 80},
        {QStringLiteral("P_Name"), QStringLiteral("产品名称"), GridColumn::Text, 150},
        {QStringLiteral("NoteName"), QStringLiteral("所属类别"), GridColumn::Text, 90},
        {QStringLiteral("P_Unit"), QStringLiteral("单位"), GridColumn::Text, 50},
        {QStringLiteral("Dj"), QStringLiteral("单价"), GridColumn::Money, 70},
        {QStringLiteral("IN_SL"), QStringLiteral("入库数量"), GridColumn::Number, 70},
        {QStringLiteral("OUT_SL"), QStringLiteral("出库数量"), GridColumn::Number, 70},
        {QStringLiteral("zje"), QStringLiteral("总金额"), GridColumn::Money, 80},
        {QStringLiteral("U_Name"), QStringLiteral("操作员"), GridColumn::Text, 70},
    });
    // Newest first.
    grid()->model()->sort(grid()->model()->columnOf(QStringLiteral("Date_Time")), Qt::DescendingOrder);

    const QDate today = QDate::currentDate();
    // The range starts where the ThisMonth preset starts and ends today.
    ui->DateTimePicker1->setDate(data::presetRange(data::DatePreset::ThisMonth, today).from);
    ui->DateTimePicker2->setDate(today);
    // Index 0 is the all-products entry, so run treats index 0 as no category and any later index
    // as a category name.
    ui->ComboBox1->addItem(QStringLiteral("所有产品"));
    // If loading the category names fails, only the all-products entry remains.
    widgets::guarded<std::exception>(this, [&] { ui->ComboBox1->addItems(categoryNames()); });
    ui->ComboBox1->setCurrentIndex(0);

    // Row 0 is 所有类型 and the kind names follow, so the tick list given to tickedKinds has one more
    // entry than kKindNames.
    ui->CheckListBox1->addItem(QStringLiteral("所有类型"));
    ui->CheckListBox1->addItems(queries::kKindNames);
    for (int i = 0; i < ui->CheckListBox1->count(); ++i) {
        QListWidgetItem *item = ui->CheckListBox1->item(i);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }
    ui->Panel3->hide();

    // The preset menu's callback reruns 查询 with the new range.
    datePresetMenu(ui->SpeedButton1, ui->DateTimePicker1, ui->DateTimePicker2, [this] { Button1Click(); });

    // A category change reruns the query at once, and the search field reruns it on Enter.
    connect(ui->ComboBox1, &QComboBox::currentIndexChanged, this, &TFspChange::Button1Click);
    connect(ui->Edit1, &QLineEdit::returnPressed, this, &TFspChange::Button1Click);
    connect(ui->Button1, &QPushButton::clicked, this, &TFspChange::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TFspChange::Button2Click);
    // This button only hides the type panel; the ticks stay for the next 确定.
    connect(ui->Button3, &QPushButton::clicked, ui->Panel3, &QWidget::hide);
    // The combo's filter sends Enter on to the search field. The label has no click signal, so its
    // mouse release is caught to open the type panel.
    ui->ComboBox1->installEventFilter(this);
    ui->Label5->installEventFilter(this);
    // Leaving the type panel hides it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // Focus moving to another widget of this window hides the panel. Focus going nowhere, or
        // to another window, leaves it open.
        if (ui->Panel3->isVisible() && now && window()->isAncestorOf(now) && !ui->Panel3->isAncestorOf(now))
            ui->Panel3->hide();
    });
    restoreGridLayout();
    // The price and total columns are withheld from an operator who may not see purchase prices.
    if (!showsCost())
        grid()->withholdColumns({QStringLiteral("Dj"), QStringLiteral("zje")});
}

TFspChange::~TFspChange() = default;

void TFspChange::setSearchText(const QString &text)
{
    ui->Edit1->setText(text);
}

void TFspChange::run(const QList<int> &kinds)
{
    queries::MovementFilter f;
    f.from = ui->DateTimePicker1->date();
    f.to = ui->DateTimePicker2->date();
    // With 所有产品 selected the category is a null string.
    f.category = ui->ComboBox1->currentIndex() > 0 ? ui->ComboBox1->currentText() : QString();
    f.text = ui->Edit1->text().trimmed();
    f.kinds = kinds;
    showQuery(queries::movementQuery(f));
}

void TFspChange::Button1Click()
{
    run({});
}

void TFspChange::Button2Click()
{
    // One tick per checklist row, in row order, with the all-types row first.
    QList<bool> ticks;
    for (int i = 0; i < ui->CheckListBox1->count(); ++i)
        ticks << (ui->CheckListBox1->item(i)->checkState() == Qt::Checked);
    // The panel closes before the query runs.
    ui->Panel3->hide();
    run(queries::tickedKinds(ticks));
}

void TFspChange::Label5Click()
{
    ui->Panel3->show();
    ui->CheckListBox1->setFocus();
}

void TFspChange::printItems()
{
    // The print title has a second line with the range as two yyyy-MM-dd dates joined by 至.
    widgets::printList(*grid(),
                       QStringLiteral("产品变动查询\n查询时间：") +
                           ui->DateTimePicker1->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("至") +
                           ui->DateTimePicker2->date().toString(QStringLiteral("yyyy-MM-dd")),
                       this);
}

void TFspChange::exportItems()
{
    widgets::exportList(*grid(), QStringLiteral("产品变动查询"), this, QStringLiteral("导出成功！"));
}

bool TFspChange::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->ComboBox1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter in the category combo is kept from the combo and moves to the search field with
        // its text selected.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ui->Edit1->setFocus();
            ui->Edit1->selectAll();
            return true;
        }
    }
    // The release is consumed so nothing else handles the label's click.
    if (watched == ui->Label5 && event->type() == QEvent::MouseButtonRelease) {
        Label5Click();
        return true;
    }
    return ListWindow::eventFilter(watched, event);
}

} // namespace kv::stock
