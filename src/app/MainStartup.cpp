/*
 * Runs the start-up steps once the data module is open. RunLogin shows the login dialog and ends
 * the process when it fails or is refused. LoadShopSettings reads the shop parameters, keeps this
 * desk's card-reader settings in step with them, fills status hints and installs handlers for
 * reconnection, change of operator, payment and the SMS centre. InstallLauncherFrames builds the
 * launcher panels, has the Wire functions attach their windows, hands the panels to TForm1, and
 * ties menu entries to panel buttons through EnabledMirror, so a menu entry and its button share
 * one enabled state and one right test.
 */
#include "app/MainStartup.h"
#include "admin/PrintSettings.h"
#include "app/AdminLinks.h"
#include "app/CatalogueLinks.h"
#include "app/MemberMoneyLinks.h"
#include "app/StockLinks.h"
#include "data/DbError.h"
#include "util/Dialogs.h"
#include "app/LauncherFrame.h"
#include "app/LoginService.h"
#include "app/MemberLinks.h"
#include "app/ReportLinks.h"
#include "util/SettingsWrite.h"
#include "data/Session.h"
#include "data/Settlement.h"
#include "pos/PaymentWindows.h"
#include "pos/TF_Consumption.h"
#include "util/Settings.h"
#include "data/TDM.h"
#include <memory>
#include <utility>
#include "devices/MyThread.h"
#include "members/TF_Member_Temp.h"
#include "sms/SmsLinks.h"
#include "app/TF_Login.h"
#include "app/TForm1.h"
#include "widgets/ErrorBox.h"
#include "widgets/Openers.h"
#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QToolButton>

namespace kv::app {

namespace {
using widgets::showError;

// Keeps a menu entry enabled exactly while the button it clicks is.
class EnabledMirror : public QObject {
public:
    // Parented to the action, so it is deleted with the action. It filters the button's events
    // without consuming them.
    EnabledMirror(QAbstractButton *button, QAction *action) : QObject(action), m_button(button), m_action(action)
    {
        button->installEventFilter(this);
        // EnabledChange arrives only on later changes, so the current state is copied once here.
        action->setEnabled(button->isEnabled());
        // The menu clicks the button rather than opening the window itself, so the right and admin
        // tests in LauncherFrame::click apply to the menu too.
        QObject::connect(action, &QAction::triggered, button, [button] { button->click(); });
    }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == m_button && e->type() == QEvent::EnabledChange)
            m_action->setEnabled(m_button->isEnabled());
        // Returning false lets the button handle every event as usual.
        return false;
    }

private:
    QAbstractButton *m_button;
    QAction *m_action;
};

template <typename Key, typename Value>
void mirror(const Key &key, const Value &value)
{
    // The existence check matters: with the key absent, read may return a default equal to the new
    // value, and without this test the first start would never store it. A present key equal to
    // the value causes no write.
    if (!settings::open(key.ini).valueExists(QString::fromLatin1(key.section), QString::fromLatin1(key.key))
        || settings::read(key) != value)
        settings::write(key, value);
}

// Ties a main-menu entry's text to a panel and a button objectName on it.
struct MenuLink {
    const char *entry;
    TForm1::Frame frame;
    const char *button;
};
const MenuLink MenuLinks[] = {
    {"会员消费统计", TForm1::F_Report1, "AdvShapeButton1"}, {"会员交费统计", TForm1::F_Report1, "AdvShapeButton2"},
    {"会员消费分析", TForm1::F_Report1, "AdvShapeButton3"}, {"员工提成统计", TForm1::F_Report1, "AdvShapeButton4"},
    {"历史交班查询", TForm1::F_Report1, "AdvShapeButton5"}, {"综合统计", TForm1::F_Report1, "AdvShapeButton6"},
    {"产品信息", TForm1::F_Basic_Settings1, "AdvShapeButton1"}, {"服务项目", TForm1::F_Basic_Settings1, "AdvShapeButton2"},
    {"套餐信息", TForm1::F_Basic_Settings1, "AdvShapeButton3"}, {"会员卡类型", TForm1::F_Basic_Settings1, "AdvShapeButton4"},
    {"操作员设置", TForm1::F_Basic_Settings1, "AdvShapeButton6"}, {"员工信息", TForm1::F_Basic_Settings1, "AdvShapeButton5"},
    {"品牌车型", TForm1::F_Basic_Settings1, "AdvShapeButton7"}, {"促销方案", TForm1::F_Basic_Settings1, "AdvShapeButton10"},
    {"提成方案", TForm1::F_Basic_Settings1, "AdvShapeButton9"},
    {"供货商设置", TForm1::F_Stock1, "AdvShapeButton1"}, {"期初建账", TForm1::F_Stock1, "AdvShapeButton2"},
    {"产品进货", TForm1::F_Stock1, "AdvShapeButton3"}, {"产品退货", TForm1::F_Stock1, "AdvShapeButton4"},
    {"库存变动查询", TForm1::F_Stock1, "AdvShapeButton5"}, {"库存查询", TForm1::F_Stock1, "AdvShapeButton6"},
    {"采购进货统计", TForm1::F_Stock1, "AdvShapeButton9"},
    {"备份数据库", TForm1::F_System1, "AdvShapeButton1"}, {"恢复数据库", TForm1::F_System1, "AdvShapeButton2"},
    {"修改密码", TForm1::F_System1, "AdvShapeButton3"}, {"积分设置", TForm1::F_System1, "AdvShapeButton4"},
    {"参数设置", TForm1::F_System1, "AdvShapeButton5"}, {"打印设置", TForm1::F_System1, "AdvShapeButton6"},
    {"查看日志", TForm1::F_System1, "AdvShapeButton7"}, {"系统初始化", TForm1::F_System1, "AdvShapeButton8"},
    {"会员信息", TForm1::F_Member1, "AdvShapeButton1"}, {"会员交费", TForm1::F_Member1, "AdvShapeButton2"},
    {"事件提醒", TForm1::F_Member1, "AdvShapeButton3"}, {"意向会员", TForm1::F_Member1, "AdvShapeButton4"},
};
} // namespace

bool RunLogin(TForm1 &w, bool changeOfOperator, const std::function<void()> &beforeEnd)
{
    data::TDM *dm = w.dataModule();
    if (!dm)
        return false;
    // Without a login the process ends; what must happen before runs once, whichever
    // of the window and this function gets there first.
    auto pending = std::make_shared<std::function<void()>>(beforeEnd);
    // The shared slot is copied into both this lambda and login->exitProcess; std::exchange
    // empties it at the first call, so a second call runs only exitProcess.
    auto end = [&w, pending](int code) {
        if (const std::function<void()> f = std::exchange(*pending, {}))
            f();
        w.exitProcess(code);
    };
    std::unique_ptr<TF_Login> login;
    // When building the dialog fails under guarded, the process ends before anything is shown.
    const bool ok = widgets::guarded<std::exception>(&w, [&] {
        login = std::make_unique<TF_Login>(dm, changeOfOperator, w.oemMode(), &w);
    });
    if (!ok) {
        end(0);
        return false;
    }
    // The dialog can end the process on its own through the same end, with the same once-only
    // beforeEnd.
    login->exitProcess = end;
    if (ui::execModal(login.get()) != QDialog::Accepted) {
        end(0);
        return false;
    }
    w.statusPanel(0)->setText(QStringLiteral("当前操作员：") + data::session().CurrentUser);
    // The SMS sign-in result is ignored; a login stands even if the sign-in does not start.
    StartSmsSignIn(w);
    return true;
}

bool StartSmsSignIn(TForm1 &w)
{
    // The status comes back queued; the thread never touches the panel itself.
    QPointer<QLabel> panel = w.statusPanel(4);
    // The QPointer turns a queued status that arrives after the label is destroyed into a no-op.
    return devices::startLoginSignIn(&w, [panel](const QString &text) {
        if (panel)
            panel->setText(text);
    });
}

bool LoadShopSettings(TForm1 &w)
{
    data::TDM *dm = w.dataModule();
    // Member states from their end dates.
    widgets::guarded<std::exception>(&w, [&] { dm->RefreshMemberStates(); });
    // The shop parameters; without them the program cannot run.
    data::CardReaderParameters ic;
    // Only the shop parameters are required: this failure is the one that makes the function
    // return false, while member states and points rules are guarded and skipped on error.
    try {
        ic = dm->LoadSysParameter();
    } catch (const std::exception &) {
        ui::message(QStringLiteral("程序在运行中出现异常，将退出系统！"), ui::InfoCaption, ui::Icon::Critical, &w);
        return false;
    }
    // This desk's copy of the card-reader settings, written where it differs: each write
    // saves and syncs the whole file, and the copy changes only with the shop's settings.
    settings::writeOrWarn(&w, [&ic] {
        mirror(settings::IC_ICzt, ic.IC);
        mirror(settings::IC_IClx, ic.IC_LX);
        mirror(settings::IC_ICdk, ic.IC_DK);
        mirror(settings::IC_ICPWD, ic.IC_MM);
    });
    // Status hints.
    if (admin::cashDrawerKey(admin::readPrintChoices()))
        w.statusPanel(3)->setText(QStringLiteral("按Home键打开钱箱"));
    if (ic.IC)
        w.statusPanel(2)->setText(QStringLiteral("按F12读会员卡"));
    // Points rules and today's double points.
    widgets::guarded<std::exception>(&w, [&] { dm->LoadPointsRules(); });
    // The session lock lapses with a connection; claim it again on the new one.
    QObject::connect(dm, &data::TDM::reconnected, &w, [&w, dm] {
        // A service is made per reconnection; reclaimLock is false when the current name's lock
        // cannot be taken again, for example because another desk holds it.
        LoginService service(*dm);
        widgets::guarded<std::exception>(&w, [&] {
            if (!service.reclaimLock())
                ui::message(QStringLiteral("请选择其它用户，该用户已经登录！"), ui::InfoCaption,
                            ui::Icon::Information, &w);
        });
    });
    // Change of operator reuses RunLogin with changeOfOperator set, so a refused change ends the
    // process through the same path as the first login.
    widgets::setChangeOperator(
        [&w](QWidget *, const std::function<void()> &beforeEnd) { return RunLogin(w, true, beforeEnd); });
    data::setPaymentOpener(pos::OpenPayment);
    // The consumption panel as the shift starts (TForm1 brings it to the front).
    if (auto *panel = qobject_cast<pos::TF_Consumption *>(w.frame(TForm1::F_Consumption1)))
        panel->showStartState();
    members::setSmsCentreOpener([](QWidget *parent, const QStringList &numbers) { sms::OpenSmsCentre(parent, numbers); });
    return true;
}

void InstallLauncherFrames(TForm1 &w)
{
    // Each panel is wired before setFrame, so its buttons are already enabled or disabled when the
    // menu links below read them.
    auto *report = new TF_Report;
    WireMemberMoney(*report);
    WireReports(*report, w);
    w.setFrame(TForm1::F_Report1, report);
    auto *basic = new TF_Basic_Settings;
    WireCatalogue(*basic);
    WireOperators(*basic);
    w.setFrame(TForm1::F_Basic_Settings1, basic);
    auto *stock = new TF_Stock;
    WireStock(*stock);
    w.setFrame(TForm1::F_Stock1, stock);
    auto *system = new TF_System;
    WireAdmin(*system, w);
    w.setFrame(TForm1::F_System1, system);
    auto *member = new TF_Member;
    WireMembers(*member, w);
    // WireMemberMoney is applied to both the report panel and the member panel.
    WireMemberMoney(*member);
    w.setFrame(TForm1::F_Member1, member);
    WireDevices(w);
    // Menu entries missing from the menu, frames that are not LauncherFrames and unknown button
    // names are skipped silently at the test below.
    for (const MenuLink &l : MenuLinks) {
        QAction *a = w.menuAction(QString::fromUtf8(l.entry));
        auto *f = qobject_cast<LauncherFrame *>(w.frame(l.frame));
        QAbstractButton *b = f ? f->button(QString::fromLatin1(l.button)) : nullptr;
        if (a && b)
            new EnabledMirror(b, a);
    }
    // The drawer key does nothing while no data module exists.
    w.onOpenDrawer = [] {
        if (data::TDM *dm = data::dm())
            dm->OpenQX();
    };
}

} // namespace kv::app
