// Sheets at their largest: the time and peak memory to read a 65,535-row, 13-column sheet
// in each format (goal under 3 s and 300 MB), each beside the bare parse of the same file
// (goal at most 1.3 times it for .xlsx, 1.2 times for .xls);
// a 65,535 x 50 sheet of one repeated text, which packs very tightly and is read; a small
// workbook whose shared texts inflate to 490 MB, declared as such or as 1 MB, refused with
// "工作簿解压后过大" (goal under 1 s and 300 MB); then 10,000 member rows imported through
// TF_M_InputMerber_New (goal under 60 s) beside the same rows written as plain statements,
// one transaction per row.
//
// Usage: kv_bench_sheets [cluster info file] [rows] [members]
// The cluster info file is the one kv_test_cluster writes (default: $KV_TEST_CLUSTER);
// a scratch copy of its kv_template database is made and dropped. The .xls is written
// with Debian's python3-xlwt; without it that format is left out.
// kv_bench_sheets read <file> is the child that reads one file in a process of its own.
#include "data/Session.h"
#include "data/TDM.h"
#include "data/TMyADOQuery.h"
#include "data/TRmoHelper.h"
#include "members/TF_M_InputMerber_New.h"
#include "util/Dialogs.h"
#include "util/SheetReader.h"
#include "BenchSupport.h"
#include "SheetFile.h"
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <cstdio>
#include <functional>
#include <freexl.h>
#include <sys/resource.h>
#include <xlsxwriter.h>

using namespace kv;
using bench::ms;

namespace {

// CPU time of the process so far: the figure a busy machine disturbs least.
double cpuMs()
{
    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
}

// The process's own peak: ru_maxrss keeps the peak of the parent the child was forked
// from, VmHWM starts again with the program.
double peakMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_maxrss) / 1024.0;
}

// Member-like rows: texts, numbers and dates as a shop's sheet holds them.
bool writeXlsx(const QString &path, int rows)
{
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    const QByteArray name = path.toLocal8Bit();
    lxw_workbook *wb = workbook_new_opt(name.constData(), &options);
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    lxw_format *date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy-mm-dd");
    const char *titles[] = {"会员卡号", "车主姓名", "会员卡类型", "会员积分", "卡内余额", "累计消费", "加入日期",
                            "会员生日", "到期日期", "联系电话", "备注",       "车牌号码", "联系地址"};
    for (int c = 0; c < 13; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), titles[c], nullptr);
    for (int r = 1; r < rows; ++r) {
        const lxw_row_t row = lxw_row_t(r);
        lxw_datetime joined = {2020 + r % 5, 1 + r % 12, 1 + r % 28, 0, 0, 0};
        lxw_datetime born = {1970 + r % 30, 1 + r % 12, 1 + r % 28, 0, 0, 0};
        worksheet_write_string(ws, row, 0, QByteArray::number(1000000 + r).constData(), nullptr);
        worksheet_write_string(ws, row, 1, QStringLiteral("会员%1").arg(r).toUtf8().constData(), nullptr);
        worksheet_write_string(ws, row, 2, r % 3 ? "金卡" : "银卡", nullptr);
        worksheet_write_number(ws, row, 3, r % 500, nullptr);
        worksheet_write_number(ws, row, 4, (r % 1000) + 0.5, nullptr);
        worksheet_write_number(ws, row, 5, r % 3000, nullptr);
        worksheet_write_datetime(ws, row, 6, &joined, date);
        worksheet_write_datetime(ws, row, 7, &born, date);
        worksheet_write_string(ws, row, 8, "", nullptr);
        worksheet_write_number(ws, row, 9, 13800000000.0 + r, nullptr);
        worksheet_write_string(ws, row, 10, "导入", nullptr);
        worksheet_write_string(ws, row, 11, QStringLiteral("粤B%1").arg(10000 + r).toUtf8().constData(), nullptr);
        worksheet_write_string(ws, row, 12, "深圳市南山区", nullptr);
    }
    return workbook_close(wb) == LXW_NO_ERROR;
}

// Every cell of a full sheet the same text, as libxlsxwriter writes it: one shared text.
bool writeSameText(const QString &path)
{
    const QByteArray name = path.toLocal8Bit();
    lxw_workbook *wb = workbook_new(name.constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    for (int r = 0; r < SheetReader::MaxRows; ++r)
        for (int c = 0; c < SheetReader::MaxColumns; ++c)
            worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), "同一个文本", nullptr);
    return workbook_close(wb) == LXW_NO_ERROR;
}

// About 1 MB of shared texts repeated to 490 MB, declaring its true size or 1 MB.
bool writeBomb(const QString &path, bool lying)
{
    QByteArray megabyte;
    while (megabyte.size() < (1 << 20))
        megabyte += "<si><t>同一个很长的文本</t></si>";
    test::PackedPart shared = {"xl/sharedStrings.xml", "<sst " + test::kMain + ">", megabyte, 490, "</sst>"};
    if (lying)
        shared.declared = 1 << 20;
    return test::writePackedZip(path, test::packedWorkbook(shared, test::packedSheetRows("<c t=\"s\"><v>0</v></c>", 1)));
}

bool writeXls(const QString &path, int rows)
{
    const QString script = QStringLiteral(
        "import sys, datetime, xlwt\n"
        "wb = xlwt.Workbook(encoding='utf-8'); ws = wb.add_sheet('s')\n"
        "d = xlwt.XFStyle(); d.num_format_str = 'yyyy-mm-dd'\n"
        "for c, t in enumerate(['会员卡号','车主姓名','会员卡类型','会员积分','卡内余额','累计消费','加入日期',"
        "'会员生日','到期日期','联系电话','备注','车牌号码','联系地址']): ws.write(0, c, t)\n"
        "for r in range(1, int(sys.argv[2])):\n"
        "    ws.write(r, 0, str(1000000 + r)); ws.write(r, 1, '会员%d' % r); ws.write(r, 2, '金卡' if r % 3 else '银卡')\n"
        "    ws.write(r, 3, r % 500); ws.write(r, 4, r % 1000 + 0.5); ws.write(r, 5, r % 3000)\n"
        "    ws.write(r, 6, datetime.date(2020 + r % 5, 1 + r % 12, 1 + r % 28), d)\n"
        "    ws.write(r, 7, datetime.date(1970 + r % 30, 1 + r % 12, 1 + r % 28), d)\n"
        "    ws.write(r, 9, 13800000000 + r); ws.write(r, 10, '导入'); ws.write(r, 11, '粤B%d' % (10000 + r))\n"
        "    ws.write(r, 12, '深圳市南山区')\n"
        "wb.save(sys.argv[1])\n");
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path, QString::number(rows)});
    return p.waitForFinished(600000) && p.exitCode() == 0 && QFile::exists(path);
}

// The same file parsed without keeping anything: every cell's value from libfreexl, or
// every token of the sheet's XML. The parts the reader reads are inflated once, before
// the first walk; only the walk is timed.
double bareRead(const QString &path, QList<QByteArray> &xml)
{
    QElapsedTimer t;
    t.start();
    if (path.endsWith(QLatin1String(".xls"))) {
        const void *h = nullptr;
        if (freexl_open(QFile::encodeName(path).constData(), &h) != FREEXL_OK)
            return -1;
        unsigned int rows = 0;
        unsigned short cols = 0;
        freexl_select_active_worksheet(h, 0);
        freexl_worksheet_dimensions(h, &rows, &cols);
        for (unsigned int r = 0; r < rows; ++r)
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                freexl_get_cell_value(h, r, c, &v);
            }
        freexl_close(h);
        return ms(t);
    }
    if (xml.isEmpty()) {
        const char *const parts[] = {"xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/sharedStrings.xml",
                                     "xl/styles.xml", "xl/worksheets/sheet1.xml"};
        for (const char *part : parts) {
            QProcess unzip;
            unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QString::fromLatin1(part)});
            unzip.waitForFinished(120000);
            xml << unzip.readAllStandardOutput();
        }
    }
    t.restart();
    qint64 tokens = 0;
    for (const QByteArray &bytes : std::as_const(xml)) {
        QXmlStreamReader x(bytes);
        while (!x.atEnd()) {
            x.readNext();
            ++tokens;
        }
    }
    return tokens > 0 ? ms(t) : -1;
}

// Three reads, each followed by its bare parse, so that each pair shares the machine's
// load of the moment; the medians are printed. The peak memory is the first read's.
int readChild(const QString &path)
{
    const int runs = 3;
    std::vector<double> reads, cpus, bares, bareCpus;
    double peak = 0;
    int rows = 0, columns = 0;
    QList<QByteArray> xml;
    for (int i = 0; i < runs; ++i) {
        {
            QElapsedTimer t;
            t.start();
            const double cpu0 = cpuMs();
            SheetReader r;
            QString error;
            if (!r.open(path, &error)) {
                std::printf("  refused in %.0f ms (%.0f ms CPU), peak memory %.1f MB: %s\n", ms(t), cpuMs() - cpu0,
                            peakMb(), error.toUtf8().constData());
                return 1;
            }
            reads.push_back(ms(t));
            cpus.push_back(cpuMs() - cpu0);
            if (i == 0) {
                peak = peakMb();
                rows = r.rowCount();
                columns = r.columnCount();
            }
        }
        const double cpu1 = cpuMs();
        bares.push_back(bareRead(path, xml));
        bareCpus.push_back(cpuMs() - cpu1);
    }
    const double read = bench::median(reads), cpu = bench::median(cpus);
    const double bare = bench::median(bares), bareCpu = bench::median(bareCpus);
    std::printf("  read: %.0f ms (%.0f ms CPU; goal < 3000 ms), %d rows x %d columns, peak memory %.1f MB (goal < 300 MB)\n",
                read, cpu, rows, columns, peak);
    const double goal = path.endsWith(QLatin1String(".xls")) ? 1.2 : 1.3;
    std::printf("  bare parse of the same file, nothing kept: %.0f ms (%.0f ms CPU); read x%.2f of it (CPU x%.2f), "
                "goal at most x%.1f%s\n",
                bare, bareCpu, bare > 0 ? read / bare : 0.0, bareCpu > 0 ? cpu / bareCpu : 0.0, goal,
                bare > 0 && cpu <= goal * bareCpu ? "" : "  ** over **");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == u"read")
        return readChild(args.value(2));
    const QString infoPath = args.value(1, QString::fromLocal8Bit(qgetenv("KV_TEST_CLUSTER")));
    const int rows = args.value(2, QStringLiteral("65535")).toInt();
    const int members = args.value(3, QStringLiteral("10000")).toInt();
    if (infoPath.isEmpty()) {
        std::fprintf(stderr, "usage: kv_bench_sheets <cluster info file> [rows] [members]\n");
        return 2;
    }
    QTemporaryDir dir;
    for (const char *kind : {"xlsx", "xls"}) {
        const QString path = dir.filePath(QStringLiteral("sheet.") + QLatin1String(kind));
        const bool written = QLatin1String(kind) == QLatin1String("xlsx") ? writeXlsx(path, rows) : writeXls(path, rows);
        std::printf(".%s, %d rows x 13 columns, %.1f MB on disk\n", kind, rows, QFile(path).size() / 1048576.0);
        if (!written) {
            std::printf("  not written (python3-xlwt missing?)\n");
            continue;
        }
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("read"), path});
        child.waitForFinished(600000);
    }
    const struct {
        const char *what;
        std::function<bool(const QString &)> write;
    } extremes[] = {
        {"65,535 x 50 of one repeated text (goal: read)", writeSameText},
        {"shared texts of 490 MB, declared (goal: refused under 1 s and 300 MB)",
         [](const QString &p) { return writeBomb(p, false); }},
        {"shared texts of 490 MB, declared as 1 MB (goal: refused under 1 s and 300 MB)",
         [](const QString &p) { return writeBomb(p, true); }},
    };
    for (const auto &e : extremes) {
        const QString path = dir.filePath(QStringLiteral("extreme.xlsx"));
        QFile::remove(path);
        const bool written = e.write(path);
        std::printf("%s, %.2f MB on disk\n", e.what, QFile(path).size() / 1048576.0);
        if (!written)
            continue;
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("read"), path});
        child.waitForFinished(600000);
    }

    ui::seam::install(); // nothing modal may stop the run
    int rc = 0;
    try {
        bench::ScratchDatabase scratch(infoPath, QStringLiteral("kv_bench_sheets"));
        QSqlDatabase db = scratch.open(QString::fromLatin1(data::SharedConnection));
        data::TRmoHelper helper(0);
        helper.setConnection(db);
        data::TRmoHelper::setGlobal(&helper);
        {
            data::TDM dm;
            dm.attachShared(&helper);
            data::setDm(&dm);
            data::session().CurrentUser = QStringLiteral("admin");
            const QString path = dir.filePath(QStringLiteral("members.xlsx"));
            writeXlsx(path, members + 1);

            members::TF_M_InputMerber_New w;
            w.show();
            ui::seam::file(path);
            w.findChild<QPushButton *>(QStringLiteral("SpeedButton1"))->click();
            QElapsedTimer t;
            t.start();
            const double importCpu0 = cpuMs();
            w.findChild<QPushButton *>(QStringLiteral("SpeedButton2"))->click();
            const double imported = ms(t), importCpu = cpuMs() - importCpu0;
            data::TMyADOQuery q;
            q.setSql(QStringLiteral("select count(*) from Member"));
            q.Open();
            std::printf("member import, %d rows with car, balance and points: %.1f s (%.1f s CPU in the program; "
                        "goal < 60 s), %d members\n",
                        members, imported / 1000.0, importCpu / 1000.0, q.Fields(0).AsInteger());
            q.Close();

            // The same rows as plain statements, one transaction per row: the member, its
            // car, the opening balance's ledger and payment rows with the member's totals,
            // and the opening points with the member's points.
            QSqlQuery m(db), c(db), a(db), f(db), mm(db), p(db), mp(db);
            // Every column the import fills, with the values of the sheet's row: the texts
            // land in the member search's trigram index, which is most of a row's cost.
            m.prepare(QStringLiteral("insert into Member (Member_ID, Member_Name, Member_Name_Code, Member_Add, "
                                     "Member_Birthday, Member_Birthday_zt, Member_Integral, Member_zt, Member_Tel, "
                                     "Member_EndDate, Member_Money, Member_Card_Type, Member_Staff, Member_Skin, "
                                     "Member_Nursing, Member_bz, Member_xfje, Chain_ID, Chain_Name, Member_U_ID, "
                                     "Member_Pass, Member_JoinDate, jsr_id, jsr_name) "
                                     "values (?, ?, ?, '深圳市南山区', ?, 0, 0, 0, ?, '', 0, ?, '', ?, '', '导入', ?, "
                                     "'', '', '', '', ?, '', '')"));
            c.prepare(QStringLiteral("insert into M_CarBasic (M_CarNO, CarType, EngineNO, ShelfNO, ProduceDate, Mileage, "
                                     "InsuranceDate, CensorDate, bz, M_ID) "
                                     "values (?, '', '', '', '', '', '', '', '导入会员时添加', ?)"));
            a.prepare(QStringLiteral("insert into Member_Account (Member_ID, Date_Time, Chain_ID, Chain_Name, YS, SS, "
                                     "Card_Money, XJ, BZ, NR, U_Name, Consumption_ZT, Consumption_Integral) "
                                     "values (?, ?, '', '', ?, ?, ?, ?, '导入会员时交费', '导入会员时交费', 'admin', 1, ?)"));
            f.prepare(QStringLiteral("insert into Member_Account_FKJL (Member_ID, Date_Time, Chain_ID, Chain_Name, SS, "
                                     "XJ, BZ, U_Name, NR, Consumption_ZT, Fk_zt) "
                                     "values (?, ?, '', '', ?, ?, '导入会员时交费', 'admin', '导入会员时交费', 1, 0)"));
            mm.prepare(QStringLiteral("update Member set Member_YS = coalesce(Member_YS, 0) + ?, "
                                      "Member_SS = coalesce(Member_SS, 0) + ?, Member_Money = coalesce(Member_Money, 0) + ? "
                                      "where Member_ID = ?"));
            p.prepare(QStringLiteral("insert into Member_Integral (Member_ID, Date_Time, Integral_Add, Integral_Dec, "
                                     "Integral, U_Name, bz) values (?, ?, ?, 0, ?, 'admin', '导入会员时积分')"));
            mp.prepare(QStringLiteral("update Member set Member_Integral = coalesce(Member_Integral, 0) + ? "
                                      "where Member_ID = ?"));
            auto run = [](QSqlQuery &q, const QVariantList &values) {
                for (const QVariant &v : values)
                    q.addBindValue(v);
                if (!q.exec())
                    throw data::DbError::from(q.lastError(), q.lastQuery());
            };
            const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm"));
            t.restart();
            for (int r = 1; r <= members; ++r) {
                db.transaction();
                const QString card = QStringLiteral("B%1").arg(1000000 + r);
                const QString balance = QString::number((r % 1000) + 0.5, 'f', 1);
                const int points = r % 500;
                const QString plate = QStringLiteral("粤B%1").arg(10000 + r);
                const QDate joined(2020 + r % 5, 1 + r % 12, 1 + r % 28), born(1970 + r % 30, 1 + r % 12, 1 + r % 28);
                run(m, {card, QStringLiteral("会员%1").arg(r), QStringLiteral("HY%1").arg(r),
                        born.toString(QStringLiteral("MM-dd")), QString::number(13800000000LL + r),
                        r % 3 ? QStringLiteral("金卡") : QStringLiteral("银卡"), plate, QString::number(r % 3000),
                        joined.toString(QStringLiteral("yyyy-MM-dd"))});
                run(c, {plate, card});
                run(a, {card, now, balance, balance, balance, balance, points});
                run(f, {card, now, balance, balance});
                run(mm, {balance, balance, balance, card});
                if (points != 0) {
                    run(p, {card, now, points, points});
                    run(mp, {points, card});
                }
                db.commit();
            }
            const double bare = ms(t);
            std::printf("  bare: the same member, car, ledger, payment and points rows as plain statements: %.1f s "
                        "(program %.2fx; goal <= 2x)\n",
                        bare / 1000.0, imported / bare);
            data::setDm(nullptr);
        }
        data::TRmoHelper::setGlobal(nullptr);
        db.close();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        rc = 1;
    }
    QSqlDatabase::removeDatabase(QString::fromLatin1(data::SharedConnection));
    return rc;
}
