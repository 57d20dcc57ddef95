#include "widgets/Report.h"
#include "ReportUiTest.h"
#include "TestDb.h"
#include "CategoryLog.h"
#include "Patience.h"
#include "util/AppPaths.h"
#include <QDir>
#include <QFile>

using namespace kv;
using namespace kv::widgets;

namespace {

class ReportHostileTest : public test::ReportUiTest {};

// CPU time one hostile template may cost: far more than any takes, far less than an
// expansion without a bound would.
constexpr double MaxCpuMs = 5000;

QByteArray templateWith(const QByteArray &prolog, const QByteArray &text, const QByteArray &page = "width=\"80\" height=\"0\"")
{
    return prolog + "<kvreport version=\"1\"><page " + page + "/><title height=\"5\"><text x=\"0\" y=\"0\" w=\"70\" h=\"5\">"
           + text + "</text></title></kvreport>";
}

// Hostile template files: each is refused as unreadable, or read within its bounds, for
// a small bounded amount of work (the reading thread's CPU time, which no other load on
// the machine adds to), and what it prints never holds more than the file said.
TEST_F(ReportHostileTest, HostileTemplatesAreRefusedOrReadWithinTheirBounds)
{
    const QByteArray laughs = R"(<?xml version="1.0"?><!DOCTYPE kvreport [<!ENTITY a "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa">
<!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;"><!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">
<!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;"><!ENTITY e "&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;">
<!ENTITY f "&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;"><!ENTITY g "&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;">]>)";
    // Entities each under any per-entity limit, referenced many times over.
    const QByteArray wide = "<?xml version=\"1.0\"?><!DOCTYPE kvreport [<!ENTITY w \"" + QByteArray(3000, 'w') + "\">]>";
    const QByteArray external = R"(<?xml version="1.0"?><!DOCTYPE kvreport [<!ENTITY x SYSTEM "file:///etc/passwd">]>)";
    QByteArray deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<b>";
    struct Case {
        const char *name;
        QByteArray file;
        bool readable;
    };
    const Case cases[] = {
        {"nested entities", templateWith(laughs, "&g;"), false},
        {"one entity referenced many times", templateWith(wide, QByteArray("&w;").repeated(20000)), false},
        {"an outside entity", templateWith(external, "&x;"), false},
        {"elements 100,000 deep in a text", templateWith({}, deep + "x"), false},
        {"a file of 20 MB", templateWith({}, QByteArray(20 * 1024 * 1024, 'x')), false},
        {"a width that is not a number", templateWith({}, "x", "width=\"nan\" height=\"0\""), false},
        {"a width past any page", templateWith({}, "x", "width=\"1e309\" height=\"0\""), false},
        {"a negative height", templateWith({}, "x", "width=\"80\" height=\"-5\""), false},
        {"a dataset number out of range",
         "<kvreport version=\"1\"><page width=\"80\"/><detail dataset=\"99999999999\" height=\"4\"/></kvreport>", false},
        {"an unknown band", "<kvreport version=\"1\"><page width=\"80\"/><script/></kvreport>", false},
        {"cut off", templateWith({}, "x").left(60), false},
        {"not UTF-8", templateWith("<?xml version=\"1.0\" encoding=\"EBCDIC-XYZ\"?>", "x"), false},
        {"control characters in a text", templateWith({}, "a\x01\x1b[2Jb"), false},
        {"a tiny page with a tall band", templateWith({}, "x", "width=\"80\" height=\"1\" margin=\"0\""), true},
        {"a text of 100,000 characters", templateWith({}, QByteArray(100000, 'x')), true},
        {"a text of markup characters", templateWith({}, "&lt;b&gt;{{x}}&amp;"), true},
    };
    for (const Case &c : cases) {
        const double cpuBefore = test::threadCpuMs();
        QString error;
        qsizetype printed = 0;
        try {
            Report r;
            r.loadFromText(c.file, QStringLiteral("report/Card0.rmf"));
            for (const ReportPage &p : r.pages())
                for (const QString &s : p.textList())
                    printed += s.size();
        } catch (const ReportError &e) {
            error = e.text();
        }
        if (c.readable) {
            EXPECT_TRUE(error.isEmpty()) << c.name << ": " << error.toStdString();
            EXPECT_LE(printed, c.file.size()) << c.name;
        } else {
            EXPECT_EQ(error, QStringLiteral("报表模板文件格式不能识别：report/Card0.rmf")) << c.name;
        }
        EXPECT_LT(test::threadCpuMs() - cpuBefore, MaxCpuMs) << c.name;
    }
}

// A template file past the size a template may have is refused before it is read: one
// byte past the cap is all that is taken from it.
TEST_F(ReportHostileTest, ATemplateFilePastTheCapIsRefusedUnread)
{
    QDir(programDir()).mkpath(QStringLiteral("report"));
    QFile f(paths::programFile(QStringLiteral("report/Card0.rmf")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(qint64(3) * 1024 * 1024 * 1024)); // sparse: 3 GB that cost nothing on disk
    f.close();
    test::CategoryLog log("default");
    QString error;
    try {
        Report r;
        r.load(QStringLiteral("report/Card0.rmf"));
    } catch (const ReportError &e) {
        error = e.text();
    }
    EXPECT_EQ(error, QStringLiteral("报表模板文件格式不能识别：report/Card0.rmf"));
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].contains(QStringLiteral("of %1 bytes refused").arg(1024 * 1024 + 1))) << log.text().toStdString();
}

} // namespace
