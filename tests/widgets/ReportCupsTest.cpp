// Template receipts printed through a real print scheduler (a private cupsd): the queue is
// checked before the job, the job followed after it, and the page drawn from the paper's
// edge whatever margins the queue's driver has.
#include "widgets/Report.h"
#include "Patience.h"
#include "PrivateCups.h"
#include "SocketPrinter.h"
#include "TestDb.h"
#include "util/Dialogs.h"
#include "util/RawPrinter.h"
#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cups/cups.h>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::widgets;
using kv::test::PrivateCups;
using kv::test::SocketPrinter;
using kv::test::waitUntil;
using kv::test::waitUntilServing;

namespace {

// A driver whose printable area stops 18 pt short of the sides and 36 pt of the top and
// bottom, for A4 and for sizes of the job's own, and which takes PDF.
const char MarginsPpd[] = R"ppd(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "KVMARGIN.PPD"
*Manufacturer: "Test"
*Product: "(Margins)"
*ModelName: "Margins"
*ShortNickName: "Margins"
*NickName: "Margins"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter2: "application/vnd.cups-pdf application/pdf 0 -"
*HWMargins: 18 36 18 36
*VariablePaperSize: True
*MaxMediaWidth: "2000"
*MaxMediaHeight: "30000"
*CustomPageSize True: "pop pop pop pop pop"
*ParamCustomPageSize Width: 1 points 36 2000
*ParamCustomPageSize Height: 2 points 36 30000
*ParamCustomPageSize WidthOffset: 3 points 0 0
*ParamCustomPageSize HeightOffset: 4 points 0 0
*ParamCustomPageSize Orientation: 5 int 0 0
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "18 36 577 806"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
)ppd";

// 72 points per inch over 25.4 mm per inch gives about 2.835 points per millimetre, so 76 mm is
// about 215.4 pt.
constexpr double PtPerMm = 72.0 / 25.4;

// A roll receipt: 76 mm wide, 3 mm margin.
QByteArray roll(const QString &printer)
{
    // %1 is replaced by the queue name, so each test points the same receipt at its own queue.
    return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<kvreport version="1">
  <page width="76" height="0" margin="3" printer="%1"/>
  <title height="12"><text x="0" y="0" w="70" h="5">套餐：消费3次</text><text x="0" y="5" w="70" h="5" align="right">合计：128880.00</text></title>
</kvreport>)")
        .arg(printer)
        .toUtf8();
}

// A4 with 5 mm margins and one line a row: 80 rows run over two sheets.
QByteArray a4(const QString &printer)
{
    // 80 detail rows of 4.5 mm make 360 mm. That is more than the 287 mm between the top and
    // bottom margins, so one sheet cannot hold them.
    return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<kvreport version="1">
  <page width="210" height="297" margin="5" printer="%1"/>
  <title height="10"><text x="0" y="0" w="200" h="8">会员消费单</text></title>
  <header dataset="1" height="5"><text x="0" y="0" w="60" h="5">项目</text></header>
  <detail dataset="1" height="4.5"><text x="0" y="0" w="60" h="4.5" wrap="false">{1.s_name}</text></detail>
</kvreport>)")
        .arg(printer)
        .toUtf8();
}

// Builds a one-column dataset whose field name matches {1.s_name} in the template. With n = 3 it
// holds the rows 项目1, 项目2 and 项目3.
ReportDataset rows(int n)
{
    ReportDataset d;
    d.fields = {QStringLiteral("s_name")};
    for (int i = 1; i <= n; ++i)
        d.rows << QStringList{QStringLiteral("项目%1").arg(i)};
    return d;
}

// A word of a PDF page as poppler places it, in points from the page's top left corner.
struct Word {
    double xMin, yMin, xMax, yMax;
    QString text;
};
struct PdfPage {
    double width = 0, height = 0;
    QList<Word> words;
};

// Writes the PDF to a temporary directory and runs pdftotext -bbox on it, then reads the HTML it
// writes. Page and word tags are picked out with one expression. On a write failure, a tool
// failure or no pages, error is set; the first two also return an empty list.
QList<PdfPage> wordsOf(const QByteArray &pdf, QString *error)
{
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.pdf"));
    const QString out = dir.filePath(QStringLiteral("out.html"));
    QFile f(in);
    // A short write counts as a failure, since pdftotext would read a cut-off file.
    if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size()) {
        *error = QStringLiteral("cannot write ") + in;
        return {};
    }
    f.close();
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), in, out});
    // A timeout and a non-zero exit are both reported with the tool's merged output. The process
    // is then killed and waited for, so it does not outlive the QProcess.
    if (!p.waitForFinished(kv::test::PatienceMs) || p.exitCode() != 0) {
        *error = QStringLiteral("pdftotext: ") + QString::fromLocal8Bit(p.readAll());
        p.kill();
        p.waitForFinished();
        return {};
    }
    QFile html(out);
    html.open(QIODevice::ReadOnly);
    const QString text = QString::fromUtf8(html.readAll());
    QList<PdfPage> pages;
    // The first alternative captures a page's width and height in groups 1 and 2. The second
    // captures a word's box and text in groups 3 to 7. Being static, it is compiled once for all
    // calls.
    static const QRegularExpression tag(QStringLiteral(
        R"re(<page width="([\d.]+)" height="([\d.]+)">|<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    for (auto it = tag.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        // Group 1 is non-empty only when the page alternative matched. That page then opens a new
        // entry, and the words that follow go to the last page opened; a word before any page is
        // dropped.
        if (!m.captured(1).isEmpty())
            pages << PdfPage{m.captured(1).toDouble(), m.captured(2).toDouble(), {}};
        else if (!pages.isEmpty())
            // The font's own map may give a radical's code for a character (⽬ for 目).
            pages.last().words << Word{m.captured(3).toDouble(), m.captured(4).toDouble(), m.captured(5).toDouble(),
                                       m.captured(6).toDouble(),
                                       m.captured(7).normalized(QString::NormalizationForm_KC)};
    }
    // Only the first 2000 characters of the output go into the error, to keep a failure message
    // readable.
    if (pages.isEmpty())
        *error = QStringLiteral("no pages in ") + text.left(2000);
    return pages;
}

// Each test gets its own scheduler, started in SetUp and stopped in TearDown. The whole test is
// skipped when no scheduler can start.
class ReportOnScheduler : public test::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        cups = std::make_unique<test::PrivateCups>();
        if (!cups->ok())
            GTEST_SKIP() << "no print scheduler can run here: " << cups->why().toStdString();
        const QByteArray server = cups->server().toLocal8Bit();
        // The server is set both in the environment and through cupsSetServer, so code that reads
        // either one reaches the private scheduler.
        qputenv("CUPS_SERVER", server);
        cupsSetServer(server.constData());
        // The PDF job's follow is shortened; the raw one stays as it is.
        raw::setJobWatch(5000, 20, 300);
    }
    void TearDown() override
    {
        // The raw module's follow hook and job watch are process-wide settings. They are restored
        // first, and only then is libcups detached and the scheduler stopped.
        raw::setFollowOver({});
        raw::setJobWatch(5000, 250);
        cupsSetServer(nullptr);
        qunsetenv("CUPS_SERVER");
        cups.reset();
        UiTest::TearDown();
    }
    // Returns an empty string when print succeeds and the ReportError's text when it fails; any
    // other exception passes out of the test.
    static QString printError(Report &r)
    {
        try {
            r.print();
        } catch (const ReportError &e) {
            return e.text();
        }
        return QString();
    }
    // What the printer behind a queue gets from one template print.
    QByteArray printed(Report &r, SocketPrinter &printer, const QString &queue)
    {
        // The printer is set to take one job before print is called, so the job has a listener
        // when the scheduler sends it.
        printer.readOneJob();
        const QString error = printError(r);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_TRUE(waitUntil([&] { return printer.done(); })) << cups->log().right(20000).toStdString();
        // Comparing with a one-element list needs exactly one job on the queue, and that job must
        // be completed. A second or stuck job keeps the wait going until it times out, and the
        // failure then prints the tail of the scheduler log.
        EXPECT_TRUE(waitUntil([&] {
            return PrivateCups::jobStates(queue) == QList<ipp_jstate_t>{IPP_JSTATE_COMPLETED};
        })) << cups->log().right(3000).toStdString();
        return printer.received();
    }
    std::unique_ptr<test::PrivateCups> cups;
};

} // namespace

TEST_F(ReportOnScheduler, ATemplateReceiptToAPausedOrRejectingQueueIsRefusedAndLeavesNoJob)
{
    // Each case pairs a queue name and the PrivateCups method that puts the queue in its state
    // with the refusal text print must give.
    struct Case {
        QString queue;
        bool (test::PrivateCups::*make)(const QString &, QString *);
        QString text;
    };
    const Case cases[] = {
        {QStringLiteral("kv-paused"), &test::PrivateCups::pause,
         QStringLiteral("打印机不能使用：kv-paused（打印队列已暂停）")},
        {QStringLiteral("kv-rejecting"), &test::PrivateCups::reject,
         QStringLiteral("打印机不能使用：kv-rejecting（打印队列不接受任务）")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.queue.toStdString());
        SocketPrinter printer;
        QString error;
        ASSERT_TRUE(cups->addRawQueue(c.queue, printer.port(), &error)) << error.toStdString();
        // Calls the case's member function on the scheduler, pausing or rejecting the queue just
        // added.
        ASSERT_TRUE(((*cups).*c.make)(c.queue, &error)) << error.toStdString();
        Report r;
        r.loadFromText(roll(c.queue), QStringLiteral("report/Consumption0.rmf"));
        EXPECT_EQ(printError(r).toStdString(), c.text.toStdString());
        // The refusal happens before submission: the queue holds no job at all, and the printer
        // behind it was never contacted.
        EXPECT_TRUE(PrivateCups::jobStates(c.queue).isEmpty());
        EXPECT_FALSE(printer.called());
    }
}

TEST_F(ReportOnScheduler, ATemplateReceiptThatDoesNotPrintIsToldAndCancelled)
{
    QString error;
    ASSERT_TRUE(cups->addReasonsQueue(QStringLiteral("kv-nopaper"), {QStringLiteral("media-empty-error")}, &error))
        << error.toStdString();
    // The follow hook waits until the queue reports a media-empty reason, so the job is followed
    // only once the scheduler shows the missing paper.
    raw::setFollowOver(
        [] { waitUntil([] { return PrivateCups::reasons(QStringLiteral("kv-nopaper")).contains(u"media-empty"); }); });
    // Announced before printing, because the strict seam fails any message it was not told to
    // expect.
    ui::seam::expectMessage(QStringLiteral("小票没有打印出来：打印机缺纸"));
    Report r;
    r.loadFromText(roll(QStringLiteral("kv-nopaper")), QStringLiteral("report/Consumption0.rmf"));
    EXPECT_TRUE(printError(r).isEmpty()); // handed over; the operator hears later
    // Waits until the seam has recorded a message, with the scheduler log's tail printed if none
    // comes.
    EXPECT_TRUE(waitUntilServing([] { return !ui::seam::messages().isEmpty(); }))
        << cups->log().right(3000).toStdString();
    EXPECT_EQ(ui::seam::messages(), QStringList{QStringLiteral("小票没有打印出来：打印机缺纸")});
    // The job that could not print is left cancelled, not pending, on the queue.
    EXPECT_EQ(PrivateCups::jobStates(QStringLiteral("kv-nopaper")), QList<ipp_jstate_t>{IPP_JSTATE_CANCELED});
}

TEST_F(ReportOnScheduler, AReceiptIsDrawnFromThePapersEdgeWhateverTheDriversMargins)
{
    // The PPD queue runs filters before the printer gets the PDF, so the last setting is raised to
    // the shared patience.
    raw::setJobWatch(5000, 20, test::PatienceMs); // the filters take what they take
    SocketPrinter printer;
    QString error;
    ASSERT_TRUE(
        cups->addPpdQueue(QStringLiteral("kv-margins"), printer.port(), QString::fromLatin1(MarginsPpd), &error))
        << error.toStdString();
    {
        SCOPED_TRACE("76 mm roll");
        Report r;
        r.loadFromText(roll(QStringLiteral("kv-margins")), QStringLiteral("report/Consumption0.rmf"));
        const QByteArray job = printed(r, printer, QStringLiteral("kv-margins"));
        // The driver's filter takes PDF and passes it on unchanged, so the printer receives a PDF
        // that wordsOf can read.
        ASSERT_TRUE(job.startsWith("%PDF")) << job.left(200).toStdString();
        const QList<PdfPage> pages = wordsOf(job, &error);
        ASSERT_EQ(pages.size(), 1) << error.toStdString();
        ASSERT_FALSE(pages[0].words.isEmpty());
        EXPECT_NEAR(pages[0].width, 76 * PtPerMm, 1);
        // The margin and the text's own pad of half a millimetre, from the paper's edge.
        EXPECT_NEAR(pages[0].words.first().xMin, 3.5 * PtPerMm, 1.5) << pages[0].words.first().text.toStdString();
        for (const Word &w : pages[0].words)
            EXPECT_LE(w.xMax, (76 - 3) * PtPerMm) << w.text.toStdString();
    }
    {
        SCOPED_TRACE("the preview's printer");
        // The preview paints on a printer of that queue, and prints from it: the same page.
        QTemporaryDir dir;
        QPrinter dev(QPrinter::HighResolution);
        dev.setPrinterName(QStringLiteral("kv-margins"));
        // Output goes to a file in the temporary directory instead of the queue, and that file is
        // read back as PDF below.
        dev.setOutputFileName(dir.filePath(QStringLiteral("preview.prn")));
        Report r;
        r.loadFromText(roll(QStringLiteral("kv-margins")), QStringLiteral("report/Consumption0.rmf"));
        r.paint(dev);
        QFile f(dir.filePath(QStringLiteral("preview.prn")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QList<PdfPage> pages = wordsOf(f.readAll(), &error);
        ASSERT_EQ(pages.size(), 1) << error.toStdString();
        ASSERT_FALSE(pages[0].words.isEmpty());
        EXPECT_NEAR(pages[0].words.first().xMin, 3.5 * PtPerMm, 1.5) << pages[0].words.first().text.toStdString();
        // 3 mm is about 8.5 pt from the top, with a looser 3 pt tolerance for the line's ascent.
        EXPECT_NEAR(pages[0].words.first().yMin, 3 * PtPerMm, 3) << pages[0].words.first().text.toStdString();
    }
    {
        SCOPED_TRACE("A4");
        SocketPrinter sheets;
        ASSERT_TRUE(
            cups->addPpdQueue(QStringLiteral("kv-margins-a4"), sheets.port(), QString::fromLatin1(MarginsPpd), &error))
            << error.toStdString();
        Report r;
        r.loadFromText(a4(QStringLiteral("kv-margins-a4")), QStringLiteral("report/Consumption2.rmf"));
        r.setDataset(1, rows(80));
        // The layout gives two pages before anything is printed. The printed sheets are compared
        // with these laid-out pages, line by line.
        const QList<ReportPage> laid = r.pages();
        ASSERT_EQ(laid.size(), 2);
        const QByteArray job = printed(r, sheets, QStringLiteral("kv-margins-a4"));
        const QList<PdfPage> pages = wordsOf(job, &error);
        ASSERT_EQ(pages.size(), 2) << error.toStdString();
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            ASSERT_FALSE(pages[i].words.isEmpty());
            // 297 mm is about 841.9 pt, the A4 height; 5.5 mm below is about 15.6 pt.
            EXPECT_NEAR(pages[i].height, 297 * PtPerMm, 1);
            EXPECT_NEAR(pages[i].words.first().xMin, 5.5 * PtPerMm, 1.5) << pages[i].words.first().text.toStdString();
            // Every line of the sheet is on it, none below the page's height less its margin.
            // Compared in their compatibility form: the PDF's text layer may give a full-width
            // bracket ("（续）") as the plain one.
            QStringList texts, expected;
            for (const Word &w : pages[i].words) {
                texts << w.text.normalized(QString::NormalizationForm_KC);
                // 292 mm is about 827.7 pt, the page height less its 5 mm bottom margin.
                EXPECT_LE(w.yMax, (297 - 5) * PtPerMm) << w.text.toStdString();
            }
            for (const QString &t : laid[i].textList())
                expected << t.normalized(QString::NormalizationForm_KC);
            // Comparing whole lists in order means a missing, extra or reordered line on either
            // sheet fails.
            EXPECT_EQ(texts, expected);
        }
    }
}

// The preview's print must refuse a paused queue with the same message as print, and must send a
// good queue's job through to its printer.
TEST_F(ReportOnScheduler, PrintingFromThePreviewIsCheckedAndFollowedAsPrintingIs)
{
    SocketPrinter paused, good;
    QString error;
    ASSERT_TRUE(cups->addRawQueue(QStringLiteral("kv-paused"), paused.port(), &error)) << error.toStdString();
    ASSERT_TRUE(cups->pause(QStringLiteral("kv-paused"), &error)) << error.toStdString();
    ASSERT_TRUE(cups->addRawQueue(QStringLiteral("kv-good"), good.port(), &error)) << error.toStdString();
    raw::setJobWatch(5000, 20, test::PatienceMs);
    // The operator presses the preview's print and takes the printer its dialog offers.
    const auto pressPrint = [](QDialog *preview) {
        ui::seam::modal([](QDialog *) { return int(QDialog::Accepted); });
        for (QAction *a : preview->findChildren<QAction *>())
            if (a->text() == QCoreApplication::translate("QPrintPreviewDialog", "Print"))
                a->trigger();
        return preview->result();
    };
    {
        SCOPED_TRACE("paused");
        ui::seam::expectMessage(QStringLiteral("打印机不能使用：kv-paused（打印队列已暂停）"));
        ui::seam::modal(pressPrint);
        Report r;
        r.loadFromText(roll(QStringLiteral("kv-paused")), QStringLiteral("report/Package_T0.rmf"));
        // The preview is shown through the modal seam, which runs pressPrint in place of a real
        // event loop.
        r.preview();
        EXPECT_EQ(ui::seam::messages(), QStringList{QStringLiteral("打印机不能使用：kv-paused（打印队列已暂停）")});
        EXPECT_TRUE(PrivateCups::jobStates(QStringLiteral("kv-paused")).isEmpty());
        EXPECT_FALSE(paused.called());
    }
    {
        SCOPED_TRACE("good");
        // Clears what the paused case left, so this case checks only its own messages.
        ui::seam::clear();
        good.readOneJob();
        ui::seam::modal(pressPrint);
        Report r;
        r.loadFromText(roll(QStringLiteral("kv-good")), QStringLiteral("report/Package_T0.rmf"));
        r.preview();
        ASSERT_TRUE(waitUntil([&] { return good.done(); })) << cups->log().right(3000).toStdString();
        EXPECT_TRUE(good.received().startsWith("%PDF"));
        EXPECT_TRUE(ui::seam::messages().isEmpty()) << ui::seam::messages().join(u'\n').toStdString();
        // Both handlers queued for this case, the preview's and its print dialog's, have been
        // used.
        EXPECT_EQ(ui::seam::pending(), 0);
    }
}
