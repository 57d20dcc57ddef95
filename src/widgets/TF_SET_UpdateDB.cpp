#include "widgets/TF_SET_UpdateDB.h"
#include "util/Dialogs.h"
#include "data/SchemaUpgrade.h"
#include "data/TF_Proc.h"
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace kv::widgets {

using namespace kv::data;

TF_SET_UpdateDB::TF_SET_UpdateDB(TF_Proc &proc, QWidget *parent) : QDialog(parent), m_proc(proc)
{
    setObjectName(QStringLiteral("F_SET_UpdateDB"));
    setWindowTitle(QStringLiteral("升级数据库"));
    m_label1 = new QLabel(QStringLiteral("提示：在程序的使用当中如果遇到缺少某个字段，"), this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label2 = new QLabel(QStringLiteral("数据库时可能需要较长时间，请耐心等待。"), this);
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_button1 = new QPushButton(QStringLiteral("开始升级数据库"), this);
    m_button1->setObjectName(QStringLiteral("Button1"));
    m_button1->setAutoDefault(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label1);
    layout->addWidget(m_label2);
    layout->addSpacing(12);
    layout->addWidget(m_button1, 0, Qt::AlignHCenter);
    connect(m_button1, &QPushButton::clicked, this, &TF_SET_UpdateDB::Button1Click);
    // Esc closes through QDialog's own reject.
}

void TF_SET_UpdateDB::Button1Click()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (int step = 0; step <= LastUpgradeStep; ++step)
        ApplyUpgradeStep(m_proc, step);
    QApplication::restoreOverrideCursor();
    ui::message(QStringLiteral("升级数据库完成！"), QStringLiteral("系统信息"), ui::Icon::Information, this);
}

void openUpdateDb(QWidget *parent)
{
    std::unique_ptr<TF_Proc> own;
    TF_Proc *proc = currentProc();
    if (!proc) {
        own = std::make_unique<TF_Proc>();
        proc = own.get();
    }
    TF_SET_UpdateDB dialog(*proc, parent);
    ui::execModal(&dialog);
}

} // namespace kv::widgets
