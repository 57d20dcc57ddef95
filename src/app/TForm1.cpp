/*
 * Builds the main window: a navigation column over a stacked widget of six frames, a menu whose
 * items start disabled until a module wires them, five status labels, and F12/Home keys forwarded
 * to hooks the modules fill. FormCreate runs the start-up in a fixed order: skin, brand, C locale,
 * data module, start-up probe, login, timers, shop settings, consumption panel and start-up
 * timers. A failing data module or shop-settings step calls exitProcess. showEvent runs FormShow
 * once. A confirmed close runs exitSequence (shift record, backup hook, closing the link) and then
 * exitProcess, which ends the process unless a test has replaced it.
 */
#include "app/TForm1.h"
#include "app/BuildVersion.h"
#include "app/PosLinks.h"
#include "app/SmsLinks.h"
#include "util/AppPaths.h"
#include "util/Application.h"
#include "util/DateFormats.h"
#include "util/Dialogs.h"
#include "app/FernhopLink.h"
#include "app/MainStartup.h"
#include "app/MainTimers.h"
#include "util/Process.h"
#include "util/ReadOEM.h"
#include "data/Session.h"
#include "util/Settings.h"
#include "app/StartupProbe.h"
#include "data/TDM.h"
#include "app/TF_LinkData.h"
#include "app/DatabaseStartup.h"
#include "widgets/KeyPreview.h"
#include "widgets/TF_SET_UpdateDB.h"
#include "ui_TForm1.h"
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace kv::app {

TForm1::TForm1(QWidget *parent) : QMainWindow(parent), ui(std::make_unique<Ui::TForm1>()), m_fernhop(new FernhopLink(this))
{
    // The default exit ends the process; being a public field, tests can swap it for a recorder.
    exitProcess = [](int code) { endProcess(code); };
    buildUi();
    buildMenu();
    InstallLauncherFrames(*this);
    WirePos(*this);
    WireSms(*this);
    m_timers = new MainTimers(this);
    // The window previews its keys: F12 and Home act wherever the focus is, also in the
    // member search edit, which would take Home for its cursor.
    auto *keys = new widgets::KeyPreview(this);
    // The hooks may be unset; the key then does nothing.
    keys->add(Qt::Key_F12, [this] {
        if (onReadCard)
            onReadCard();
    });
    keys->add(Qt::Key_Home, [this] {
        if (onOpenDrawer)
            onOpenDrawer();
    });
}

TForm1::~TForm1() = default;

void TForm1::buildUi()
{
    ui->setupUi(this);
    // The windows behind the reminder, handover and SMS buttons come with their modules.
    connect(ui->AdvShapeButton3, &QToolButton::clicked, this, &TForm1::OpenVendorPage);
    connect(ui->AdvShapeButton17, &QToolButton::clicked, this, &TForm1::OpenVendorPage);
    connect(ui->AdvShapeButton16, &QToolButton::clicked, this, &TForm1::AdvShapeButton16Click);

    // The order must match the Frame enum, since m_frames is indexed by it.
    QWidget *const pages[FrameCount] = {ui->F_Report1, ui->F_Basic_Settings1, ui->F_System1,
                                        ui->F_Stock1,  ui->F_Member1,         ui->F_Consumption1};
    std::copy(std::begin(pages), std::end(pages), m_frames);
    const std::pair<QToolButton *, Frame> nav[] = {
        {ui->AdvShapeButton4, F_Consumption1}, {ui->AdvShapeButton5, F_Member1},
        {ui->AdvShapeButton6, F_Stock1},       {ui->AdvShapeButton7, F_Report1},
        {ui->AdvShapeButton8, F_Basic_Settings1}, {ui->AdvShapeButton9, F_System1},
        // Hidden twins of the column buttons.
        {ui->Button1, F_Basic_Settings1}, {ui->Button2, F_System1}, {ui->Button3, F_Stock1},
        {ui->Button4, F_Member1},         {ui->Button6, F_Report1}};
    m_nav = new QButtonGroup(this);
    m_nav->setExclusive(true);
    // Buttons that are not checkable stay out of the exclusive group but still switch the page.
    for (auto [b, f] : nav) {
        if (b->isCheckable())
            m_nav->addButton(b);
        // f is recaptured because C++17 lambdas cannot capture a structured binding. m_frames[f]
        // is read at click time, so a frame swapped in by setFrame is reached.
        connect(b, &QToolButton::clicked, this, [this, f = f] { ui->Panel2->setCurrentWidget(m_frames[f]); });
    }
    ui->Panel2->setCurrentWidget(m_frames[F_Consumption1]);
    ui->AdvShapeButton4->setChecked(true);

    // The last panel gets stretch 1 and takes the rest of the bar's width.
    const int widths[5] = {150, 180, 130, 130, 50};
    for (int i = 0; i < 5; ++i) {
        m_panels[i] = new QLabel(ui->StatusBar1);
        m_panels[i]->setObjectName(QStringLiteral("Panel%1").arg(i));
        m_panels[i]->setMinimumWidth(widths[i]);
        ui->StatusBar1->addWidget(m_panels[i], i == 4 ? 1 : 0);
    }
}

void TForm1::buildMenu()
{
    struct Entry { const char *menu; QStringList items; };
    const Entry entries[] = {
        {"会员管理", {"会员信息", "会员交费", "事件提醒", "意向会员", "会员来电记录"}},
        {"库存管理", {"供货商设置", "期初建账", "产品进货", "产品退货", "采购进货统计", "库存查询", "库存变动查询"}},
        {"统计报表", {"会员消费统计", "会员交费统计", "会员消费分析", "员工提成统计", "历史交班查询", "综合统计"}},
        {"基本信息", {"产品信息", "服务项目", "套餐信息", "会员卡类型", "操作员设置", "员工信息", "品牌车型", "促销方案", "提成方案"}},
        {"系统设置", {"备份数据库", "恢复数据库", "修改密码", "积分设置", "参数设置", "打印设置", "查看日志", "系统初始化",
                      "升级数据库", "连接数据库", "会员IC卡设置", "移动客户端上传", "软件帮助"}},
    };
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    for (const Entry &e : entries) {
        // Menu titles are raw UTF-8 literals in the table; the items become QStrings through
        // QStringList.
        QMenu *m = bar->addMenu(QString::fromUtf8(e.menu));
        for (const QString &item : e.items) {
            QAction *a = m->addAction(item);
            // Items are keyed by their text, both as object name and in m_actions, which
            // menuAction and wire look up.
            a->setObjectName(item);
            a->setEnabled(false); // wired by the module that owns the window
            m_actions.insert(item, a);
        }
    }
    // Enables the entry named by text and connects it to slot, which may be a lambda or a member
    // function.
    auto wire = [this](const QString &text, auto slot) {
        QAction *a = m_actions.value(text);
        a->setEnabled(true);
        connect(a, &QAction::triggered, this, slot);
    };
    wire(QStringLiteral("连接数据库"), [this] {
        // The data module only exists once FormCreate has made it.
        if (!m_dm)
            return;
        TF_LinkData dlg(m_dm, this);
        ui::execModal(&dlg);
    });
    wire(QStringLiteral("升级数据库"), [this] { widgets::openUpdateDb(this); });
    wire(QStringLiteral("移动客户端上传"), &TForm1::ShowFernhop);
    wire(QStringLiteral("软件帮助"), &TForm1::OpenHelp);
}

// Text not in the menu table gives nullptr.
QAction *TForm1::menuAction(const QString &text) const { return m_actions.value(text); }
QLabel *TForm1::statusPanel(int i) const { return m_panels[i]; }
QWidget *TForm1::frame(Frame f) const { return m_frames[f]; }
QWidget *TForm1::currentFrame() const { return ui->Panel2->currentWidget(); }

// The new widget takes the old one's object name and index, the old one is removed and deleted,
// and the page stays current if it was.
void TForm1::setFrame(Frame f, QWidget *w)
{
    QStackedWidget *stack = ui->Panel2;
    const bool current = stack->currentWidget() == m_frames[f];
    w->setObjectName(m_frames[f]->objectName());
    stack->insertWidget(stack->indexOf(m_frames[f]), w);
    stack->removeWidget(m_frames[f]);
    delete m_frames[f];
    m_frames[f] = w;
    if (current)
        stack->setCurrentWidget(w);
}

// An empty brand text means standard mode with the built-in prefix. A brand "X" gives the prefix
// "[X]" and OEM mode, which hides the vendor buttons, the upload and help entries, and Image4. The
// menu lookups rely on buildMenu having run in the constructor.
void TForm1::applyBrand()
{
    const QString brand = ReadBrandText();
    m_oemMode = !brand.isEmpty();
    m_brandPrefix = u'[' + (brand.isEmpty() ? QStringLiteral("Ondrel") : brand) + u']';
    ui->AdvShapeButton3->setEnabled(!m_oemMode);
    ui->AdvShapeButton17->setEnabled(!m_oemMode);
    m_actions.value(QStringLiteral("移动客户端上传"))->setVisible(!m_oemMode);
    m_actions.value(QStringLiteral("软件帮助"))->setVisible(!m_oemMode);
    ui->Image4->setVisible(!m_oemMode);
    setWindowTitle(m_brandPrefix + QStringLiteral("汽车美容管理系统") + u'v' + QLatin1String(BuildVersion));
    setApplicationTitle(m_brandPrefix + QStringLiteral("汽车美容管理"));
}

void TForm1::FormCreate()
{
    // The skin: a style sheet in Skins.skn.
    QFile skin(paths::programFile(QStringLiteral("Skins.skn")));
    // A missing skin file leaves the default style.
    if (skin.open(QIODevice::ReadOnly))
        qApp->setStyleSheet(QString::fromUtf8(skin.readAll()));
    // The brand and the caption.
    applyBrand();
    // Dates are composed with the process's own formats (DateFormats.h); numbers use
    // the C locale so decimal points never depend on the machine.
    QLocale::setDefault(QLocale::c());
    // The data module: connection, private server, database.
    m_dm = new data::TDM(this);
    if (!DataModuleCreate(*m_dm, this)) {
        // The return is needed because a replaced exitProcess may come back.
        exitProcess(0);
        return;
    }
    // Start-up probe is armed only once the data module is up, before the login.
    armStartupProbe();
    // The login; anything but a login ends the process.
    m_dm->OemMode = m_oemMode;
    if (!RunLogin(*this, false))
        return;
    // Timers start their start-up stage only after a successful login.
    m_timers->beginStartup();
    // The shop's settings: member states, shop parameters, card-reader mirror, hints,
    // points rules, and the consumption panel's start state.
    if (!LoadShopSettings(*this)) {
        exitProcess(0);
        return;
    }
    // The consumption panel in front.
    ui->AdvShapeButton4->click();
    // The birthday greetings, the automatic backup and the caller ID.
    m_timers->armAtStartup();
}

void TForm1::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    // Show events repeat, for example after minimising; FormShow must run only on the first.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TForm1::FormShow()
{
    m_timers->armAtShow();
    // The link is started with the database's connection string only outside OEM mode and when the
    // Android_Run setting is on.
    if (!m_oemMode && m_dm && settings::read(settings::Android_Run))
        m_fernhop->start(m_dm->ConnectionString(), true);
}

void TForm1::ShowFernhop()
{
    // Without a data module an empty connection string is passed.
    m_fernhop->showOrStart(m_dm ? m_dm->ConnectionString() : QString());
}

void TForm1::OpenHelp()
{
    const QString doc = paths::programFile(QStringLiteral("Ondrel汽车美容管理系统操作说明.doc"));
    // A missing help file does nothing.
    if (QFile::exists(doc))
        QDesktopServices::openUrl(QUrl::fromLocalFile(doc));
}

void TForm1::OpenVendorPage()
{
    // A blank or whitespace-only setting opens nothing.
    const QString url = settings::read(settings::Vendor_Url).trimmed();
    if (!url.isEmpty())
        QDesktopServices::openUrl(QUrl(url));
}

void TForm1::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Escape:
        // Escape goes through closeEvent, so the exit question is still asked.
        close();
        return;
    default:
        QMainWindow::keyPressEvent(e);
    }
}

void TForm1::AdvShapeButton16Click()
{
    close();
}

void TForm1::closeEvent(QCloseEvent *e)
{
    // Once the exit has begun, further closes are accepted without asking again.
    if (m_exiting) {
        e->accept();
        return;
    }
    if (!ui::ask(QStringLiteral("是否要退出该系统?"), ui::HintCaption, false, this)) {
        e->ignore();
        return;
    }
    // Set before exitSequence so a close triggered during it does not ask a second time.
    m_exiting = true;
    exitSequence();
    e->accept();
    // The process ends only after the exit sequence has run and the event was accepted.
    exitProcess(0);
}

void TForm1::exitSequence()
{
    // The shift record; a failure must not stop the exit.
    if (m_dm && m_dm->ADOConnection1().isOpen()) {
        try {
            const data::Session &s = data::session();
            data::TMyADOQuery q(m_dm->ADOConnection1());
            // p_Insert_JB records the shift: the user, the first 16 characters of the login time,
            // now in the bill date-time format, and the branch.
            q.setSql(QStringLiteral("select * from p_Insert_JB(:u_name, :rq_begin, :rq_end, :Chain_ID)"));
            q.setParam(QStringLiteral("u_name"), s.CurrentUser);
            q.setParam(QStringLiteral("rq_begin"), s.LoginTime.left(16));
            q.setParam(QStringLiteral("rq_end"), QDateTime::currentDateTime().toString(QString::fromLatin1(fmt::BillDateTime)));
            q.setParam(QStringLiteral("Chain_ID"), s.CurrentChainID);
            q.Open();
        } catch (const std::exception &) {
        }
    }
    // The backup hook is optional.
    if (onExitBackup)
        onExitBackup();
    m_fernhop->closeRunning();
}

} // namespace kv::app
