#include "app/LauncherFrame.h"
#include "util/Dialogs.h"
#include "data/TDM.h"
#include "widgets/TF_Popedom.h"
#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::app {

LauncherFrame::LauncherFrame(const char *objectName, QString data::Session::*rights, std::vector<LauncherButton> buttons,
                             QWidget *parent)
    : QFrame(parent), m_rights(rights), m_buttons(std::move(buttons))
{
    setObjectName(QString::fromLatin1(objectName));
    auto *outer = new QVBoxLayout(this);
    outer->addStretch();
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel2"));
    auto *grid = new QGridLayout(panel);
    int i = 0;
    for (const LauncherButton &b : m_buttons) {
        auto *w = new QToolButton(panel);
        const QString name = QString::fromLatin1(b.name);
        w->setObjectName(name);
        w->setText(QString::fromUtf8(b.caption));
        w->setMinimumSize(110, 80);
        w->setEnabled(false); // until its window is wired
        grid->addWidget(w, i / 4, i % 4);
        connect(w, &QToolButton::clicked, this, [this, name] { click(name); });
        m_widgets.insert(name, w);
        // The plain twin with the same caption; it does nothing.
        auto *twin = new QPushButton(QString::fromUtf8(b.caption), panel);
        twin->setObjectName(QStringLiteral("Button%1").arg(i + 1));
        twin->hide();
        ++i;
    }
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(panel);
    row->addStretch();
    outer->addLayout(row);
    outer->addStretch();
    auto *corner = new QLabel(this);
    corner->setObjectName(QStringLiteral("Image1"));
    outer->addWidget(corner, 0, Qt::AlignRight | Qt::AlignBottom);
}

QToolButton *LauncherFrame::button(const QString &name) const { return m_widgets.value(name); }

void LauncherFrame::setOpener(const QString &name, Opener open)
{
    QToolButton *w = m_widgets.value(name);
    Q_ASSERT_X(w, "LauncherFrame::setOpener", qPrintable(name));
    if (!w)
        return;
    m_openers.insert(name, std::move(open));
    w->setEnabled(true);
    emit wired(name);
}

void LauncherFrame::setForm(const QString &name, Factory make)
{
    const auto it = std::find_if(m_buttons.begin(), m_buttons.end(),
                                 [&](const LauncherButton &b) { return name == QLatin1String(b.name); });
    const bool wait = it != m_buttons.end() && it->wait;
    setOpener(name, [this, make = std::move(make), wait] {
        std::unique_ptr<QDialog> form;
        if (wait)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            form = make(window());
        } catch (...) {
            if (wait)
                QApplication::restoreOverrideCursor();
            throw;
        }
        if (wait)
            QApplication::restoreOverrideCursor();
        if (form)
            ui::execModal(form.get());
    });
}

void LauncherFrame::click(const QString &name)
{
    const auto it = std::find_if(m_buttons.begin(), m_buttons.end(),
                                 [&](const LauncherButton &b) { return name == QLatin1String(b.name); });
    if (it == m_buttons.end())
        return;
    const data::Session &s = data::session();
    if (it->adminOnly) {
        if (s.CurrentUser != data::AdminName) {
            ui::message(QStringLiteral("只有\"admin\"操作员才可以使用该功能！"), QStringLiteral("系统信息"),
                        ui::Icon::Information, window());
            return;
        }
    } else if (it->right > 0 && !widgets::CheckRight(s.*m_rights, it->right, window())) {
        return;
    }
    const Opener open = m_openers.value(name);
    if (!open)
        return;
    open();
}

TF_Report::TF_Report(QWidget *parent)
    : LauncherFrame("F_Report1", &data::Session::ReportRights,
                    {
                        {"AdvShapeButton1", "会员消费统计", 1, true},
                        {"AdvShapeButton2", "会员交费", 2, true},
                        {"AdvShapeButton3", "会员消费分析", 3, true},
                        {"AdvShapeButton4", "员工提成统计", 4, true},
                        {"AdvShapeButton5", "历史交班记录", 5, true},
                        {"AdvShapeButton6", "综合统计", 6, true},
                    },
                    parent)
{
}

TF_Basic_Settings::TF_Basic_Settings(QWidget *parent)
    : LauncherFrame("F_Basic_Settings1", &data::Session::BasicRights,
                    {
                        {"AdvShapeButton1", "产品信息", 2, true},
                        {"AdvShapeButton2", "服务项目", 1, true},
                        {"AdvShapeButton3", "套餐信息", 3, true},
                        {"AdvShapeButton4", "会员卡类型", 4, true},
                        {"AdvShapeButton5", "员工信息", 7, true},
                        {"AdvShapeButton6", "操作员设置", 8, true},
                        {"AdvShapeButton7", "品牌车型", 9, true},
                        {"AdvShapeButton9", "提成方案", 5, true},
                        {"AdvShapeButton10", "促销方案", 6, true},
                    },
                    parent)
{
}

TF_System::TF_System(QWidget *parent)
    : LauncherFrame("F_System1", &data::Session::SystemRights,
                    {
                        {"AdvShapeButton1", "数据备份", 1},
                        {"AdvShapeButton2", "数据恢复", 2},
                        {"AdvShapeButton3", "修改密码", 0},
                        {"AdvShapeButton4", "积分设置", 3},
                        {"AdvShapeButton5", "系统参数", 4},
                        {"AdvShapeButton6", "打印设置", 5},
                        {"AdvShapeButton7", "查看日志", 6},
                        {"AdvShapeButton8", "系统初始化", 0, false, true},
                    },
                    parent)
{
}

} // namespace kv::app
