/*
 * Tests the 58 mm receipt path from layout to printer bytes. composeReceipt58 turns a
 * settings::Receipt58 layout and a body callback into one byte job. printReceipt58 and
 * printReceipt send a stored layout either to the configured printer or to a report template.
 * TPosPrintBmp turns a picture file into the bytes for its bands. The fixture pins the receipt
 * clock and writes test pictures into the program folder. It also points the printer setting at a
 * file there, so sink() can read back exactly what was sent, and results are checked against
 * golden files, a fresh compose of the same layout, or hex bytes.
 */
#include "devices/Receipt58.h"
#include "devices/ReceiptChoice.h"
#include "devices/TPosPrintBmp.h"
#include "ReceiptSupport.h"
#include "ReportUiTest.h"
#include "TestDb.h"
#include "util/AppPaths.h"
#include "util/Dialogs.h"
#include "util/Gbk.h"
#include "util/Settings.h"
#include "widgets/Report.h"
#include <QFile>
#include <QImage>

using namespace kv;
using namespace kv::devices;

namespace {

class ReceiptFrameTest : public test::ReportUiTest {
protected:
    void SetUp() override
    {
        ReportUiTest::SetUp();
        // receiptTime() in body() reads this clock, so every composed job and golden file carries
        // the same time; without it the golden comparisons would differ from run to run.
        setReceiptClock(QDateTime(QDate(2026, 3, 1), QTime(9, 5, 7)));
    }
    void TearDown() override
    {
        // An empty QDateTime is set before the base teardown, so the fixed time from SetUp does
        // not stay set after this test.
        setReceiptClock(QDateTime());
        ReportUiTest::TearDown();
    }
    QString file(const QString &name) const { return programDir() + u'/' + name; }
    // A picture of black and white stripes one pixel wide.
    QString picture(const QString &name, int w, int h, const char *format = "BMP") const
    {
        // Pixels with an even x + y are black, so (0,0) is black and each neighbour alternates;
        // the save result is checked, but the path is returned either way.
        QImage img(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                img.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        EXPECT_TRUE(img.save(file(name), format));
        return file(name);
    }
    QByteArray sink() const
    {
        QFile f(file(QStringLiteral("printer.out")));
        // A missing file reads as an empty array, which the layout-choice test uses to tell that
        // nothing raw was printed.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // With the printer setting naming printer.out, a raw job is written into that file and sink()
    // reads it back.
    void usePrinterFile() { settings::write(settings::Print58_Printer, file(QStringLiteral("printer.out"))); }
};

// The shared receipt body is a fixed card line plus the print time from the pinned clock.
void body(ReceiptText &out)
{
    out.line(QStringLiteral("会员卡号：0000001"));
    out.line(QStringLiteral("打印时间：") + receiptTime());
}

} // namespace

TEST_F(ReceiptFrameTest, FrameLayouts)
{
    struct Case {
        const char *golden;
        settings::Receipt58 layout;
    };
    // full sets every option: two copies, both titles and footers, a logo and a QR picture, and
    // two feed lines. none is the same layout with no copies.
    settings::Receipt58 full;
    full.cashDrawer = true;
    full.copies = 2;
    full.title1 = QStringLiteral("星光汽车美容");
    full.title2 = QStringLiteral("地址：长安路8号");
    full.footer1 = QStringLiteral("谢谢惠顾");
    full.footer2 = QStringLiteral("欢迎再来");
    full.logo = true;
    full.logoFile = picture(QStringLiteral("logo.bmp"), 3, 2);
    full.qrCode = true;
    full.qrFile = picture(QStringLiteral("qr.bmp"), 2, 2);
    full.feedLines = 2;
    settings::Receipt58 none = full;
    none.copies = 0;
    settings::Receipt58 title2Only;
    title2Only.title2 = QStringLiteral("标题二");
    settings::Receipt58 longTitle;
    longTitle.title1 = QStringLiteral("12345678901234567890123456789012");
    settings::Receipt58 feed0;
    feed0.feedLines = 0;
    feed0.title1 = QStringLiteral("中文标题");
    settings::Receipt58 feedNone;
    feedNone.feedLines = -1;
    // Each layout is composed with the same body and compared with its golden file; the cases
    // cover zero copies, only the second title, a 32-character title, and feed counts of 0 and -1.
    const Case cases[] = {{"two_copies_pulse.bin", full},  {"no_copies.bin", none}, {"title_two_only.bin", title2Only},
                          {"title_32_bytes.bin", longTitle}, {"feed_0.bin", feed0}, {"feed_minus_1.bin", feedNone}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.golden);
        test::expectGolden(composeReceipt58(c.layout, body), QStringLiteral("devices/golden/") + c.golden);
    }
    // One pulse for the whole job, at its start.
    const QByteArray job = composeReceipt58(full, body);
    // The job starts with the five-byte pulse sequence, and its three-byte prefix appears only
    // once, so the two copies do not each pulse.
    EXPECT_TRUE(job.startsWith(QByteArray("\x1B\x70\x00\x3C\xFF", 5)));
    EXPECT_EQ(job.count(QByteArray("\x1B\x70\x00", 3)), 1);
    // The first footer appears once per copy, so twice here.
    EXPECT_EQ(job.count(gbk::encode(QStringLiteral("谢谢惠顾"))), 2);
    // With copies at 0 and cashDrawer still true from full, the job is the pulse sequence and
    // nothing else.
    EXPECT_EQ(composeReceipt58(none, body), QByteArray("\x1B\x70\x00\x3C\xFF", 5));
}

TEST_F(ReceiptFrameTest, PrintsOneJobToThePrinterAndSaysWhatWentWrong)
{
    settings::Receipt58 layout;
    layout.copies = 2;
    layout.cashDrawer = true;
    // Layout 2 is stored so that printReceipt58(2, ...) reads it back from settings.
    settings::writeReceipt58(2, layout);

    // With no printer set, the print fails with the setup message under the system caption.
    ui::seam::expectMessage("没有设置打印机，不能打印小票！");
    EXPECT_FALSE(printReceipt58(2, body));
    EXPECT_EQ(ui::seam::messages(), QStringList{"没有设置打印机，不能打印小票！"});
    EXPECT_EQ(ui::seam::shown().last().caption, QStringLiteral("系统信息"));

    ui::seam::clear();
    // A printer path inside a folder that does not exist cannot be opened, which gives the
    // printer-problem message.
    settings::write(settings::Print58_Printer, file(QStringLiteral("missing/folder/printer")));
    ui::seam::expectMessage("打印小票出现问题，请检查打印机是否装好！");
    EXPECT_FALSE(printReceipt58(2, body));
    EXPECT_EQ(ui::seam::messages(), QStringList{"打印小票出现问题，请检查打印机是否装好！"});

    ui::seam::clear();
    usePrinterFile();
    // With the sink file, the print succeeds silently and the file holds exactly the job composed
    // from the stored layout.
    EXPECT_TRUE(printReceipt58(2, body));
    EXPECT_TRUE(ui::seam::messages().isEmpty());
    EXPECT_EQ(sink(), composeReceipt58(settings::readReceipt58(2), body));
}

TEST_F(ReceiptFrameTest, UnreadablePictureSendsWhatWasComposedThenTheError)
{
    usePrinterFile();
    settings::Receipt58 layout;
    layout.title1 = QStringLiteral("标题");
    layout.qrCode = true;
    layout.qrFile = file(QStringLiteral("gone.bmp"));
    // The QR file named here is never created, so reading it fails during composition.
    settings::writeReceipt58(3, layout);
    ui::seam::expectMessage(QStringLiteral("图片文件不能读取：") + layout.qrFile);
    EXPECT_FALSE(printReceipt58(3, body));
    EXPECT_EQ(ui::seam::messages(), QStringList{QStringLiteral("图片文件不能读取：") + layout.qrFile});
    // The title and body composed before the failing picture still reached the printer, but the
    // output does not end with the eleven trailing newlines.
    const QByteArray out = sink();
    EXPECT_TRUE(out.contains(gbk::encode(QStringLiteral("会员卡号：0000001"))));
    EXPECT_FALSE(out.endsWith(QByteArray(11, '\n')));
}

TEST_F(ReceiptFrameTest, ReceiptChoiceFollowsTheLayoutKey)
{
    test::installDefaultTemplates();
    usePrinterFile();
    // The writer carries kind 4, a fill callback for report variables and the raw 58 mm body;
    // printReceipt picks between them by the value under printLayout(4).
    ReceiptWriter w;
    w.kind = 4;
    w.fill = [](widgets::Report &r) { r.setVariable(QStringLiteral("会员卡号"), QStringLiteral("0000009")); };
    w.body58 = body;
    struct Case {
        int layout;
        const char *templ; // nullptr: none
        bool raw;
    } cases[] = {{0, "report/Card_T0.rmf", false}, {1, "report/Card_T1.rmf", false}, {2, "report/Card_T2.rmf", false},
                 {3, nullptr, true}, {4, nullptr, false}, {-1, nullptr, false}};
    // Layouts 0 to 2 run the matching Card_T template once, layout 3 writes the raw job to the
    // sink, and layouts 4 and -1 do neither.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.layout);
        widgets::reportseam::clear();
        // The sink is removed each round, so a raw job from an earlier case cannot make sink()
        // non-empty.
        QFile::remove(file(QStringLiteral("printer.out")));
        settings::write(settings::printLayout(4), c.layout);
        printReceipt(w);
        ASSERT_EQ(widgets::reportseam::runs().size(), c.templ ? 1 : 0);
        if (c.templ) {
            EXPECT_EQ(widgets::reportseam::runs()[0].name, QString::fromLatin1(c.templ));
            EXPECT_TRUE(widgets::reportseam::runs()[0].pages[0].textList().contains(QStringLiteral("会员卡号：0000009")));
        }
        EXPECT_EQ(!sink().isEmpty(), c.raw);
    }
    // A missing key is layout 0; a missing template is reported.
    QFile::remove(paths::programFile(QStringLiteral("report/Card_T0.rmf")));
    // With the layout key deleted, the choice falls back to layout 0, whose template was just
    // removed.
    settings::open(settings::Ini::Sys_Setup).deleteKey(QStringLiteral("Print"), QStringLiteral("AdvComboBox4"));
    ui::seam::clear();
    ui::seam::expectMessage("报表模板文件不存在：report/Card_T0.rmf");
    EXPECT_FALSE(printReceipt(w));
    EXPECT_EQ(ui::seam::messages(), QStringList{"报表模板文件不存在：report/Card_T0.rmf"});

    // A template whose printer is not installed prints nowhere else, and the operator is told.
    QFile t1(paths::programFile(QStringLiteral("report/Card_T1.rmf")));
    ASSERT_TRUE(t1.open(QIODevice::ReadOnly));
    QByteArray xml = t1.readAll();
    t1.close();
    // The template must carry an empty printer attribute; it is rewritten to name a queue that is
    // not installed.
    ASSERT_TRUE(xml.contains(R"(printer="")"));
    xml.replace(R"(printer="")", R"(printer="kv-no-such-queue")");
    ASSERT_TRUE(t1.open(QIODevice::WriteOnly | QIODevice::Truncate));
    t1.write(xml);
    t1.close();
    settings::write(settings::printLayout(4), 1);
    ui::seam::clear();
    widgets::reportseam::clear();
    ui::seam::expectMessage("打印机不能使用：kv-no-such-queue");
    EXPECT_FALSE(printReceipt(w));
    EXPECT_EQ(ui::seam::messages(), QStringList{"打印机不能使用：kv-no-such-queue"});
    // No report run is recorded, so the template went to no other printer.
    EXPECT_TRUE(widgets::reportseam::runs().isEmpty());
}

// ---- pictures ---------------------------------------------------------------------------

TEST_F(ReceiptFrameTest, OneBlackPixel)
{
    QImage img(1, 1, QImage::Format_RGB32);
    img.fill(Qt::black);
    ASSERT_TRUE(img.save(file(QStringLiteral("dot.bmp")), "BMP"));
    TPosPrintBmp bmp(file(QStringLiteral("dot.bmp")));
    const QByteArray data = bmp.GetPrintData();
    // One band: 11 bytes up to the column data, then three bytes for the single column with the
    // top pixel as the high bit 0x80, then four closing bytes; that is 18 in all, which Size
    // reports.
    EXPECT_EQ(data.toHex(' '), QByteArray("1b 40 0a 1b 33 18 1b 2a 21 01 00 80 00 00 1b 33 1e 0a"));
    EXPECT_EQ(bmp.Size, 18);
}

TEST_F(ReceiptFrameTest, TwentyFiveRowsMakeTwoBands)
{
    // Bands hold 24 rows, so 25 rows need two, and row 24 is the top row of the second band.
    QImage img(2, 25, QImage::Format_RGB32);
    img.fill(Qt::white);
    img.setPixel(0, 0, qRgb(0, 0, 0));
    img.setPixel(1, 24, qRgb(0, 0, 0));
    img.setPixel(1, 9, qRgb(0, 0, 0));
    ASSERT_TRUE(img.save(file(QStringLiteral("tall.bmp")), "BMP"));
    TPosPrintBmp bmp(file(QStringLiteral("tall.bmp")));
    // Pixel (0,0) sets 0x80 in the first byte of column 0. Pixel (1,9) sets 0x40 in the second
    // byte of column 1. Pixel (1,24) sets 0x80 in the first byte of column 1 of band two. A
    // newline separates the bands.
    EXPECT_EQ(bmp.GetPrintData().toHex(' '),
              QByteArray("1b 40 0a 1b 33 18 "
                         "1b 2a 21 02 00 80 00 00 00 40 00 0a "
                         "1b 2a 21 02 00 00 00 00 80 00 00 "
                         "1b 33 1e 0a"));
}

TEST_F(ReceiptFrameTest, PictureKindsAndLimits)
{
    // A JPEG named in lower case is read as JPEG; ".jpeg" is read as a bitmap and fails.
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::black);
    ASSERT_TRUE(img.save(file(QStringLiteral("logo.jpg")), "JPEG"));
    ASSERT_TRUE(img.save(file(QStringLiteral("logo.jpeg")), "JPEG"));
    TPosPrintBmp jpg(file(QStringLiteral("logo.jpg")));
    // Bytes 11 to 13 are the first column: eight black rows fill the top byte and leave the other
    // two empty.
    EXPECT_EQ(jpg.GetPrintData().mid(11, 3), QByteArray("\xFF\x00\x00", 3));
    // Eight columns of three bytes sit between the 11 leading bytes and the four closing bytes, as
    // in the one-pixel picture.
    EXPECT_EQ(jpg.Size, 11 + 8 * 3 + 4);
    TPosPrintBmp jpeg(file(QStringLiteral("logo.jpeg")));
    EXPECT_THROW(jpeg.GetPrintData(), PictureError);

    // A picture larger than the printer's buffer is refused by name.
    picture(QStringLiteral("big.bmp"), 600, 600);
    TPosPrintBmp big(file(QStringLiteral("big.bmp")));
    try {
        big.GetPrintData();
        ADD_FAILURE() << "no error";
    } catch (const PictureError &e) {
        EXPECT_TRUE(e.text().contains(file(QStringLiteral("big.bmp"))));
        EXPECT_TRUE(e.text().contains(QStringLiteral("图片像素不能超过500*500。")));
    }
    // A refused picture leaves Size at 0.
    EXPECT_EQ(big.Size, 0);
    picture(QStringLiteral("max.bmp"), 500, 500);
    TPosPrintBmp max(file(QStringLiteral("max.bmp")));
    // 500 rows need 21 bands of 24 rows. Each band is 5 leading bytes plus 500 columns of 3 bytes,
    // 1505 bytes in all. There are 20 newlines between bands, 6 bytes before the first band and 4
    // after the last.
    EXPECT_EQ(max.GetPrintData().size(), 6 + 21 * 1505 + 20 + 4);
}

TEST(PrintBmp, LumaRoundsHalvesToEven)
{
    // Halves go to the even neighbour: 126.5 rounds down to 126, 127.5 rounds up to 128, and 125.5
    // rounds up to 126.
    struct Case { int r, g, b, luma; } cases[] = {
        {0, 176, 206, 126}, // 126.5
        {0, 179, 199, 128}, // 127.5
        {0, 173, 213, 126}, // 125.5
        {255, 255, 255, 255},
        {0, 0, 0, 0},
        {100, 100, 100, 100},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TPosPrintBmp::luma(c.r, c.g, c.b), c.luma) << c.r << ',' << c.g << ',' << c.b;
    // 126.5 is black, 127.5 white.
    QImage img(2, 1, QImage::Format_RGB32);
    img.setPixel(0, 0, qRgb(0, 176, 206));
    img.setPixel(1, 0, qRgb(0, 179, 199));
    // These two colours fall on either side of the black cutoff, so one pixel is black and the
    // other white.
    const TData d = TPosPrintBmp::LoadMonoImage(img);
    EXPECT_TRUE(d.black(0, 0));
    EXPECT_FALSE(d.black(1, 0));
}
