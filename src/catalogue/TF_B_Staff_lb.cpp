/*
 * Keeps the staff categories in a one-column table whose items carry the category id and the last
 * saved name in data roles beside the shown text. Editing a cell reaches post through itemChanged,
 * which saves it in one runSave call and then keeps the trimmed name or undoes the edit. m_loading
 * mutes post while the code itself changes cells. Adding, deleting and closing first run
 * commitPending, so a half-typed name is saved before anything else happens.
 */
#include "catalogue/TF_B_Staff_lb.h"
#include "ui_TF_B_Staff_lb.h"
#include "catalogue/StaffStore.h"
#include "util/Dialogs.h"
#include "widgets/RunSave.h"
#include <QLineEdit>

namespace kv::catalogue {

namespace {
// kId holds the category id, with 0 for a row not yet saved; kStored holds the text a failed
// rename falls back to.
constexpr int kId = Qt::UserRole;
constexpr int kStored = Qt::UserRole + 1; // the name as saved
} // namespace

TF_B_Staff_lb::TF_B_Staff_lb(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TF_B_Staff_lb>())
{
    ui->setupUi(this);
    connect(ui->Button1, &QPushButton::clicked, this, &TF_B_Staff_lb::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TF_B_Staff_lb::Button2Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TF_B_Staff_lb::Button3Click);
    connect(ui->Button4, &QPushButton::clicked, this, &TF_B_Staff_lb::Button4Click);
    connect(ui->DBGridEh1, &QTableWidget::itemChanged, this, &TF_B_Staff_lb::post);
}

TF_B_Staff_lb::~TF_B_Staff_lb() = default;

void TF_B_Staff_lb::addRow(int id, const QString &name)
{
    // Appends at the end; callers raise m_loading around it so post ignores any itemChanged the
    // new item raises.
    const int row = ui->DBGridEh1->rowCount();
    ui->DBGridEh1->insertRow(row);
    auto *item = new QTableWidgetItem(name);
    item->setData(kId, id);
    item->setData(kStored, name);
    ui->DBGridEh1->setItem(row, 0, item);
}

void TF_B_Staff_lb::load()
{
    // Raised while rows are filled so the names just read are not written back as renames.
    m_loading = true;
    ui->DBGridEh1->setRowCount(0);
    for (const StaffCategory &c : staff::categories())
        addRow(c.id, c.name);
    m_loading = false;
    if (ui->DBGridEh1->rowCount() > 0)
        ui->DBGridEh1->setCurrentCell(0, 0);
}

void TF_B_Staff_lb::post(QTableWidgetItem *item)
{
    if (m_loading || !item)
        return;
    const int id = item->data(kId).toInt();
    const QString name = item->text();
    int newId = 0;
    const bool saved = widgets::runSave(
        [&](data::Tx &tx) {
            // An id of 0 means the row was never saved, so the name is added and its new id
            // captured; otherwise the category is renamed.
            if (id == 0)
                newId = staff::addCategory(tx, name);
            else
                staff::renameCategory(tx, id, name);
        },
        this);
    // The corrections below change the item again and would re-enter post through itemChanged
    // without the flag.
    m_loading = true;
    if (saved) {
        // Shown and stored text both become the trimmed name, so a later failed rename restores
        // what was saved.
        item->setText(name.trimmed());
        item->setData(kStored, name.trimmed());
        if (id == 0)
            item->setData(kId, newId);
    } else if (id == 0) {
        // A refused new row has no category behind it; a refused rename falls back to the stored
        // name.
        ui->DBGridEh1->removeRow(item->row());
    } else {
        item->setText(item->data(kStored).toString());
    }
    m_loading = false;
}

void TF_B_Staff_lb::Button1Click()
{
    // Saves any open edit and drops untouched blank rows before the new blank row is added.
    commitPending();
    m_loading = true;
    addRow(0, QString());
    m_loading = false;
    const int row = ui->DBGridEh1->rowCount() - 1;
    ui->DBGridEh1->setCurrentCell(row, 0);
    ui->DBGridEh1->editItem(ui->DBGridEh1->item(row, 0));
}

void TF_B_Staff_lb::Button2Click()
{
    // Does nothing when no cell is current.
    if (QTableWidgetItem *item = ui->DBGridEh1->currentItem())
        ui->DBGridEh1->editItem(item);
}

void TF_B_Staff_lb::Button3Click()
{
    // commitPending can remove rows, so the current item is read only after it.
    commitPending();
    QTableWidgetItem *item = ui->DBGridEh1->currentItem();
    if (!item)
        return;
    const int id = item->data(kId).toInt();
    if (id == 0) { // never written
        ui->DBGridEh1->removeRow(item->row());
        return;
    }
    bool used = false;
    // The usage check runs through runSave; if it fails, nothing is deleted.
    if (!widgets::runSave([&](data::Tx &) { used = staff::categoryInUse(id); }, this))
        return;
    if (used) {
        kv::ui::message(QStringLiteral("该类别有员工在使用，不能删除！"), kv::ui::HintCaption, kv::ui::Icon::Information,
                        this);
        return;
    }
    if (!kv::ui::ask(QStringLiteral("是否要删除该类别？"), kv::ui::HintCaption, false, this))
        return;
    // The row leaves the table only after the delete is saved.
    if (widgets::runSave([&](data::Tx &tx) { staff::removeCategory(tx, id); }, this))
        ui->DBGridEh1->removeRow(item->row());
}

void TF_B_Staff_lb::commitPending()
{
    // An open cell editor writes its text as if the operator had left the cell.
    // (Closed editors linger hidden until they are deleted.)
    for (QLineEdit *editor : ui->DBGridEh1->viewport()->findChildren<QLineEdit *>())
        if (!editor->isHidden()) {
            // Emitting commitData and closeEditor on the grid's delegate makes the view write the
            // editor's text into its item, which reaches post.
            emit ui->DBGridEh1->itemDelegate()->commitData(editor);
            emit ui->DBGridEh1->itemDelegate()->closeEditor(editor);
        }
    // A new row nobody typed into is not a category.
    for (int r = ui->DBGridEh1->rowCount() - 1; r >= 0; --r)
        if (QTableWidgetItem *i = ui->DBGridEh1->item(r, 0); i && i->data(kId).toInt() == 0 && i->text().isEmpty())
            ui->DBGridEh1->removeRow(r);
}

void TF_B_Staff_lb::Button4Click()
{
    // Pending edits are saved before the dialog is accepted.
    commitPending();
    accept();
}

} // namespace kv::catalogue
