/*
 * Exercises the main window TForm1 and the process-level helpers around it: the brand file that
 * sets captions and hides vendor entries, the navigation buttons and their frames, the exit
 * confirmation, the helper program fed over standard input, the single-instance lock and the
 * folder it lives in, the skin stylesheet, the Home and F12 keys, and a walk through many screens
 * that must leave the window size alone. Dialogs go through ui::seam, which records each message
 * and modal window and hands back answers queued before the action, so no window ever waits for a
 * person.
 */
#include "util/Dialogs.h"
#include "app/FernhopLink.h"
#include "app/LauncherFrame.h"
#include "util/ReadOEM.h"
#include "util/Settings.h"
#include "app/SingleInstance.h"
#include "app/TForm1.h"
#include "EnvValue.h"
#include "Patience.h"
#include "TestDb.h"
#include "WindowTest.h"
#include "data/MemberCardReader.h"
#include "data/TDM.h"
#include "widgets/CategoryPanels.h"
#include <QDialog>
#include <QStatusBar>
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include "util/Application.h"
#include <QGuiApplication>
#include <QDate>
#include <QPushButton>
#include <QScreen>
#include <functional>
#include <optional>
#include <sys/stat.h>

using namespace kv;
using kv::app::TForm1;
using kv::test::EnvValue;

// Adds nothing to UiTest; the cases only share its setup.
class MainWindow : public test::UiTest {};

TEST_F(MainWindow, BrandDecidesCaptionAndVendorEntries)
{
    // An empty brand means no brand file at all, which must give the default bracket text and no
    // OEM mode.
    struct Case { QString brand; QString caption; bool oem; };
    const Case cases[] = {
        {"", QStringLiteral("[Ondrel]汽车美容管理系统v5.5"), false},
        {"ABC", QStringLiteral("[ABC]汽车美容管理系统v5.5"), true},
    };
    for (const Case &c : cases) {
        // Removed on every pass so the empty-brand case runs without a file left by an earlier
        // pass or run.
        QFile::remove(programDir() + "/API_USB.DLL");
        if (!c.brand.isEmpty()) {
            ASSERT_TRUE(WriteBrandFile(programDir() + "/API_USB.DLL", c.brand));
        }
        // A fresh window each pass, because the brand is read only when applyBrand runs.
        TForm1 w;
        w.applyBrand();
        EXPECT_EQ(w.windowTitle(), c.caption);
        // The application title carries the same bracketed brand as the caption, falling back to
        // the default name when no brand was written.
        EXPECT_EQ(applicationTitle(), u'[' + (c.brand.isEmpty() ? QStringLiteral("Ondrel") : c.brand) + u']'
                                          + QStringLiteral("汽车美容管理"));
        // The window systems append Qt's display name to every caption: it stays empty.
        EXPECT_TRUE(QGuiApplication::applicationDisplayName().isEmpty());
        // With a brand, the two vendor menu entries are hidden and AdvShapeButton3 is disabled;
        // without one, all three stay available.
        EXPECT_EQ(w.oemMode(), c.oem);
        EXPECT_EQ(w.menuAction(QStringLiteral("移动客户端上传"))->isVisible(), !c.oem);
        EXPECT_EQ(w.menuAction(QStringLiteral("软件帮助"))->isVisible(), !c.oem);
        EXPECT_EQ(w.findChild<QToolButton *>("AdvShapeButton3")->isEnabled(), !c.oem);
    }
}

TEST_F(MainWindow, NavigationBringsEachFrameForward)
{
    TForm1 w;
    // Straight after construction the consumption frame is the one in front.
    EXPECT_EQ(w.currentFrame()->objectName(), "F_Consumption1");
    // Each pair is a button's object name and the frame it must bring forward; Button3 is a second
    // way to the stock frame, and the last pair returns to the starting frame.
    const std::pair<const char *, const char *> nav[] = {
        {"AdvShapeButton5", "F_Member1"}, {"AdvShapeButton6", "F_Stock1"}, {"AdvShapeButton7", "F_Report1"},
        {"AdvShapeButton8", "F_Basic_Settings1"}, {"AdvShapeButton9", "F_System1"}, {"Button3", "F_Stock1"},
        {"AdvShapeButton4", "F_Consumption1"}};
    for (auto [button, frame] : nav) {
        w.findChild<QToolButton *>(button)->click();
        EXPECT_EQ(w.currentFrame()->objectName(), frame) << button;
    }
    // Entries are present and enabled exactly while their frame buttons are.
    auto *reports = qobject_cast<app::LauncherFrame *>(w.frame(TForm1::F_Report1));
    ASSERT_NE(reports, nullptr);
    // The two report entries must mirror the enabled state of their launcher buttons, whatever the
    // session's rights make of those.
    for (auto [entry, button] : {std::pair{"综合统计", "AdvShapeButton6"}, std::pair{"会员交费统计", "AdvShapeButton2"}}) {
        ASSERT_NE(w.menuAction(QString::fromUtf8(entry)), nullptr);
        EXPECT_EQ(w.menuAction(QString::fromUtf8(entry))->isEnabled(),
                  reports->button(QString::fromLatin1(button))->isEnabled()) << entry;
    }
    // The database connection entry does not depend on any frame and stays enabled.
    EXPECT_TRUE(w.menuAction(QStringLiteral("连接数据库"))->isEnabled());
}

TEST_F(MainWindow, ExitAsksAndNoKeepsTheWindowOpen)
{
    TForm1 w;
    int ended = -1;
    // Replaces the real process exit so the test survives; the code passed in is recorded, and -1
    // means exit was never asked for.
    w.exitProcess = [&](int code) { ended = code; };
    w.show();
    // The answer is queued before the key, so the confirmation reads it instead of blocking.
    ui::seam::answer(false);
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(ended, -1);
    // Escape must raise exactly one question, with the caption and text checked below.
    ASSERT_EQ(ui::seam::shown().size(), 1);
    EXPECT_EQ(ui::seam::shown()[0].text, QStringLiteral("是否要退出该系统?"));
    EXPECT_EQ(ui::seam::shown()[0].caption, QStringLiteral("系统提示"));

    // With a yes queued, the exit tool button ends the program with code 0.
    ui::seam::answer(true);
    w.findChild<QToolButton *>("AdvShapeButton16")->click();
    EXPECT_EQ(ended, 0);
}

TEST_F(MainWindow, FernhopGetsTheConnectionOnStdinAndNoArguments)
{
    QTemporaryDir dir;
    // The program named by KV_FERNHOP_STANDIN writes what it received to the path given in
    // STANDIN_OUT.
    const QString out = dir.filePath("standin.out");
    qputenv("STANDIN_OUT", QFile::encodeName(out));
    app::FernhopLink link;
    link.setProgram(KV_FERNHOP_STANDIN);
    // The connection text holds quotes, semicolons and a comma, so it must arrive byte for byte on
    // standard input and not be split into arguments.
    const QString conn = QStringLiteral("Provider=SQLOLEDB.1;Password=\"p;w\";Persist Security Info=True;User ID=sa;"
                                        "Initial Catalog=Drassel_Car_Beauty;Data Source=127.0.0.1,5433");
    ASSERT_TRUE(link.start(conn, true));
    // The output appears asynchronously, so the test polls for the file within the shared patience
    // limit.
    ASSERT_TRUE(test::waitUntilServing([&] { return QFile::exists(out); }));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The expected text is the argument count 0, the hidden flag 1 from the second argument to
    // start, then the connection text up to end of input.
    EXPECT_EQ(QString::fromUtf8(f.readAll()), "0\n1\n" + conn); // no arguments, hidden, then end of file

    app::FernhopLink missing;
    missing.setProgram(dir.filePath("no-such-program"));
    // A program path that does not exist makes start return false.
    EXPECT_FALSE(missing.start(conn, false));
}

TEST_F(MainWindow, SecondCopyIsRefusedAndTheFirstKeepsItsLock)
{
    QTemporaryDir runtime;
    // Pointing the runtime folder at a fresh temporary folder keeps this lock apart from any other
    // run.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    // The returned object holds the lock while it lives; resetting it releases the lock.
    auto first = app::acquireSingleInstance();
    ASSERT_TRUE(first);
    const QString log = runtime.filePath("ui.log");
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KV_UI_LOG", log);
    // The second copy runs as a real process, offscreen, and writes its messages to KV_UI_LOG as
    // caption, tab, text and newline, so the refusal can be read back.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    second.setProcessEnvironment(env);
    second.start(KV_KELVORIN_EXE, {});
    ASSERT_TRUE(second.waitForFinished(kv::test::PatienceMs));
    // Refusing to start is a normal exit, with code 0.
    EXPECT_EQ(second.exitCode(), 0);
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("提示信息\t程序已经运行！\n"));
    // The second copy's attempt must not have taken or broken the first lock.
    EXPECT_TRUE(first->isLocked());
    EXPECT_FALSE(app::acquireSingleInstance()); // still held by the first
    first.reset();
    EXPECT_TRUE(app::acquireSingleInstance()); // free once the first ends
}

namespace {
// Gives the permission bits of a path, or -1 when it does not exist; lstat looks at a link itself
// and not at what it points to.
int folderMode(const QString &path)
{
    struct stat st {};
    // Masking with 0777 drops the file-type bits and the setuid, setgid and sticky bits.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}
} // namespace

// Without a private runtime folder the lock lies in a folder of the user's own under the
// home folder, never in the shared temporary folder, where another account could take it
// first.
TEST_F(MainWindow, LockWithoutAPrivateRuntimeFolderStaysOutOfTheSharedTemporaryFolder)
{
    // One folder for the homes of the cases, one used as TMPDIR to prove nothing lands there, and
    // one holding the runtime folders under test.
    QTemporaryDir homes, shared, runtimes;
    const QString open = runtimes.filePath("open");
    QDir().mkpath(open);
    ::chmod(QFile::encodeName(open).constData(), 0755);
    const QString priv = runtimes.filePath("private");
    QDir().mkpath(priv);
    ::chmod(QFile::encodeName(priv).constData(), 0700);
    // The link points at a folder with mode 0700, so the case checks that a link is rejected even
    // when its target looks private.
    QFile::link(priv, runtimes.filePath("link"));
    // An empty runtime means the variable is unset; homeFolderMode -1 leaves the state folder to
    // be created by the lock, any other value creates it first with that mode.
    struct Case { const char *name; std::optional<QString> runtime; int homeFolderMode; };
    // The first four cases make the runtime folder unusable in different ways; the last leaves it
    // unset but has a state folder open to others already waiting, which the lock must narrow to
    // 0700.
    const Case cases[] = {
        {"unset", std::nullopt, -1},
        {"missing", runtimes.filePath("none"), -1},
        {"open to others", open, -1},
        {"a link", runtimes.filePath("link"), -1},
        {"home folder open to others", std::nullopt, 0755},
    };
    const QByteArray tmp = QFile::encodeName(shared.path());
    EnvValue tmpdir("TMPDIR", &tmp);
    for (const Case &c : cases) {
        // Each case gets its own home, its name with spaces turned to underscores.
        const QString home = homes.filePath(QString::fromLatin1(c.name).replace(' ', '_'));
        QDir().mkpath(home);
        const QString folder = home + "/.local/state/Kelvorin";
        if (c.homeFolderMode >= 0) {
            QDir().mkpath(folder);
            ::chmod(QFile::encodeName(folder).constData(), mode_t(c.homeFolderMode));
        }
        const QByteArray h = QFile::encodeName(home);
        const QByteArray r = c.runtime ? QFile::encodeName(*c.runtime) : QByteArray();
        EnvValue homeVar("HOME", &h);
        // A null value leaves the runtime variable unset for this case.
        EnvValue runtimeVar("XDG_RUNTIME_DIR", c.runtime ? &r : nullptr);
        auto lock = app::acquireSingleInstance();
        ASSERT_TRUE(lock) << c.name;
        EXPECT_TRUE(QFile::exists(folder + "/Kelvorin.lock")) << c.name;
        EXPECT_EQ(folderMode(folder), 0700) << c.name;
        // Hidden is included so that dot files left in the shared folder also fail the check.
        EXPECT_TRUE(QDir(shared.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
            << c.name << " " << QDir(shared.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ').toStdString();
        // While the lock of this pass lives a second attempt fails; the lock is released when it
        // goes out of scope at the end of the pass.
        EXPECT_FALSE(app::acquireSingleInstance()) << c.name; // it is held
    }
}

TEST_F(MainWindow, SkinPaintsTheTopBarNotOtherPanelsOfTheSameName)
{
    QFile skin(QStringLiteral(KV_STAGE_DIR "/Skins.skn"));
    ASSERT_TRUE(skin.open(QIODevice::ReadOnly));
    // The skin is applied to the whole application and cleared again at the end, so later tests
    // see no stylesheet.
    qApp->setStyleSheet(QString::fromUtf8(skin.readAll()));
    const QColor bar(0x2f, 0x5d, 0x8a);
    // ensurePolished makes the stylesheet take effect before the grab, and pixel (1,1) sits inside
    // the widget's background.
    const auto colour = [](QWidget *x) {
        x->ensurePolished();
        return x->grab().toImage().pixelColor(1, 1);
    };
    {
        // The window lives in its own block so it is gone before the stylesheet is cleared.
        TForm1 w;
        w.resize(900, 600);
        w.show();
        QDialog editor(&w); // an editor over the main window, with its category drop panel
        // The picker in the editor creates another frame named Panel1; the skin must colour only
        // the main window's own top bar.
        widgets::CategoryPicker picker(&editor);
        // Only a direct child of the central widget counts as the top bar, so the picker's frame
        // cannot be found here.
        auto *top = w.centralWidget()->findChild<QFrame *>("Panel1", Qt::FindDirectChildrenOnly);
        ASSERT_TRUE(top);
        auto *drop = editor.findChild<QFrame *>("Panel1");
        ASSERT_TRUE(drop);
        // The frames are given a size so that the grab has a pixel at (1,1).
        drop->resize(200, 100);
        QLabel *status = w.statusPanel(1);
        status->resize(180, 20);
        EXPECT_EQ(colour(top), bar);
        EXPECT_NE(colour(drop), bar);
        EXPECT_NE(colour(status), bar);
        // The third status panel must not take the navigation column's colour either.
        EXPECT_NE(colour(w.statusPanel(3)), QColor(0xe6, 0xed, 0xf5)); // nor the navigation column's
    }
    qApp->setStyleSheet(QString());
}

namespace {
// A reader that reads the card number it holds, once per read.
class OneCard : public data::MemberCardReader {
public:
    explicit OneCard(QString no) : m_no(std::move(no)) {}
    // The number is handed out even when empty; an empty number returns false, which callers treat
    // as no card read.
    bool Read4442Card(QWidget *, QString &cardNo) override
    {
        cardNo = m_no;
        return !m_no.isEmpty();
    }
    // A Mifare read behaves exactly like the 4442 read.
    bool ReadMifareCard(QWidget *w, QString &cardNo) override { return Read4442Card(w, cardNo); }

private:
    QString m_no;
};

class MainWindowKeys : public test::WindowTest {
protected:
    // The main window shown and active, as the operator sees it after the login.
    void showMain(TForm1 &w)
    {
        // A no-op exit, so that closing the window cannot end the test process.
        w.exitProcess = [](int) {};
        w.show();
        w.activateWindow();
        // Key events reach the window only once it is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    // The member search edit inside the consumption frame.
    static QLineEdit *search(TForm1 &w) { return child<QLineEdit>(w.frame(TForm1::F_Consumption1), "AdvEdit1"); }
};
} // namespace

// The main window previews Home: the drawer opens with the focus in the member search
// edit, which would take Home for its cursor, as from anywhere else in the window.
TEST_F(MainWindowKeys, HomeOpensTheDrawerWhereverTheFocusIs)
{
    const QString sink = programDir() + "/printer.out";
    // Printer output goes to a file, so each drawer pulse can be counted by reading it back.
    settings::write(settings::Print58_Printer, sink);
    // The length is given explicitly because the bytes include a zero, which would otherwise end
    // the literal early.
    const QByteArray pulse("\x1B\x70\x00\x3C\xFF", 5);
    TForm1 w;
    showMain(w);
    QLineEdit *edit = search(w);
    edit->setFocus();
    // Four characters leave the cursor at position 4, which the last check relies on.
    QTest::keyClicks(edit, "0001");
    int pulses = 0;
    // Home is pressed once with the focus in the edit and once on a tool button; both must open
    // the drawer.
    for (QWidget *focus : {static_cast<QWidget *>(edit), static_cast<QWidget *>(child<QToolButton>(&w, "AdvShapeButton5"))}) {
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Home);
        QFile f(sink);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << focus->objectName().toStdString();
        // The file grows by one pulse per press, so the second read expects two copies in a row.
        EXPECT_EQ(f.readAll(), pulse.repeated(++pulses)) << focus->objectName().toStdString();
    }
    EXPECT_EQ(edit->cursorPosition(), 4); // the edit never saw the key
}

// F12 puts the focus into the search edit whether or not a card was read; a read number
// is searched and stays selected.
TEST_F(MainWindowKeys, F12FocusesTheSearchEditAndSelectsAReadNumber)
{
    settings::write(settings::IC_ICzt, true);
    settings::write(settings::IC_IClx, 0);
    TForm1 w;
    showMain(w);
    // The first reader holds an empty number, so F12 reads no card.
    data::setCardReader(std::make_unique<OneCard>(QString()));
    QLineEdit *edit = search(w);
    edit->setText("12");
    // With the member frame in front, F12 must bring the consumption frame back.
    child<QToolButton>(&w, "AdvShapeButton5")->click(); // the member panel in front
    // Falls back to the window itself when nothing holds the focus.
    QWidget *elsewhere = QApplication::focusWidget() ? QApplication::focusWidget() : &w;
    QTest::keyClick(elsewhere, Qt::Key_F12);
    EXPECT_EQ(w.currentFrame()->objectName(), "F_Consumption1");
    EXPECT_EQ(QApplication::focusWidget(), edit);
    // No card leaves the typed text untouched and starts no search, so no message is shown.
    EXPECT_EQ(edit->text(), "12"); // no card: unchanged and not searched
    EXPECT_TRUE(ui::seam::shown().isEmpty());

    data::setCardReader(std::make_unique<OneCard>(QStringLiteral("88001")));
    // The read number is searched, and with no such member the not-found message is expected.
    ui::seam::expectMessage(QStringLiteral("没有查询到会员信息，请重新输入！"));
    QTest::keyClick(edit, Qt::Key_F12);
    EXPECT_EQ(QApplication::focusWidget(), edit);
    EXPECT_EQ(edit->text(), "88001");
    // The whole read number stays selected, so the next typing replaces it.
    EXPECT_EQ(edit->selectedText(), "88001");
}

namespace {
// The main window as the operator keeps it through a day: screens opened from its menu, its
// top bar and its panels, each shown, queried where it has a query, and closed again.
class MainWindowSize : public test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Every right, so each screen in the walk is enabled and opens without a notice.
        data::session() = test::sessionWithEveryRight();
        data::session().CurrentUser = "admin";
        data::session().LoginTime = QDate::currentDate().toString("yyyy-MM-dd") + " 08:00:00";
        const QString today = QDate::currentDate().toString("yyyy-MM-dd");
        // A member whose texts are long, with a debt, a car and a bill of the day.
        exec("insert into Member (Member_ID, Member_Name, Member_Card_Type, Member_Money, Member_Tel, Member_Add, "
             "Member_YS, Member_SS, Member_zt, Member_JoinDate, Member_bz) values ('0000001', '欧阳司马东方长名字', '金卡', "
             "12888, '13800000001', :v0, 500, 300, 0, :v1, :v2)",
             {QString("广东省广州市天河区天河北路一千二百三十四号汽车美容城东区三楼三百零一室"), today,
              QString("这位会员每次都要求洗车时用温水并且内饰要用专用清洁剂擦洗两遍再打蜡")});
        // The member's car and one bill dated today give the opened screens rows to show.
        exec("insert into M_CarBasic (M_ID, M_CarNO, CarType) values ('0000001', '粤A12345', '梅赛德斯奔驰S级长轴距版本')");
        exec("insert into Member_Account (Member_ID, Date_Time, DJ_ID, U_Name, YS, SS, YH, XJ, Consumption_ZT, NR) values "
             "('0000001', :v0, '20260101093000', 'admin', 500, 300, 0, 300, 2, '普洗')",
             {today + " 09:30:00"});
    }

    // Opens a screen; the seam shows it, presses its query when it has one, and closes it.
    void openAndClose(TForm1 &w, const QString &what, const std::function<void()> &open)
    {
        // The size before opening, compared once the screen has closed.
        const QSize before = w.size();
        int shown = 0;
        // The handler shows the dialog, clicks the first visible and enabled query button if there
        // is one, then hides it and answers Rejected.
        ui::seam::modal([&shown](QDialog *d) {
            ++shown;
            d->show();
            // Processing events lets the dialog build and lay out its buttons before they are
            // searched.
            QCoreApplication::processEvents();
            for (QPushButton *b : d->findChildren<QPushButton *>())
                if (b->text() == QStringLiteral("查询") && b->isVisible() && b->isEnabled()) {
                    b->click();
                    break;
                }
            QCoreApplication::processEvents();
            d->hide();
            return int(QDialog::Rejected);
        });
        open();
        QCoreApplication::processEvents();
        // No queued handler may be left unused, and exactly one modal window may have opened.
        EXPECT_EQ(ui::seam::pending(), 0) << what.toStdString();
        EXPECT_EQ(shown, 1) << what.toStdString();
        EXPECT_EQ(w.size(), before) << what.toStdString() << ": " << before.width() << "x" << before.height() << " became "
                                    << w.width() << "x" << w.height();
    }

    void walkTheDay(TForm1 &w)
    {
        // Every size check in the walk compares against the size the window had when the walk
        // began.
        const QSize start = w.size();
        // The member at the desk first: its figures fill the consumption panel.
        QWidget *panel = w.frame(TForm1::F_Consumption1);
        auto *search = child<QLineEdit>(panel, "AdvEdit1");
        search->setFocus();
        QTest::keyClicks(search, "0000001");
        // Return runs the search, which fills the panel with the member's figures.
        QTest::keyClick(search, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(w.size(), start) << "the member's figures: " << w.width() << "x" << w.height();
        openAndClose(w, "会员消费", [panel] { child<QPushButton>(panel, "Button1")->click(); });
        // Each of these menu entries must exist and be enabled under every right before it is
        // opened.
        for (const char *entry : {"会员信息", "会员交费", "会员消费统计", "员工提成统计", "历史交班查询", "综合统计", "产品信息",
                                  "服务项目", "库存查询", "打印设置", "参数设置", "会员来电记录"}) {
            QAction *a = w.menuAction(QString::fromUtf8(entry));
            ASSERT_TRUE(a && a->isEnabled()) << entry;
            openAndClose(w, QString::fromUtf8(entry), [a] { a->trigger(); });
        }
        // The shift handover opens from the top bar's AdvShapeButton2.
        openAndClose(w, "交班", [&w] { child<QToolButton>(&w, "AdvShapeButton2")->click(); });
        // Every panel brought forward in turn.
        for (const char *nav : {"AdvShapeButton5", "AdvShapeButton6", "AdvShapeButton7", "AdvShapeButton8", "AdvShapeButton9",
                                "AdvShapeButton4"}) {
            child<QToolButton>(&w, nav)->click();
            QCoreApplication::processEvents();
            EXPECT_EQ(w.size(), start) << nav << ": " << w.width() << "x" << w.height();
        }
    }
};
} // namespace

// Opening and closing screens leaves the main window at the size it has, at 1024x768 and
// maximized.
TEST_F(MainWindowSize, KeepsItsSizeWhileScreensOpenAndClose)
{
    {
        // The first pass uses a fixed 1024x768 window and checks it got that size before walking.
        TForm1 w;
        w.exitProcess = [](int) {};
        w.resize(1024, 768);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        QCoreApplication::processEvents();
        ASSERT_EQ(w.size(), QSize(1024, 768));
        walkTheDay(w);
    }
    {
        TForm1 w;
        w.exitProcess = [](int) {};
        // The second pass is maximized, so the walk compares against whatever size the screen
        // gives.
        w.showMaximized();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        QCoreApplication::processEvents();
        walkTheDay(w);
    }
}
