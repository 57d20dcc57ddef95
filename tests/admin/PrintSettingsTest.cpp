#include "admin/TF_Print_Set.h"
#include "admin/TF_S_Print.h"
#include "devices/PoleDisplay.h"
#include "devices/Receipt58.h"
#include "members/MemberReceipts.h"
#include "ReceiptSupport.h"
#include "TestDb.h"
#include "util/Dialogs.h"
#include "util/Gbk.h"
#include "util/Settings.h"
#include "widgets/Report.h"
#include "widgets/TF_ReportDesign.h"
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

using namespace kv;
using namespace kv::admin;

namespace {

class PrintSettingsTest : public test::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
    }
    void TearDown() override
    {
        devices::PoleDisplayClose();
        UiTest::TearDown();
    }
    // Records a non-fatal failure naming the missing child and returns whatever findChild gave.
    template <class T> static T *child(QWidget &w, const char *name)
    {
        T *c = w.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Clears and then sends key clicks, so validators filter the text as they would a user's
    // typing; setText would bypass them.
    static void type(QWidget &w, const char *name, const QString &text)
    {
        auto *e = child<QLineEdit>(w, name);
        e->clear();
        QTest::keyClicks(e, text);
    }
    static void click(QWidget &w, const char *name) { child<QPushButton>(w, name)->click(); }
    static void tick(QWidget &w, const char *name, bool on) { child<QCheckBox>(w, name)->setChecked(on); }
    QString file(const QString &name) const { return programDir() + u'/' + name; }
    static QString ini(const char *section, const char *key)
    {
        return settings::open(settings::Ini::Sys_Setup).readString(QString::fromLatin1(section), QString::fromLatin1(key),
                                                                  QStringLiteral("<none>"));
    }
};

} // namespace

TEST_F(PrintSettingsTest, ReceiptLayoutSavesAsEntered)
{
    // A null refusal means the save must succeed and the saved fields are compared; otherwise
    // refusal and caption name the expected message box.
    struct Case {
        const char *what;
        QString printer, copies, feed;
        bool logo, qr;
        QString logoFile, qrFile;
        bool phone;
        const char *refusal; // nullptr: saved
        const char *caption;
        // expected when saved
        const char *savedPrinter = nullptr, *savedCopies = nullptr, *savedFeed = nullptr, *savedLogo = nullptr,
                   *savedQr = nullptr, *savedPhone = nullptr;
    };
    const QString dev = QStringLiteral("/dev/usb/lp0");
    // From these rows, copies of 0 or empty save as 1 and a feed of 0 or empty as 10. Picture
    // paths save empty while their boxes are off. The printer entry 票据机 on 收银台 saves as 收银台.
    const Case cases[] = {
        {"no printer", "", "1", "10", false, false, "", "", false, "请选择打印机！", "系统提示"},
        {"logo without file", dev, "1", "10", true, false, "", "", false, "请选择要打印的图片！", "系统信息"},
        {"qr without file", dev, "1", "10", false, true, "", "", false, "请选择要打印的二维码图片！", "系统信息"},
        {"zeros", dev, "0", "0", false, false, "", "", false, nullptr, nullptr, "/dev/usb/lp0", "1", "10", "", "", "0"},
        {"empty counts", dev, "", "", false, false, "", "", true, nullptr, nullptr, "/dev/usb/lp0", "1", "10", "", "", "1"},
        {"pictures off", dev, "2", "3", false, false, "/a.bmp", "/b.jpg", false, nullptr, nullptr, "/dev/usb/lp0", "2", "3", "", "", "0"},
        {"pictures on", "票据机 on 收银台", "2", "3", true, true, "/a.bmp", "/b.jpg", true, nullptr, nullptr, "收银台", "2", "3",
         "/a.bmp", "/b.jpg", "1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(settings::fileName(settings::Ini::Sys_Setup));
        ui::seam::clear();
        // Layout 4 writes its fields under section Print58_4, while the printer goes to the shared
        // Print58 section.
        TF_Print_Set w(4);
        w.show();
        auto *printer = child<QComboBox>(w, "AdvComboBox1");
        printer->setEditText(c.printer);
        type(w, "AdvEdit5", c.copies);
        type(w, "AdvEdit6", c.feed);
        tick(w, "CheckBox2", c.logo);
        tick(w, "CheckBox3", c.qr);
        // The logo path is typed only when its box is on and set directly otherwise, since its
        // field is enabled only with the box on.
        if (c.logo)
            type(w, "AdvEdit11", c.logoFile);
        else
            child<QLineEdit>(w, "AdvEdit11")->setText(c.logoFile);
        child<QLineEdit>(w, "AdvEdit12")->setText(c.qrFile);
        tick(w, "CheckBox4", c.phone);
        // Queued before the click so ui::seam has the refusal ready when the dialog shows it.
        if (c.refusal)
            ui::seam::expectMessage(QString::fromUtf8(c.refusal));
        click(w, "Button1");
        if (c.refusal) {
            ASSERT_EQ(ui::seam::messages(), QStringList{QString::fromUtf8(c.refusal)});
            EXPECT_EQ(ui::seam::shown()[0].caption, QString::fromUtf8(c.caption));
            // A refused save leaves the dialog open and unaccepted, and the printer key stays
            // absent.
            EXPECT_EQ(w.result(), QDialog::Rejected);
            EXPECT_EQ(ini("Print58", "AdvComboBox1"), QStringLiteral("<none>"));
            continue;
        }
        EXPECT_TRUE(ui::seam::messages().isEmpty());
        EXPECT_EQ(w.result(), QDialog::Accepted);
        EXPECT_EQ(ini("Print58", "AdvComboBox1"), QString::fromUtf8(c.savedPrinter));
        EXPECT_EQ(ini("Print58_4", "AdvEdit5"), QString::fromUtf8(c.savedCopies));
        EXPECT_EQ(ini("Print58_4", "AdvEdit6"), QString::fromUtf8(c.savedFeed));
        EXPECT_EQ(ini("Print58_4", "AdvEdit11"), QString::fromUtf8(c.savedLogo));
        EXPECT_EQ(ini("Print58_4", "AdvEdit12"), QString::fromUtf8(c.savedQr));
        EXPECT_EQ(ini("Print58_4", "CheckBox4"), QString::fromUtf8(c.savedPhone));
    }
}

TEST_F(PrintSettingsTest, ReceiptLayoutLoadsWhatWasSaved)
{
    // Saves layout 2 through the typed settings so loading can be checked field by field.
    settings::write(settings::Print58_Printer, QStringLiteral("/tmp/receipt.out"));
    settings::Receipt58 r;
    r.title1 = QStringLiteral("标题");
    r.copies = 3;
    r.logo = true;
    r.logoFile = QStringLiteral("/logo.bmp");
    r.phone = true;
    settings::writeReceipt58(2, r);
    TF_Print_Set w(2);
    EXPECT_EQ(w.tag(), 2);
    EXPECT_EQ(child<QComboBox>(w, "AdvComboBox1")->currentText(), QStringLiteral("/tmp/receipt.out"));
    EXPECT_EQ(child<QLineEdit>(w, "AdvEdit1")->text(), QStringLiteral("标题"));
    EXPECT_EQ(child<QLineEdit>(w, "AdvEdit5")->text(), QStringLiteral("3"));
    // The feed was never set and loads as its default of 10.
    EXPECT_EQ(child<QLineEdit>(w, "AdvEdit6")->text(), QStringLiteral("10"));
    EXPECT_TRUE(child<QCheckBox>(w, "CheckBox4")->isChecked());
    // Logo on enables its file field; QR off disables both its field and Button4.
    EXPECT_TRUE(child<QLineEdit>(w, "AdvEdit11")->isEnabled());
    EXPECT_FALSE(child<QLineEdit>(w, "AdvEdit12")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(w, "Button4")->isEnabled());
    // Number fields take digits only.
    type(w, "AdvEdit5", QStringLiteral("a2b"));
    EXPECT_EQ(child<QLineEdit>(w, "AdvEdit5")->text(), QStringLiteral("2"));
    // A printer that is not installed is not selected.
    settings::write(settings::Print58_Printer, QStringLiteral("没有这台打印机"));
    TF_Print_Set other(2);
    EXPECT_EQ(child<QComboBox>(other, "AdvComboBox1")->currentText(), QString());
}

TEST_F(PrintSettingsTest, SwitchesLayoutsAndPortSave)
{
    // Kind 3 is stored with print-after on and layout 2 so the dialog can be seen to load them.
    settings::write(settings::printAfter(3), true);
    settings::write(settings::printLayout(3), 2);
    TF_S_Print w;
    w.show();
    EXPECT_TRUE(child<QCheckBox>(w, "CheckBox3")->isChecked());
    EXPECT_EQ(child<QComboBox>(w, "AdvComboBox3")->currentIndex(), 2);
    EXPECT_EQ(child<QComboBox>(w, "AdvComboBox3")->currentText(), QStringLiteral("A4 票据"));
    EXPECT_EQ(child<QComboBox>(w, "AdvComboBox7")->currentText(), QStringLiteral("不使用客显"));
    // Counts cashDrawerKeyOn; the save below must emit it once.
    QSignalSpy hint(&w, &TF_S_Print::cashDrawerKeyOn);

    // Kind 6 is turned on with layout 3 and kind 3 turned off. Kind 3 keeps layout 2 after saving,
    // so unticking a kind does not reset its layout.
    tick(w, "CheckBox6", true);
    child<QComboBox>(w, "AdvComboBox6")->setCurrentIndex(3);
    tick(w, "CheckBox3", false);
    ui::seam::expectMessage("保存成功！");
    click(w, "Button1");
    EXPECT_EQ(ui::seam::messages(), QStringList{"保存成功！"});
    EXPECT_EQ(ui::seam::shown()[0].caption, QStringLiteral("系统信息"));
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(hint.count(), 1);
    EXPECT_TRUE(settings::read(settings::printAfter(6)));
    EXPECT_EQ(settings::read(settings::printLayout(6)), 3);
    EXPECT_FALSE(settings::read(settings::printAfter(3)));
    EXPECT_EQ(settings::read(settings::printLayout(3)), 2);
    // The first entry of AdvComboBox7 saves as port 0.
    EXPECT_EQ(ini("KX", "COM_KX"), QStringLiteral("0"));

    // Esc closes without saving.
    TF_S_Print again;
    again.show();
    tick(again, "CheckBox1", true);
    QTest::keyClick(&again, Qt::Key_Escape);
    EXPECT_EQ(again.result(), QDialog::Rejected);
    // CheckBox1 was ticked, but Esc rejected the dialog, so kind 1 stays off.
    EXPECT_FALSE(settings::read(settings::printAfter(1)));
}

TEST_F(PrintSettingsTest, DesignReportOpensTheTemplateOrTheRawLayout)
{
    // Installs the default template files that the designer opens below.
    test::installDefaultTemplates();
    TF_S_Print w;
    w.show();
    // Each "设计报表" is drawn as the button it is, not as plain text.
    for (const char *name : {"Label1", "Label2", "Label3", "Label4", "Label5", "Label6"}) {
        auto *b = w.findChild<QPushButton *>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        EXPECT_FALSE(b->isFlat()) << name;
        EXPECT_EQ(b->text(), QStringLiteral("设计报表"));
    }
    // Nothing for a kind that does not print.
    click(w, "Label2");
    EXPECT_TRUE(ui::seam::shown().isEmpty());

    // The designer of our own, over the kind's template of that layout; no desktop handler.
    tick(w, "CheckBox2", true);
    // With kind 2 printing, index 1 opens report/Card1.rmf, index 2 Card2.rmf, and index 3 opens
    // TF_Print_Set with tag 2 instead of a designer.
    child<QComboBox>(w, "AdvComboBox2")->setCurrentIndex(1);
    QString opened;
    // The modal hook runs in place of exec: it captures which file the designer opened and
    // rejects, so nothing is saved.
    ui::seam::modal([&opened](QDialog *d) {
        opened = qobject_cast<widgets::TF_ReportDesign *>(d)->templateFile();
        EXPECT_FALSE(qobject_cast<widgets::TF_ReportDesign *>(d)->isModified());
        return int(QDialog::Rejected);
    });
    click(w, "Label2");
    EXPECT_EQ(opened, QStringLiteral("report/Card1.rmf"));
    ASSERT_EQ(ui::seam::shown().size(), 1);
    EXPECT_EQ(ui::seam::shown()[0].text, QStringLiteral("F_ReportDesign"));

    // A missing file is said, and starting from the default is offered; declined, no designer.
    ui::seam::clear();
    // Removing Card2 makes the designer request take the missing-file path.
    QFile::remove(paths::programFile(QStringLiteral("report/Card2.rmf")));
    child<QComboBox>(w, "AdvComboBox2")->setCurrentIndex(2);
    // A declined question opens no designer, so the single shown entry is the question itself.
    ui::seam::answer(false);
    click(w, "Label2");
    EXPECT_EQ(ui::seam::messages(),
              QStringList{"报表模板文件不存在：report/Card2.rmf\n是否从程序自带的默认模板开始设计？"});
    EXPECT_EQ(ui::seam::shown().size(), 1);
    // Taken, the designer opens over the shipped default, which is not written until saved.
    ui::seam::clear();
    ui::seam::answer(true);
    ui::seam::modal([](QDialog *d) {
        auto *designer = qobject_cast<widgets::TF_ReportDesign *>(d);
        EXPECT_TRUE(designer->isModified());
        // The designer opens marked modified over the parsed shipped template. Rejecting therefore
        // writes no file, as the exists check below confirms.
        EXPECT_TRUE(designer->reportTemplate() ==
                    *widgets::parseReportTemplate(widgets::shippedReportTemplate(QStringLiteral("report/Card2.rmf"))));
        return int(QDialog::Rejected);
    });
    click(w, "Label2");
    EXPECT_EQ(ui::seam::pending(), 0);
    EXPECT_FALSE(QFile::exists(paths::programFile(QStringLiteral("report/Card2.rmf"))));

    int tag = 0;
    ui::seam::clear();
    ui::seam::modal([&tag](QDialog *d) {
        tag = qobject_cast<TF_Print_Set *>(d)->tag();
        return int(QDialog::Rejected);
    });
    child<QComboBox>(w, "AdvComboBox2")->setCurrentIndex(3);
    click(w, "Label2");
    EXPECT_EQ(tag, 2);
    ASSERT_EQ(ui::seam::shown().size(), 1);
    EXPECT_EQ(ui::seam::shown()[0].text, QStringLiteral("TF_Print_Set"));
}

TEST_F(PrintSettingsTest, PoleDisplayPortAndTest)
{
    // openpty gives a pseudo-terminal whose slave name is stored as COM10 in SerialPorts. The
    // program opens it as a serial port, and the test reads what is sent from the master end.
    int master = -1, slave = -1;
    char name[256] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    settings::open(settings::Ini::Sys_Setup).writeString(QStringLiteral("SerialPorts"), QStringLiteral("COM10"), QString::fromLocal8Bit(name));
    // Waits up to two seconds for the first bytes and then 100 ms for each further chunk, so a
    // write split in pieces is gathered. The bytes come back as space-separated hex.
    auto received = [master] {
        QByteArray out;
        pollfd p{master, POLLIN, 0};
        while (poll(&p, 1, out.isEmpty() ? 2000 : 100) > 0) {
            char buf[64];
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0)
                break;
            out.append(buf, n);
        }
        return out.toHex(' ');
    };
    {
        TF_S_Print w;
        w.show();
        // Index 10 selects CM10, which opens the port stored for COM10 and sends the byte checked
        // below.
        child<QComboBox>(w, "AdvComboBox7")->setCurrentIndex(10);
        EXPECT_EQ(child<QComboBox>(w, "AdvComboBox7")->currentText(), QStringLiteral("CM10"));
        EXPECT_EQ(received(), QByteArray("0c"));
        EXPECT_EQ(child<QLineEdit>(w, "AdvEdit7")->text(), QStringLiteral("0.00"));
        // Button3 sends the amount in AdvEdit7 to the display, and the expected bytes change with
        // the amount typed.
        click(w, "Button3");
        EXPECT_EQ(received(), QByteArray("1b 73 32 1b 51 41 30 0d"));
        type(w, "AdvEdit7", QStringLiteral("12.50"));
        click(w, "Button3");
        EXPECT_EQ(received(), QByteArray("1b 73 32 1b 51 41 31 32 2e 35 0d"));
        ui::seam::expectMessage("保存成功！");
        click(w, "Button1");
        // The selected index is saved as KX_COM_KX 10.
        EXPECT_EQ(settings::read(settings::KX_COM_KX), 10);
    }
    // The saved port opens again when the window opens.
    TF_S_Print again;
    EXPECT_EQ(received(), QByteArray("0c"));
    // The display is closed before the pty descriptors, so the program's handle is gone when the
    // ends are closed.
    devices::PoleDisplayClose();
    ::close(master);
    ::close(slave);
}

// From a fresh install: the top-up receipt set to the 58 mm layout, then printed.
TEST_F(PrintSettingsTest, TopUpReceiptFromTheSettings)
{
    test::installDefaultTemplates();
    // A fixed receipt clock keeps the printed time stable; it is reset at the end of the test.
    devices::setReceiptClock(QDateTime(QDate(2026, 3, 1), QTime(9, 5, 7)));
    // Writes a 16 by 8 black bitmap into the program folder for the logo.
    QImage logo(16, 8, QImage::Format_RGB32);
    logo.fill(Qt::black);
    ASSERT_TRUE(logo.save(file(QStringLiteral("logo.bmp")), "BMP"));
    const QString out = file(QStringLiteral("receipts.out"));

    TF_S_Print w;
    w.show();
    tick(w, "CheckBox2", true);
    child<QComboBox>(w, "AdvComboBox2")->setCurrentIndex(3);
    // Queues the path the next file dialog returns; inside the layout dialog, Button3 is what asks
    // for it here.
    ui::seam::file(file(QStringLiteral("logo.bmp")));
    // Fills in the layout dialog opened for kind 2 at index 3. The printer is the output file,
    // with two copies, CheckBox1 and the logo on. Button1 saves it, and its result is returned as
    // the exec result.
    ui::seam::modal([&](QDialog *d) {
        d->show();
        child<QComboBox>(*d, "AdvComboBox1")->setEditText(out);
        child<QLineEdit>(*d, "AdvEdit1")->setText(QStringLiteral("星光汽车美容"));
        child<QLineEdit>(*d, "AdvEdit2")->setText(QStringLiteral("长安路8号"));
        type(*d, "AdvEdit5", QStringLiteral("2"));
        tick(*d, "CheckBox1", true);
        tick(*d, "CheckBox2", true);
        click(*d, "Button3");
        click(*d, "Button1");
        return d->result();
    });
    click(w, "Label2");
    ui::seam::expectMessage("保存成功！");
    // Saving the switches keeps kind 2 printing on layout 3.
    click(w, "Button1");
    EXPECT_EQ(ui::seam::messages(), QStringList{"保存成功！"});

    data::session().CurrentUser = QStringLiteral("收银员");
    members::TopUpReceipt r;
    r.cardNo = "0000001";
    r.name = "张三";
    r.charged = r.stored = "100.00";
    // Prints to the file named as printer, whose raw bytes are then read back.
    EXPECT_TRUE(members::printTopUpReceipt(r));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray job = f.readAll();
    // The opening sequence appears once, at the start of the whole job. Two copies were set, so
    // the card-number line and the sequence checked next each appear twice.
    EXPECT_EQ(job.count(QByteArray("\x1B\x70\x00\x3C\xFF", 5)), 1);
    EXPECT_TRUE(job.startsWith(QByteArray("\x1B\x70\x00\x3C\xFF\x1B\x40", 7)));
    EXPECT_EQ(job.count(gbk::encode(QStringLiteral("会员卡号：0000001"))), 2);
    EXPECT_EQ(job.count(QByteArray("\x1B\x2A\x21\x10\x00", 5)), 2);

    // With the roll template the default template prints.
    widgets::reportseam::install();
    // With reportseam installed, report runs are recorded instead of printed; layout 0 runs the
    // roll template Card0.rmf.
    settings::write(settings::printLayout(2), 0);
    EXPECT_TRUE(members::printTopUpReceipt(r));
    ASSERT_EQ(widgets::reportseam::runs().size(), 1);
    EXPECT_EQ(widgets::reportseam::runs()[0].name, QStringLiteral("report/Card0.rmf"));
    widgets::reportseam::uninstall();
    devices::setReceiptClock(QDateTime());
}
