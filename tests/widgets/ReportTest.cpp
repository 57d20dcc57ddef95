/*
 * Tests for loading, laying out, printing and saving report templates. Each test builds a Report
 * from template text or from a file under the program directory, fills its variables and numbered
 * datasets, and checks the pages it lays out: text strings, rectangles in millimetres, line breaks
 * and font sizes. Roll templates (page height 0) grow to fit their bands, while fixed pages break
 * and restart with the title marked 续 and the column headings. Further tests compare the shipped
 * template files against the copies held inside the program, check that parsing then writing a
 * template gives back equal values and the same bytes, and measure every amount column against its
 * widest value.
 */
#include "widgets/Report.h"
#include "widgets/ReportCatalogue.h"
#include "ReceiptSupport.h"
#include "ReportUiTest.h"
#include "TestDb.h"
#include "util/AppPaths.h"
#include "util/Dialogs.h"
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QRegularExpression>
#include <QSqlQuery>

using namespace kv;
using namespace kv::widgets;

namespace {

// Fixture that adds two helpers for tests that load templates from disk rather than from text.
class ReportTest : public test::ReportUiTest {
protected:
    // Writes data to a path relative to the program directory, making its parent folders first; a
    // failed open ends only this helper, not the calling test.
    void writeFile(const QString &relative, const QByteArray &data)
    {
        // For "Report/card0.RMF" this creates the folder "Report", keeping the case as given.
        QDir(programDir()).mkpath(QFileInfo(relative).path());
        QFile f(paths::programFile(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The QFile closes when it goes out of scope, so the bytes are on disk before the caller
        // loads the file.
        f.write(data);
    }
    // Returns the text of the ReportError thrown while loading name, or an empty string when the
    // load succeeds; exceptions of any other type pass through.
    static QString errorOf(const QString &name)
    {
        try {
            Report r;
            r.load(name);
        } catch (const ReportError &e) {
            return e.text();
        }
        return QString();
    }
};

// A roll template (height 0, margin 2) with title 5, header 4, detail 4 per row, footer 4 and
// summary 6; header, detail and footer all draw on dataset 1, and the doubled braces in the
// summary print one literal brace, as the expected "{备注}无" shows.
const QByteArray Small = R"(<?xml version="1.0" encoding="UTF-8"?>
<kvreport version="1">
  <page width="80" height="0" margin="2"/>
  <title height="5"><text x="0" y="0" w="70" h="5">姓名：{会员姓名}</text></title>
  <header dataset="1" height="4"><text x="0" y="0" w="70" h="4">项目</text></header>
  <detail dataset="1" height="4"><text x="0" y="0" w="40" h="4">{1.s_name}</text><text x="40" y="0" w="30" h="4">{1.zje|0.00}</text></detail>
  <footer dataset="1" height="4"><text x="0" y="0" w="70" h="4">共{count:1}项 {sum:1.zje|0.00}</text></footer>
  <summary height="6"><text x="0" y="0" w="70" h="5">{{备注}}{备注}</text><line x1="0" y1="5" x2="70" y2="5"/></summary>
</kvreport>)";

// Builds a dataset for Small whose first field is spelled S_NAME while the template asks for
// 1.s_name, so the layout has to match field names without regard to case.
ReportDataset lines(std::initializer_list<std::pair<const char *, const char *>> rows)
{
    ReportDataset d;
    d.fields = {QStringLiteral("S_NAME"), QStringLiteral("zje")};
    for (const auto &[n, z] : rows)
        d.rows << QStringList{QString::fromUtf8(n), QString::fromUtf8(z)};
    return d;
}

} // namespace

TEST_F(ReportTest, VariablesDatasetsAndBandsLayOutInOrder)
{
    Report r;
    r.loadFromText(Small, QStringLiteral("t"));
    r.setVariable(QStringLiteral("会员姓名"), QStringLiteral("张三"));
    r.setVariable(QStringLiteral("备注"), QStringLiteral("无"));
    r.setDataset(1, lines({{"洗车", "30"}, {"打蜡", "100.5"}}));
    const QList<ReportPage> pages = r.pages();
    ASSERT_EQ(pages.size(), 1);
    // The |0.00 format turns 30 into 30.00 and 100.5 into 100.50; the footer counts 2 rows and
    // sums 30 + 100.5 = 130.50.
    EXPECT_EQ(pages[0].textList(), (QStringList{"姓名：张三", "项目", "洗车", "30.00", "打蜡", "100.50", "共2项 130.50",
                                                "{备注}无"}));
    // A roll is as long as its bands and margins: 5 + 4 + 2*4 + 4 + 6 + 2*2.
    EXPECT_DOUBLE_EQ(pages[0].height, 31);
    // The first detail text sits at x = margin 2 and y = margin 2 + title 5 + header 4 = 11,
    // keeping its 40 by 4 box.
    EXPECT_EQ(pages[0].texts[2].rect, QRectF(2, 11, 40, 4));
    // The single line comes from the summary band; no other band holds one.
    EXPECT_EQ(pages[0].lines.size(), 1);
}

// With no dataset set, the header, detail and footer are all left out, and the unset variable
// prints as nothing.
TEST_F(ReportTest, DatasetWithoutRowsPrintsNoneOfItsBands)
{
    Report r;
    r.loadFromText(Small, QStringLiteral("t"));
    EXPECT_EQ(r.pages()[0].textList(), (QStringList{"姓名：", "{备注}"}));
}

// Each value is put in exactly as given: quotes are not evaluated, braces inside a value are not
// expanded again, and markup entities are not decoded.
TEST_F(ReportTest, VariablesArePrintedAsTheyAre)
{
    Report r;
    r.loadFromText(Small, QStringLiteral("t"));
    struct Case { const char *value; } cases[] = {{"'a'+'b'"}, {"{备注}"}, {"a'b\"c"}, {"<b>&amp;</b>"}};
    for (const Case &c : cases) {
        r.setVariable(QStringLiteral("会员姓名"), QString::fromUtf8(c.value));
        r.setVariable(QStringLiteral("备注"), QStringLiteral("X"));
        EXPECT_EQ(r.pages()[0].texts[0].text, QStringLiteral("姓名：") + QString::fromUtf8(c.value)) << c.value;
    }
}

TEST_F(ReportTest, FixedPagesBreakWhenABandDoesNotFit)
{
    QByteArray t = Small;
    // Turns Small into a fixed page 30 high, so with 2 mm margins the bands must fit within 28.
    t.replace(R"(height="0" margin="2")", R"(height="30" margin="2")");
    Report r;
    r.loadFromText(t, QStringLiteral("t"));
    r.setDataset(1, lines({{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"e", "5"}}));
    const QList<ReportPage> pages = r.pages();
    // Five rows need two sheets; the footer and summary follow the last row on the second one.
    ASSERT_EQ(pages.size(), 2);
    // 2 + 5 + 4 + four rows reach 27; the fifth row would pass 28.
    EXPECT_EQ(pages[0].textList().mid(2), (QStringList{"a", "1.00", "b", "2.00", "c", "3.00", "d", "4.00"}));
    // The next sheet starts with the title, marked as going on, then the headings.
    EXPECT_EQ(pages[1].textList(), (QStringList{"姓名：（续）", "项目", "e", "5.00", "共5项 15.00", "{备注}"}));
    // The second sheet starts again at the top margin.
    EXPECT_DOUBLE_EQ(pages[1].texts[0].rect.top(), 2);
    // The headings come directly under the repeated 5 mm title.
    EXPECT_DOUBLE_EQ(pages[1].texts[1].rect.top(), 2 + 5);
}

TEST_F(ReportTest, FilesAreFoundWithoutRegardToCaseAndRefusedWhenNotTemplates)
{
    // The file is written with different case in both folder and name from the one loaded below;
    // on a case-sensitive file system it can only be found by a lookup that ignores case.
    writeFile(QStringLiteral("Report/card0.RMF"), Small);
    EXPECT_EQ(errorOf(QStringLiteral("report/Card0.rmf")), QString());
    // A missing file gives its own message, separate from the one for a file that is present but
    // not a template.
    EXPECT_EQ(errorOf(QStringLiteral("report/Card1.rmf")), QStringLiteral("报表模板文件不存在：report/Card1.rmf"));

    // Binary bytes, an unclosed element, the wrong root element, a detail on dataset 4 and a
    // height that is not a number must all give the same format error.
    const QByteArray refused[] = {
        QByteArray("TRMReport\x00\x01\x02\xff\xfe binary", 22),
        QByteArray("<kvreport><title height=\"5\"><text>open"),
        QByteArray("<report/>"),
        QByteArray("<kvreport><detail dataset=\"4\" height=\"3\"/></kvreport>"),
        QByteArray("<kvreport><title height=\"x\"/></kvreport>"),
    };
    // Each case overwrites the same file, since the open in writeFile truncates it.
    for (const QByteArray &data : refused) {
        writeFile(QStringLiteral("report/Bad0.rmf"), data);
        EXPECT_EQ(errorOf(QStringLiteral("report/Bad0.rmf")), QStringLiteral("报表模板文件格式不能识别：report/Bad0.rmf"))
            << data.constData();
    }
}

TEST_F(ReportTest, PrintAndPreviewAreRecordedAndWrittenAsPdf)
{
    const QString pdfDir = programDir() + QStringLiteral("/pdf");
    QDir().mkpath(pdfDir);
    // Routes print and preview jobs into the recording seam, which writes its PDF output into
    // pdfDir for the checks below.
    reportseam::install(pdfDir);
    writeFile(QStringLiteral("report/Card0.rmf"), Small);
    Report r;
    r.load(QStringLiteral("report/Card0.rmf"));
    r.setVariable(QStringLiteral("会员姓名"), QStringLiteral("李四"));
    r.print();
    // Answers the preview dialog at once as rejected, so preview() returns without waiting for a
    // user.
    ui::seam::modal([](QDialog *) { return int(QDialog::Rejected); }); // the preview, closed
    r.preview();
    // Both jobs are recorded in call order: the print first, then the preview.
    ASSERT_EQ(reportseam::runs().size(), 2);
    EXPECT_FALSE(reportseam::runs()[0].preview);
    EXPECT_TRUE(reportseam::runs()[1].preview);
    EXPECT_EQ(reportseam::runs()[0].pages[0].texts[0].text, QStringLiteral("姓名：李四"));
    // The PDF takes the template's base name, Card0, and its size shows that real pages were
    // drawn.
    EXPECT_GT(QFileInfo(pdfDir + QStringLiteral("/Card0.pdf")).size(), 500);
    // The preview went through the dialog seam.
    ASSERT_FALSE(ui::seam::shown().isEmpty());
    EXPECT_EQ(ui::seam::shown().last().text, QStringLiteral("PrintPreview"));
}

TEST_F(ReportTest, APrinterThatIsNotInstalledIsRefusedNotReplaced)
{
    QByteArray xml = Small;
    // Names a printer queue that does not exist on the page element.
    xml.replace(R"(margin="2"/>)", R"(margin="2" printer="kv-no-such-queue"/>)");
    Report r;
    r.loadFromText(xml, QStringLiteral("report/Card0.rmf"));
    QString error;
    try {
        r.print();
    } catch (const ReportError &e) {
        error = e.text();
    }
    EXPECT_EQ(error, QStringLiteral("打印机不能使用：kv-no-such-queue"));
    // The failure happens before any job is recorded, so print() does not fall back to another
    // printer.
    EXPECT_TRUE(reportseam::runs().isEmpty());
}

TEST_F(ReportTest, FilledConsumptionRollShowsEveryValue)
{
    // Puts the default templates where load() looks for them, so Consumption0.rmf is found by
    // name.
    test::installDefaultTemplates();
    Report r;
    r.load(QStringLiteral("report/Consumption0.rmf"));
    r.setVariable(QStringLiteral("会员卡号"), QStringLiteral("0000012"));
    r.setVariable(QStringLiteral("会员姓名"), QStringLiteral("王五"));
    r.setVariable(QStringLiteral("消费总额"), QStringLiteral("160.00元"));
    r.setVariable(QStringLiteral("找零金额"), QStringLiteral("找零金额：40.00元"));
    r.setVariable(QStringLiteral("车牌号码"), QStringLiteral("粤B12345"));
    // Two service rows: the counts 2 + 1 give 次数3, and the amounts 60 + 100 give 金额160.00元 in the
    // footer.
    r.setDataset(1, test::serviceLines({{"精致洗车", "30", "2", "60", "小李"}, {"打蜡", "100", "1", "100", "小王"}}));
    const QList<ReportPage> pages = r.pages();
    ASSERT_EQ(pages.size(), 1);
    const QStringList texts = pages[0].textList();
    for (const char *expected : {"会员消费单", "会员卡号：0000012", "会员姓名：王五", "车牌号码：粤B12345", "服务名称",
                                 "精致洗车", "30.00", "2", "60.00", "小李", "打蜡", "服务：共2项，次数3，金额160.00元",
                                 "消费总额：160.00元", "找零金额：40.00元", "会员类型："})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
    // Products and package uses are not on this receipt.
    EXPECT_FALSE(texts.contains(QStringLiteral("产品名称")));
    EXPECT_FALSE(texts.contains(QStringLiteral("套餐项目")));
    // The roll layout of this receipt is 76 mm wide.
    EXPECT_DOUBLE_EQ(pages[0].width, 76);
}

// Six template names times three layouts make the 18 staged files; only layout 0 is a roll, with
// page height 0.
TEST(ReportFiles, EveryStagedTemplateLoads)
{
    const QDir dir(QStringLiteral(KV_STAGE_DIR "/report"));
    int n = 0;
    for (const char *base : {"Member", "Card", "Package", "Card_T", "Package_T", "Consumption"})
        for (int layout = 0; layout < 3; ++layout) {
            const QString name = QStringLiteral("%1%2.rmf").arg(QString::fromLatin1(base)).arg(layout);
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
            Report r;
            EXPECT_NO_THROW(r.loadFromText(f.readAll(), name)) << name.toStdString();
            // Layouts 1 and 2 have a fixed page height, and layout 0 has none.
            EXPECT_EQ(r.pageHeight() == 0, layout == 0) << name.toStdString();
            ++n;
        }
    EXPECT_EQ(n, 18);
}

class ReportQueryTest : public test::DbTest {};

// Runs the same query under both numeric precision policies, so the dataset's text must not depend
// on the policy chosen.
TEST_F(ReportQueryTest, DatasetFromAQueryKeepsExactAmounts)
{
    for (bool exact : {true, false}) {
        QSqlQuery q(data::sharedConnection());
        if (exact)
            q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        // A numeric(19,4) of 12.3400 must come out as 12.34, and 0.0001 must keep all four
        // decimals rather than turn into zero.
        ASSERT_TRUE(q.exec("select 'a' as s_name, 12.3400::numeric(19,4) as zje, 3 as n union all "
                           "select 'b', 0.0001, 4 order by 1"));
        const ReportDataset d = ReportDataset::fromQuery(q);
        EXPECT_EQ(d.fields, (QStringList{"s_name", "zje", "n"}));
        ASSERT_EQ(d.rows.size(), 2);
        EXPECT_EQ(d.rows[0], (QStringList{"a", "12.34", "3"}));
        EXPECT_EQ(d.rows[1], (QStringList{"b", "0.0001", "4"}));
        // Field lookup ignores case: ZJE finds the column named zje.
        EXPECT_EQ(d.fieldIndex("ZJE"), 1);
    }
}

namespace {

// Returns the first text on the page whose string matches exactly, or nullptr; the pointer is
// valid only as long as the page is.
const ReportText *textOf(const ReportPage &p, const QString &text)
{
    for (const ReportText &t : p.texts)
        if (t.text == text)
            return &t;
    return nullptr;
}

} // namespace

TEST(ReportFiles, EveryShippedTemplateIsCarriedInsideAndWritesBackToItself)
{
    const QDir dir(QStringLiteral(KV_SOURCE_DIR "/resources/report"));
    const QStringList files = dir.entryList({QStringLiteral("*.rmf")}, QDir::Files);
    // The shipped set holds exactly 24 template files.
    ASSERT_EQ(files.size(), 24);
    for (const QString &name : files) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray shipped = f.readAll();
        // The copy held in the program, looked up by "report/" plus the file name, has the same
        // bytes as the file in the source tree.
        EXPECT_EQ(shippedReportTemplate(QStringLiteral("report/") + name), shipped) << name.toStdString();
        // Parse, write and parse again must give an equal template, and writing that a second time
        // must give the same bytes.
        const auto t = parseReportTemplate(shipped);
        ASSERT_TRUE(t) << name.toStdString();
        const QByteArray written = writeReportTemplate(*t);
        const auto back = parseReportTemplate(written);
        ASSERT_TRUE(back) << name.toStdString();
        EXPECT_TRUE(*back == *t) << name.toStdString();
        // Written again it is the same bytes: nothing drifts from save to save.
        EXPECT_EQ(writeReportTemplate(*back), written) << name.toStdString();
    }
    // The lookup of held copies ignores case, and an unknown name gives empty bytes.
    EXPECT_EQ(shippedReportTemplate(QStringLiteral("report/consumption0.RMF")).isEmpty(), false);
    EXPECT_TRUE(shippedReportTemplate(QStringLiteral("report/Nothing0.rmf")).isEmpty());
}

TEST(ReportFiles, WriterKeepsUnknownTokensAndEveryAttribute)
{
    ReportTemplate t;
    t.width = 76.25;
    t.height = 0;
    t.margin = 3;
    // A printer name with angle brackets, an ampersand and quotes must be escaped when written and
    // come back unchanged.
    t.printer = QStringLiteral("前台 <打印机> & \"1\"");
    ReportBand b;
    b.height = 12.3;
    ReportElement e;
    // 0.1 + 0.2 is 0.30000000000000004 as a double, so the writer needs every significant digit
    // for the value to compare equal after reading.
    e.x = 0.1 + 0.2; // a sum that does not print in few digits still reads back the same
    e.y = 1;
    e.w = 30;
    e.h = 5;
    // Leading spaces, an unknown variable, doubled braces, an unknown field and bare markup
    // characters must all survive a write and a read.
    e.text = QStringLiteral("  {旧变量} {{x}} {1.未知|0.00} 备注：{备注}<&>");
    e.size = 10.5;
    e.bold = true;
    e.align = Qt::AlignRight | Qt::AlignVCenter;
    e.family = QStringLiteral("Noto Serif CJK SC");
    // Both wrap settings are round-tripped, including the one that differs from the default the
    // parser gives this text.
    for (bool wrap : {true, false}) {
        e.wrap = wrap;
        b.elements = {e};
        ReportElement line;
        line.kind = ReportElement::Line;
        line.x = 0, line.y = 11, line.x2 = 70, line.y2 = 11;
        ReportElement box;
        box.kind = ReportElement::Box;
        box.x = 1, box.y = 2, box.w = 3, box.h = 4;
        b.elements << line << box;
        // The same band, with a text, a line and a box, is placed both at the slot from
        // bandIndex(2, 2) and in the summary.
        t.bands[ReportTemplate::bandIndex(2, 2)] = b;
        t.bands[ReportTemplate::Summary] = b;
        const auto back = parseReportTemplate(writeReportTemplate(t));
        ASSERT_TRUE(back);
        EXPECT_TRUE(*back == t) << writeReportTemplate(t).toStdString();
    }
}

// Without a wrap attribute, a text that is only a dataset field or that shows 备注 wraps, while
// labels with other variables, sums and doubled braces do not; an explicit attribute overrides
// either default.
TEST(ReportFiles, WrapMarkAndItsDefault)
{
    struct Case {
        const char *element;
        bool wrap;
    } cases[] = {
        {R"(<text>{1.s_name}</text>)", true},
        {R"(<text>{ 3.tcbz }</text>)", true},
        {R"(<text>备注：{备注}</text>)", true},
        {R"(<text>会员卡号：{会员卡号}</text>)", false},
        {R"(<text>{sum:1.zje|0.00}</text>)", false},
        {R"(<text>{{1.x}}</text>)", false},
        {R"(<text wrap="false">{1.s_name}</text>)", false},
        {R"(<text wrap="true">会员卡号：{会员卡号}</text>)", true},
    };
    for (const Case &c : cases) {
        const QByteArray xml = QByteArray(R"(<kvreport><page width="76" height="0"/><title height="5">)") + c.element +
                               "</title></kvreport>";
        const auto t = parseReportTemplate(xml);
        ASSERT_TRUE(t) << c.element;
        EXPECT_EQ(t->bands[ReportTemplate::Title]->elements[0].wrap, c.wrap) << c.element;
    }
}

TEST_F(ReportTest, WrappedTextsGrowTheirBandAndOthersAreCutOnOneLine)
{
    const QString longName = QStringLiteral("超长名字的高级全车镀晶封釉养护套餐服务");
    // Runs once as a roll (height 0) and once on a fixed page 100 high, where the layout of the
    // rows must be the same.
    for (double height : {0.0, 100.0}) {
        const QByteArray xml = QStringLiteral(R"(<kvreport><page width="50" height="%1" margin="2"/>
  <detail dataset="1" height="5">
    <text x="0" y="0" w="20" h="5">{1.s_name}</text>
    <text x="20" y="0" w="20" h="5" wrap="false">{1.s_name}</text>
    <text x="0" y="5" w="20" h="3">下一行</text>
    <line x1="0" y1="5" x2="40" y2="5"/>
  </detail>
  <summary height="5"><text x="0" y="0" w="40" h="5">合计</text></summary></kvreport>)")
                                   .arg(height)
                                   .toUtf8();
        Report r;
        r.loadFromText(xml, QStringLiteral("t"));
        ReportDataset d;
        d.fields = {QStringLiteral("s_name")};
        d.rows = {{longName}, {QStringLiteral("洗车")}};
        r.setDataset(1, d);
        const QList<ReportPage> pages = r.pages();
        ASSERT_EQ(pages.size(), 1);
        const ReportPage &p = pages[0];
        // Three texts for each of the two rows plus the summary's 合计 make 7.
        ASSERT_EQ(p.texts.size(), 7);
        const ReportText &wrapped = p.texts[0];
        EXPECT_GT(wrapped.lines.size(), 1);
        EXPECT_TRUE(test::showsWhole(wrapped));
        const double grow = wrapped.rect.height() - 5;
        EXPECT_GT(grow, 0);
        // The unwrapped copy stays one line in its box, cut there.
        EXPECT_TRUE(p.texts[1].lines.isEmpty());
        // The unwrapped copy keeps its 20 by 5 box at x 20 + margin 2 = 22 and y = margin 2.
        EXPECT_EQ(p.texts[1].rect, QRectF(22, 2, 20, 5));
        EXPECT_FALSE(test::showsWhole(p.texts[1]));
        // What lies below moves down by the growth; the band is that much taller.
        EXPECT_DOUBLE_EQ(p.texts[2].rect.top(), 2 + 5 + grow);
        EXPECT_DOUBLE_EQ(p.lines[0].from.y(), 2 + 5 + grow);
        // The second row starts where the first row's band, now 5 + grow tall, ends.
        EXPECT_DOUBLE_EQ(p.texts[3].rect.top(), 2 + 5 + grow); // the second row
        EXPECT_TRUE(p.texts[3].lines.isEmpty());              // fits on one line
        // The summary follows two detail rows, 5 + grow and 5, after the 2 mm margin.
        EXPECT_DOUBLE_EQ(p.texts[6].rect.top(), 2 + 10 + grow);
        if (height == 0) {
            // Only the roll's height follows its content: margins 2 + 2 and bands 5 + grow, 5 and
            // 5.
            EXPECT_DOUBLE_EQ(p.height, 2 + 15 + grow + 2);
        }
    }
}

TEST_F(ReportTest, SaleRollPrintsALongServiceNameAndRemarkWhole)
{
    test::installDefaultTemplates();
    Report r;
    r.load(QStringLiteral("report/Consumption0.rmf"));
    const QString service = QStringLiteral("全车镀晶封釉内饰深度清洁消毒除味养护服务");
    const QString remark = QStringLiteral("客户要求下次保养时提前一天电话通知并预约上午九点到店施工");
    ASSERT_EQ(service.size(), 20);
    // Takes the first 25 characters of the remark, the number it can hold after its 备注： label.
    ASSERT_EQ(remark.size(), 28); // 25 characters after the remark's own label
    const QString remark25 = remark.left(25);
    r.setVariable(QStringLiteral("备注"), remark25);
    r.setVariable(QStringLiteral("操作员"), QStringLiteral("管理员"));
    r.setDataset(1, test::serviceLines({{service, "30", "2", "60", "小李、小王、小张"},
                                        {"打蜡", "100", "1", "100", "小王"}}));
    const QList<ReportPage> pages = r.pages();
    ASSERT_EQ(pages.size(), 1);
    const ReportPage &p = pages[0];
    // A 20-character service name and the labelled 25-character remark must each be shown in full.
    for (const QString &whole : {service, QStringLiteral("备注：") + remark25}) {
        const ReportText *t = textOf(p, whole);
        ASSERT_NE(t, nullptr) << whole.toStdString();
        EXPECT_TRUE(test::showsWhole(*t));
    }
    // Nothing overlaps: every text of the page starts at or below the bottom of the one before
    // it in the same column.
    const ReportText *name = textOf(p, service);
    const ReportText *next = textOf(p, QStringLiteral("打蜡"));
    ASSERT_NE(next, nullptr);
    // The small allowance absorbs floating-point rounding when one box ends exactly where the next
    // begins.
    EXPECT_GE(next->rect.top() + 1e-9, name->rect.bottom());
    const ReportText *rem = textOf(p, QStringLiteral("备注：") + remark25);
    const ReportText *op = textOf(p, QStringLiteral("操作员：管理员"));
    ASSERT_NE(op, nullptr);
    EXPECT_GE(op->rect.top() + 1e-9, rem->rect.bottom());
    // The roll's height reaches at least the bottom of the last text, so nothing is drawn off the
    // end.
    EXPECT_GE(p.height, op->rect.bottom());
    // Every text that wraps shows whole.
    for (const ReportText &t : p.texts)
        if (!t.lines.isEmpty()) {
            EXPECT_TRUE(test::showsWhole(t));
        }
}

namespace {

// Width of text in the element's own font family, size and weight, compared below against the
// element's width in millimetres.
double widthAt(const ReportElement &e, const QString &text)
{
    return test::reportTextWidth(e.family, e.size, e.bold, text);
}

} // namespace

TEST(ReportFiles, AmountAndCountColumnsHoldTheirLargestValue)
{
    const QDir dir(QStringLiteral(KV_SOURCE_DIR "/resources/report"));
    // Matches a text that is one placeholder for a field of dataset 1 to 3, optionally a sum and
    // optionally with a format, such as "{sum:1.zje|0.00}", capturing the field name zje.
    static const QRegularExpression single(QStringLiteral(R"(^\{\s*(?:sum:)?[1-3]\.(\w+)\s*(\|[^}]*)?\}$)"));
    static const QStringList money{"dj", "s_price", "p_s_price", "package_dj", "zje"};
    int columns = 0;
    for (const QString &name : dir.entryList({QStringLiteral("*.rmf")}, QDir::Files)) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const auto t = parseReportTemplate(f.readAll());
        ASSERT_TRUE(t) << name.toStdString();
        for (const auto &band : t->bands) {
            if (!band)
                continue;
            for (const ReportElement &e : band->elements) {
                const auto m = single.match(e.text);
                // Only texts of a single numeric field are measured; labels and other placeholders
                // are skipped.
                if (e.kind != ReportElement::Text || !m.hasMatch() || !isNumberField(m.captured(1)))
                    continue;
                // Money fields must hold "99999.00" and other numeric fields "9999".
                const QString widest = money.contains(m.captured(1).toLower()) ? QStringLiteral("99999.00")
                                                                               : QStringLiteral("9999");
                // Half a millimetre stays free on both sides.
                EXPECT_LE(widthAt(e, widest), e.w - 1 + 1e-9)
                    << name.toStdString() << " " << e.text.toStdString() << " is " << e.w << " mm wide";
                ++columns;
            }
        }
    }
    // More than 40 columns checked shows that the pattern really found the templates' number
    // columns.
    EXPECT_GT(columns, 40);
}

TEST_F(ReportTest, AnAmountOrACountIsNeverBrokenAcrossLines)
{
    Report r;
    r.loadFromText(R"(<kvreport><page width="40" height="0" margin="0"/>
  <detail dataset="1" height="5">
    <text x="0" y="0" w="8" h="5" size="8">{1.dj|0.00}</text>
    <text x="8" y="0" w="4" h="5" size="8">{1.sl}</text>
    <text x="12" y="0" w="8" h="5" size="8">{1.s_name}</text>
  </detail></kvreport>)",
                   QStringLiteral("t"));
    ReportDataset d;
    d.fields = {QStringLiteral("dj"), QStringLiteral("sl"), QStringLiteral("s_name")};
    d.rows = {{QStringLiteral("1288"), QStringLiteral("12345"), QStringLiteral("全车镀晶封釉养护")}};
    r.setDataset(1, d);
    const ReportPage p = r.pages().value(0);
    ASSERT_EQ(p.texts.size(), 3);
    // The |0.00 format turns 1288 into 1288.00, which must stay on one line in an 8 mm box.
    EXPECT_EQ(p.texts[0].text, QStringLiteral("1288.00"));
    EXPECT_TRUE(p.texts[0].lines.isEmpty());
    EXPECT_TRUE(p.texts[1].lines.isEmpty());
    // An eight-character name in the same 8 mm box still breaks over lines.
    EXPECT_GT(p.texts[2].lines.size(), 1); // a name still wraps
}

TEST_F(ReportTest, StackedWrappedTextsGrowTheirBandByTheirSum)
{
    const QString longName = QStringLiteral("超长名字的高级全车镀晶封釉养护套餐服务");
    Report r;
    r.loadFromText(R"(<kvreport><page width="30" height="0" margin="0"/>
  <detail dataset="1" height="12">
    <text x="0" y="0" w="20" h="5">{1.s_name}</text>
    <text x="0" y="5" w="20" h="5">{1.tcbz}</text>
    <text x="20" y="0" w="10" h="5">右边</text>
    <line x1="0" y1="11" x2="30" y2="11"/>
  </detail>
  <summary height="5"><text x="0" y="0" w="30" h="5">合计</text></summary></kvreport>)",
                   QStringLiteral("t"));
    ReportDataset d;
    d.fields = {QStringLiteral("s_name"), QStringLiteral("tcbz")};
    d.rows = {{longName, longName}};
    r.setDataset(1, d);
    const ReportPage p = r.pages().value(0);
    ASSERT_EQ(p.texts.size(), 4);
    const ReportText &upper = p.texts[0], &lower = p.texts[1];
    ASSERT_GT(upper.lines.size(), 1);
    ASSERT_GT(lower.lines.size(), 1);
    // The band grows by the growth of the two stacked texts added together, not by the larger of
    // the two.
    const double grow = (upper.rect.height() - 5) + (lower.rect.height() - 5);
    EXPECT_GE(lower.rect.top() + 1e-9, upper.rect.bottom());
    // A text beside the wrapped one, at x 20, keeps its place because nothing above it grew.
    EXPECT_DOUBLE_EQ(p.texts[2].rect.top(), 0); // beside, not under: it stays
    ASSERT_EQ(p.lines.size(), 1);
    EXPECT_GE(p.lines[0].from.y() + 1e-9, lower.rect.bottom());
    // The line at y 11 moves down by both growths, so it stays under the lower text.
    EXPECT_DOUBLE_EQ(p.lines[0].from.y(), 11 + grow);
    // The summary starts after the grown 12 mm detail band.
    EXPECT_DOUBLE_EQ(p.texts[3].rect.top(), 12 + grow);
}

namespace {

// A dataset of n sample rows of the template's fields.
ReportDataset sampleRows(const ReportDatasetFields &fields, int n)
{
    // Each row takes sampleFieldValue(f, row % 2), so the rows alternate between two sample
    // values.
    ReportDataset d;
    d.fields = fields.fields;
    for (int row = 0; row < n; ++row) {
        QStringList values;
        for (const QString &f : fields.fields)
            values << sampleFieldValue(f, row % 2);
        d.rows << values;
    }
    return d;
}

} // namespace

TEST_F(ReportTest, BillFormsHoldFiveLinesAndRunOnUnderTheirHeadings)
{
    test::installDefaultTemplates();
    for (const char *base : {"Member", "Card", "Package", "Card_T", "Package_T", "Consumption"})
        for (int layout : {1, 2}) {
            const QString file = QStringLiteral("report/%1%2.rmf").arg(QString::fromLatin1(base)).arg(layout);
            // Lists the template's variables and, for each of its three datasets, the fields it
            // uses; a dataset the template does not use has no fields.
            const ReportFields fields = reportFields(file);
            QList<int> sets;
            for (int n = 0; n < 3; ++n)
                if (!fields.datasets[n].fields.isEmpty())
                    sets << n;
            // A form with no dataset is laid out once with no rows; one dataset gets 5 rows; three
            // datasets get several splits of 5 rows among them; two datasets keep the single empty
            // split.
            QList<QList<int>> splits{{0, 0, 0}};
            if (sets.size() == 1)
                splits = {{5, 0, 0}};
            else if (sets.size() == 3)
                splits = {{5, 0, 0}, {0, 5, 0}, {0, 0, 5}, {3, 2, 0}, {2, 2, 1}, {1, 1, 3}};
            for (const QList<int> &split : splits) {
                Report r;
                r.load(file);
                for (const QString &v : fields.variables)
                    r.setVariable(v, sampleValue(v));
                // An empty remark keeps the summary from growing, so the five lines alone decide
                // whether one sheet suffices.
                r.setVariable(QStringLiteral("备注"), QString());
                for (int n : sets)
                    r.setDataset(n + 1, sampleRows(fields.datasets[n], split[n]));
                const QList<ReportPage> pages = r.pages();
                EXPECT_EQ(pages.size(), 1) << file.toStdString() << " with " << split[0] << "+" << split[1] << "+"
                                           << split[2] << " lines";
                // Every text ends within its page's height.
                for (const ReportPage &p : pages)
                    for (const ReportText &t : p.texts)
                        EXPECT_LE(t.rect.bottom(), p.height + 1e-9) << file.toStdString();
            }
            // A form without a dataset has no rows that could run onto a second sheet.
            if (sets.isEmpty())
                continue;
            // More lines run onto the next sheet, which starts with the form's title, marked
            // as going on, and then the column headings again.
            Report r;
            r.load(file);
            // 20 rows for layout 1 and 80 for layout 2 are enough to overflow the first sheet, as
            // the check below requires.
            r.setDataset(sets[0] + 1, sampleRows(fields.datasets[sets[0]], layout == 1 ? 20 : 80));
            const QList<ReportPage> pages = r.pages();
            ASSERT_GT(pages.size(), 1) << file.toStdString();
            const QString heading = pages[0].texts.value(0).text; // the form's title
            EXPECT_EQ(pages[1].texts.value(0).text, heading + QStringLiteral("（续）")) << file.toStdString();
            int headingsOn1 = 0;
            // The first text on the first sheet containing 名称 or 项目 is taken as the column
            // heading.
            const QString first = QStringList(pages[0].textList()).filter(QRegularExpression(QStringLiteral("名称|项目"))).value(0);
            ASSERT_FALSE(first.isEmpty()) << file.toStdString();
            for (const ReportText &t : pages[1].texts)
                headingsOn1 += t.text == first;
            // The heading appears exactly once on the second sheet.
            EXPECT_EQ(headingsOn1, 1) << file.toStdString();
            // Under the title, where the first sheet has them.
            EXPECT_EQ(pages[1].textList().indexOf(first), pages[0].textList().indexOf(first)) << file.toStdString();
        }
}

// Amounts as large as a till takes, in every amount of every template the program ships:
// each shows every digit on one line inside its box, at 6 points or more.
TEST_F(ReportTest, EveryAmountOfEveryShippedTemplateShowsEveryDigitOnOneLine)
{
    test::installDefaultTemplates();
    // Matches amounts with two decimals in the sample variable values, which are replaced by the
    // large test amount.
    static const QRegularExpression amount(QStringLiteral(R"(\d+\.\d\d)"));
    static const QStringList money{"dj", "s_price", "p_s_price", "package_dj", "zje"};
    for (const ReportTemplateEntry &entry : reportTemplates())
        for (const QString &value : {QStringLiteral("128880.00"), QStringLiteral("9999999.99")}) {
            SCOPED_TRACE(entry.file.toStdString() + " " + value.toStdString());
            const ReportFields fields = reportFields(entry.file);
            Report r;
            r.load(entry.file);
            for (const QString &v : fields.variables) // only the amounts' samples hold one
                r.setVariable(v, QString(sampleValue(v)).replace(amount, value));
            for (int n = 0; n < 3; ++n) {
                if (fields.datasets[n].fields.isEmpty())
                    continue;
                ReportDataset d;
                d.fields = fields.datasets[n].fields;
                QStringList row;
                for (const QString &f : d.fields)
                    row << (money.contains(f.toLower()) ? value : sampleFieldValue(f, 0));
                d.rows << row;
                r.setDataset(n + 1, d);
            }
            int amounts = 0;
            for (const ReportPage &p : r.pages())
                for (const ReportText &t : p.texts) {
                    if (!t.text.contains(value))
                        continue;
                    ++amounts;
                    EXPECT_TRUE(t.lines.isEmpty()) << t.text.toStdString() << " is broken over lines";
                    EXPECT_GE(t.size, SmallestFigureSize) << t.text.toStdString();
                    // whole stays false because each amount fits its box at some size of 6 points
                    // or more, rather than being drawn past its box at the smallest size.
                    EXPECT_FALSE(t.whole) << t.text.toStdString();
                    EXPECT_TRUE(test::showsWhole(t));
                }
            // Each template must show the amount at least once, so the checks above are never
            // skipped for all its texts.
            EXPECT_GT(amounts, 0);
        }
}

// A figure too long for its box shrinks until it fits, no smaller than 6 points, and past
// that is drawn whole; a word keeps its size and is cut; a wrapped text keeps a number whole.
TEST_F(ReportTest, AFigureTooLongForItsBoxShrinksAndIsNeverCut)
{
    Report r;
    r.loadFromText(R"(<kvreport><page width="60" height="0" margin="0"/>
  <title height="5">
    <text x="0" y="0" w="12" h="5" size="8" align="right">{a}</text>
    <text x="12" y="0" w="6" h="5" size="8" align="right">{a}</text>
    <text x="18" y="0" w="10" h="5" size="8">{b}</text>
    <text x="28" y="0" w="14" h="5" size="8" align="right">{c}</text>
    <text x="42" y="0" w="12" h="5" size="8" wrap="true">{d}</text>
  </title></kvreport>)",
                   QStringLiteral("t"));
    r.setVariable(QStringLiteral("a"), QStringLiteral("128880.00"));
    r.setVariable(QStringLiteral("b"), QStringLiteral("全车镀晶封釉养护"));
    r.setVariable(QStringLiteral("c"), QStringLiteral("1288.00"));
    r.setVariable(QStringLiteral("d"), QStringLiteral("金额 12345678901"));
    const ReportPage p = r.pages().value(0);
    ASSERT_EQ(p.texts.size(), 5);
    // The same figure goes into a 12 mm box and a 6 mm box, a word into 10 mm and a shorter figure
    // into 14 mm, all at 8 points.
    const ReportText &shrunk = p.texts[0], &tiny = p.texts[1], &word = p.texts[2], &fits = p.texts[3];
    EXPECT_EQ(shrunk.text, QStringLiteral("128880.00"));
    // "128880.00" does not fit 12 mm less 1 mm at 8 points, so its size is reduced.
    EXPECT_LT(shrunk.size, 8);
    EXPECT_GE(shrunk.size, SmallestFigureSize);
    EXPECT_FALSE(shrunk.whole);
    EXPECT_TRUE(test::showsWhole(shrunk));
    // As large as it fits: a tenth of a point more does not.
    EXPECT_GT(test::reportTextWidth(shrunk.family, shrunk.size + 0.1, false, shrunk.text), shrunk.rect.width() - 1);
    // Even at the smallest size the figure does not fit 6 mm, so it stays at that size and is
    // marked to be drawn whole past its box.
    EXPECT_DOUBLE_EQ(tiny.size, SmallestFigureSize);
    EXPECT_TRUE(tiny.whole);
    // A word is never shrunk: it keeps 8 points and is cut at its box.
    EXPECT_DOUBLE_EQ(word.size, 8);
    EXPECT_FALSE(word.whole);
    EXPECT_FALSE(test::showsWhole(word));
    // "1288.00" fits its 14 mm box at 8 points, so its size is left alone.
    EXPECT_DOUBLE_EQ(fits.size, 8);
    const ReportText &wrapped = p.texts[4];
    ASSERT_EQ(wrapped.lines.size(), 2);
    // The wrap breaks at the space, keeping the eleven digits together on the second line instead
    // of splitting them.
    EXPECT_EQ(wrapped.lines[1], QStringLiteral("12345678901"));
}
