#include "widgets/Report.h"
#include "ReceiptSupport.h"
#include "TestDb.h"
#include "util/AppPaths.h"
#include "util/Dialogs.h"
#include <QDir>
#include <QFile>
#include <QSqlQuery>

using namespace kv;
using namespace kv::widgets;

namespace {

class ReportTest : public test::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        reportseam::install();
    }
    void TearDown() override
    {
        reportseam::uninstall();
        UiTest::TearDown();
    }
    void writeFile(const QString &relative, const QByteArray &data)
    {
        QDir(programDir()).mkpath(QFileInfo(relative).path());
        QFile f(paths::programFile(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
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

const QByteArray Small = R"(<?xml version="1.0" encoding="UTF-8"?>
<kvreport version="1">
  <page width="80" height="0" margin="2"/>
  <title height="5"><text x="0" y="0" w="70" h="5">姓名：{会员姓名}</text></title>
  <header dataset="1" height="4"><text x="0" y="0" w="70" h="4">项目</text></header>
  <detail dataset="1" height="4"><text x="0" y="0" w="40" h="4">{1.s_name}</text><text x="40" y="0" w="30" h="4">{1.zje|0.00}</text></detail>
  <footer dataset="1" height="4"><text x="0" y="0" w="70" h="4">共{count:1}项 {sum:1.zje|0.00}</text></footer>
  <summary height="6"><text x="0" y="0" w="70" h="5">{{备注}}{备注}</text><line x1="0" y1="5" x2="70" y2="5"/></summary>
</kvreport>)";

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
    EXPECT_EQ(pages[0].textList(), (QStringList{"姓名：张三", "项目", "洗车", "30.00", "打蜡", "100.50", "共2项 130.50",
                                                "{备注}无"}));
    // A roll is as long as its bands and margins: 5 + 4 + 2*4 + 4 + 6 + 2*2.
    EXPECT_DOUBLE_EQ(pages[0].height, 31);
    EXPECT_EQ(pages[0].texts[2].rect, QRectF(2, 11, 40, 4));
    EXPECT_EQ(pages[0].lines.size(), 1);
}

TEST_F(ReportTest, DatasetWithoutRowsPrintsNoneOfItsBands)
{
    Report r;
    r.loadFromText(Small, QStringLiteral("t"));
    EXPECT_EQ(r.pages()[0].textList(), (QStringList{"姓名：", "{备注}"}));
}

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
    t.replace(R"(height="0" margin="2")", R"(height="30" margin="2")");
    Report r;
    r.loadFromText(t, QStringLiteral("t"));
    r.setDataset(1, lines({{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"e", "5"}}));
    const QList<ReportPage> pages = r.pages();
    ASSERT_EQ(pages.size(), 2);
    // 2 + 5 + 4 + four rows reach 27; the fifth row would pass 28.
    EXPECT_EQ(pages[0].textList().mid(2), (QStringList{"a", "1.00", "b", "2.00", "c", "3.00", "d", "4.00"}));
    EXPECT_EQ(pages[1].textList(), (QStringList{"e", "5.00", "共5项 15.00", "{备注}"}));
    EXPECT_DOUBLE_EQ(pages[1].texts[0].rect.top(), 2);
}

TEST_F(ReportTest, FilesAreFoundWithoutRegardToCaseAndRefusedWhenNotTemplates)
{
    writeFile(QStringLiteral("Report/card0.RMF"), Small);
    EXPECT_EQ(errorOf(QStringLiteral("report/Card0.rmf")), QString());
    EXPECT_EQ(errorOf(QStringLiteral("report/Card1.rmf")), QStringLiteral("报表模板文件不存在：report/Card1.rmf"));

    const QByteArray refused[] = {
        QByteArray("TRMReport\x00\x01\x02\xff\xfe binary", 22),
        QByteArray("<kvreport><title height=\"5\"><text>open"),
        QByteArray("<report/>"),
        QByteArray("<kvreport><detail dataset=\"4\" height=\"3\"/></kvreport>"),
        QByteArray("<kvreport><title height=\"x\"/></kvreport>"),
    };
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
    reportseam::install(pdfDir);
    writeFile(QStringLiteral("report/Card0.rmf"), Small);
    Report r;
    r.load(QStringLiteral("report/Card0.rmf"));
    r.setVariable(QStringLiteral("会员姓名"), QStringLiteral("李四"));
    r.print();
    r.preview();
    ASSERT_EQ(reportseam::runs().size(), 2);
    EXPECT_FALSE(reportseam::runs()[0].preview);
    EXPECT_TRUE(reportseam::runs()[1].preview);
    EXPECT_EQ(reportseam::runs()[0].pages[0].texts[0].text, QStringLiteral("姓名：李四"));
    EXPECT_GT(QFileInfo(pdfDir + QStringLiteral("/Card0.pdf")).size(), 500);
    // The preview went through the dialog seam.
    ASSERT_FALSE(ui::seam::shown().isEmpty());
    EXPECT_EQ(ui::seam::shown().last().text, QStringLiteral("PrintPreview"));
}

TEST_F(ReportTest, APrinterThatIsNotInstalledIsRefusedNotReplaced)
{
    QByteArray xml = Small;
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
    EXPECT_TRUE(reportseam::runs().isEmpty());
}

TEST_F(ReportTest, FilledConsumptionRollShowsEveryValue)
{
    test::installDefaultTemplates();
    Report r;
    r.load(QStringLiteral("report/Consumption0.rmf"));
    r.setVariable(QStringLiteral("会员卡号"), QStringLiteral("0000012"));
    r.setVariable(QStringLiteral("会员姓名"), QStringLiteral("王五"));
    r.setVariable(QStringLiteral("消费总额"), QStringLiteral("160.00元"));
    r.setVariable(QStringLiteral("找零金额"), QStringLiteral("找零金额：40.00元"));
    r.setVariable(QStringLiteral("车牌号码"), QStringLiteral("粤B12345"));
    ReportDataset services;
    services.fields = {"s_name", "dj", "sl", "zje", "tcbz"};
    services.rows = {{"精致洗车", "30", "2", "60", "小李"}, {"打蜡", "100", "1", "100", "小王"}};
    r.setDataset(1, services);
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
    EXPECT_DOUBLE_EQ(pages[0].width, 76);
}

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
            EXPECT_EQ(r.pageHeight() == 0, layout == 0) << name.toStdString();
            ++n;
        }
    EXPECT_EQ(n, 18);
}

class ReportQueryTest : public test::DbTest {};

TEST_F(ReportQueryTest, DatasetFromAQueryKeepsExactAmounts)
{
    for (bool exact : {true, false}) {
        QSqlQuery q(data::sharedConnection());
        if (exact)
            q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        ASSERT_TRUE(q.exec("select 'a' as s_name, 12.3400::numeric(19,4) as zje, 3 as n union all "
                           "select 'b', 0.0001, 4 order by 1"));
        const ReportDataset d = ReportDataset::fromQuery(q);
        EXPECT_EQ(d.fields, (QStringList{"s_name", "zje", "n"}));
        ASSERT_EQ(d.rows.size(), 2);
        EXPECT_EQ(d.rows[0], (QStringList{"a", "12.34", "3"}));
        EXPECT_EQ(d.rows[1], (QStringList{"b", "0.0001", "4"}));
        EXPECT_EQ(d.fieldIndex("ZJE"), 1);
    }
}
