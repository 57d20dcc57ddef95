/*
 * One dialog serves both directions. m_direction picks the title, label, preset column and the add
 * or deduct call. The opener calls fill and prepare before showing it, and entryChanged previews
 * the result in AdvEdit2 from CurrentPoints. Saving checks a deduction against the shown points,
 * then runs inside runSave, where deduct checks again against the locked member row.
 */
#include "members/TF_Integral.h"
#include "ui_TF_Integral.h"
#include "data/DbError.h"
#include "util/Dialogs.h"
#include "widgets/EditorDialog.h"
#include "widgets/RunSave.h"
#include <QKeyEvent>
#include <QRegularExpressionValidator>

namespace kv::members {

TF_Integral::TF_Integral(points::Direction direction, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TF_Integral>()), m_direction(direction)
{
    ui->setupUi(this);
    // Refusals keyed to the points field put focus on AdvEdit1.
    widgets::setFieldKeys(this, {{points::field::Points, ui->AdvEdit1}});
    const bool add = direction == points::Direction::Add;
    setObjectName(add ? QStringLiteral("F_Integral_Add") : QStringLiteral("F_Integral_Dec"));
    setWindowTitle(add ? QStringLiteral("会员积分增加") : QStringLiteral("会员积分减少"));
    ui->Label9->setText(add ? QStringLiteral("积分增加：") : QStringLiteral("积分减少："));
    // Whole points from 0: a negative add would be a deduction nothing checks.
    ui->AdvEdit1->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d{0,9}$")), this));
    connect(ui->AdvEdit1, &QLineEdit::textChanged, this, &TF_Integral::entryChanged);
    connect(ui->AdvEdit1, &QLineEdit::returnPressed, ui->AdvComboBox1, qOverload<>(&QWidget::setFocus));
    // AdvEdit2 only shows the result; the filter sends any focus there back to the entry.
    ui->AdvEdit2->installEventFilter(this);
    connect(ui->SpeedButton1, &QToolButton::clicked, this, &TF_Integral::SpeedButton1Click);
    connect(ui->SpeedButton2, &QToolButton::clicked, this, &TF_Integral::SpeedButton2Click);
    connect(ui->SpeedButton3, &QToolButton::clicked, ui->Panel1, &QWidget::hide);
    connect(ui->Button1, &QPushButton::clicked, this, &TF_Integral::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    ui->AdvEdit1->setFocus();
}

TF_Integral::~TF_Integral() = default;

void TF_Integral::fill(const QString &memberId, const QString &name, const QString &spentText,
                       const QString &pointsText, qint64 points)
{
    ui->Label2->setText(memberId);
    ui->Label4->setText(name);
    ui->Label6->setText(spentText);
    ui->Label8->setText(pointsText);
    CurrentPoints = points;
    // The preview shows the current points until an amount is typed.
    ui->AdvEdit2->setText(QString::number(points));
}

bool TF_Integral::prepare()
{
    try {
        setPresets(points::presets(m_direction));
        return true;
    } catch (const data::DbError &e) {
        // The message is parented to the opener when there is one, because this dialog is not yet
        // shown.
        ui::message(e.message(), ui::InfoCaption, ui::Icon::Warning, parentWidget() ? parentWidget() : this);
        return false;
    }
}

void TF_Integral::setPresets(const QStringList &items)
{
    m_presets = items;
    ui->AdvComboBox1->clear();
    ui->AdvComboBox1->addItems(items);
    // Index -1 leaves no remark chosen; Button1Click then sends an empty remark.
    ui->AdvComboBox1->setCurrentIndex(-1);
}

qint64 TF_Integral::entry() const
{
    // Empty text converts to 0.
    return ui->AdvEdit1->text().toLongLong();
}

void TF_Integral::entryChanged()
{
    // With CurrentPoints 100 and 30 entered, Add shows 130 and Deduct shows 70. A deduction past
    // the points shows a negative value, which Button1Click then stops.
    const qint64 left = m_direction == points::Direction::Add ? CurrentPoints + entry() : CurrentPoints - entry();
    ui->AdvEdit2->setText(QString::number(left));
}

void TF_Integral::SpeedButton1Click()
{
    ui->Memo1->setPlainText(m_presets.join(u'\n'));
    ui->Panel1->show();
    ui->Memo1->setFocus();
}

void TF_Integral::SpeedButton2Click()
{
    const QString text = ui->Memo1->toPlainText();
    try {
        points::savePresets(m_direction, text);
    } catch (const data::DbError &e) {
        ui::message(e.message(), ui::SaveFailedCaption, ui::Icon::Warning, this);
        return;
    }
    // This rebuilds the list from the trimmed text, as presets would read it back; blank text
    // gives no presets.
    setPresets(text.trimmed().isEmpty() ? QStringList() : text.trimmed().split(u'\n'));
    ui->Panel1->hide();
}

void TF_Integral::Button1Click()
{
    const qint64 n = entry();
    // This checks against the points the opener showed; deduct repeats the check against the
    // stored value, which may have changed since.
    if (m_direction == points::Direction::Deduct && n > CurrentPoints) {
        ui::message(QStringLiteral("会员积分小于要减少的积分，请重新输入！"), ui::InfoCaption,
                    ui::Icon::Information, this);
        ui->AdvEdit1->setFocus();
        ui->AdvEdit1->selectAll();
        return;
    }
    const QString id = ui->Label2->text();
    // Only a chosen preset becomes the remark; with none chosen the remark is empty.
    const QString remark = ui->AdvComboBox1->currentIndex() < 0 ? QString() : ui->AdvComboBox1->currentText();
    const bool saved = widgets::runSave(
        [&](data::Tx &tx) {
            if (m_direction == points::Direction::Add)
                points::add(tx, id, remark, n);
            else
                points::deduct(tx, id, remark, n);
        },
        this);
    // The dialog stays open when the save fails or is refused.
    if (saved)
        accept();
}

void TF_Integral::keyPressEvent(QKeyEvent *e)
{
    // F5 with no modifier saves exactly as the button does.
    if (e->key() == Qt::Key_F5 && e->modifiers() == Qt::NoModifier) {
        ui->Button1->click();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TF_Integral::eventFilter(QObject *watched, QEvent *event)
{
    // Focus is bounced back, but the event still goes to the base filter.
    if (watched == ui->AdvEdit2 && event->type() == QEvent::FocusIn)
        ui->AdvEdit1->setFocus(Qt::OtherFocusReason);
    return QDialog::eventFilter(watched, event);
}

} // namespace kv::members
