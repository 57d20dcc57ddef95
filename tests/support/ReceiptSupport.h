#pragma once
#include "util/AppPaths.h"
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

namespace kv::test {

// The default receipt templates copied into the test's program folder.
inline void installDefaultTemplates()
{
    const QDir src(QStringLiteral(KV_SOURCE_DIR "/resources/report"));
    QDir(paths::programDir()).mkpath(QStringLiteral("report"));
    for (const QString &f : src.entryList({QStringLiteral("*.rmf")}, QDir::Files))
        QFile::copy(src.filePath(f), paths::programFile(QStringLiteral("report/") + f));
}

// Compares bytes with a file under tests/ of the source tree; KV_WRITE_GOLDEN=1 writes it.
inline void expectGolden(const QByteArray &actual, const QString &relativePath)
{
    const QString path = QStringLiteral(KV_SOURCE_DIR "/tests/") + relativePath;
    if (qEnvironmentVariableIntValue("KV_WRITE_GOLDEN")) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(actual);
        return;
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray expected = f.readAll();
    if (expected == actual)
        return;
    qsizetype i = 0;
    while (i < expected.size() && i < actual.size() && expected[i] == actual[i])
        ++i;
    ADD_FAILURE() << relativePath.toStdString() << ": differs at byte " << i << " (expected " << expected.size()
                  << " bytes, got " << actual.size() << ")\n expected: " << expected.mid(i, 32).toHex(' ').toStdString()
                  << "\n actual:   " << actual.mid(i, 32).toHex(' ').toStdString();
}

} // namespace kv::test

#include "TestDb.h"
#include "data/Session.h"
#include "data/TDM.h"
#include "devices/Receipt58.h"
#include "util/Settings.h"
#include "widgets/Report.h"
#include <QFontMetricsF>
#include <QImage>
#include <memory>

namespace kv::test {

// What the printer file got since the last call; the file is gone afterwards.
inline QByteArray takePrinted(const QString &printerFile)
{
    QFile f(printerFile);
    const QByteArray out = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    f.close();
    QFile::remove(printerFile);
    return out;
}

// Whether a laid-out text shows every one of its characters inside its box, measured as
// the report layout measures (600 dpi, the same font).
// The widths of a report's font in mm, measured as the layout measures (600 dpi).
inline double reportTextWidth(const QString &family, double size, bool bold, const QString &text)
{
    static QImage img = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        i.setDotsPerMeterX(int(600 / 0.0254));
        i.setDotsPerMeterY(int(600 / 0.0254));
        return i;
    }();
    QFont f(family.isEmpty() ? QStringLiteral("Noto Sans CJK SC") : family);
    f.setPointSizeF(size);
    f.setBold(bold);
    return QFontMetricsF(f, &img).horizontalAdvance(text) / (600 / 25.4);
}

inline ::testing::AssertionResult showsWhole(const widgets::ReportText &t)
{
    const double room = t.rect.width() - 1; // the text keeps 0.5 mm on both sides
    const QStringList lines = t.lines.isEmpty() ? QStringList{t.text} : t.lines;
    for (const QString &l : lines)
        if (reportTextWidth(t.family, t.size, t.bold, l) > room + 0.01)
            return ::testing::AssertionFailure() << t.text.toStdString() << ": a line is wider than its box";
    if (lines.join(QString()).remove(u' ') != QString(t.text).remove(u' '))
        return ::testing::AssertionFailure() << t.text.toStdString() << ": the lines lose characters";
    if (t.lines.size() * t.lineHeight > t.rect.height() + 0.01)
        return ::testing::AssertionFailure() << t.text.toStdString() << ": taller than its box";
    return ::testing::AssertionSuccess();
}

// Kind n prints after its save as raw 58 mm text with a title, a footer and the phone
// line on.
inline void useRawReceipt(int kind, bool phone = true)
{
    settings::write(settings::printAfter(kind), true);
    settings::write(settings::printLayout(kind), 3);
    settings::Receipt58 r;
    r.title1 = QStringLiteral("星光汽车美容");
    r.footer1 = QStringLiteral("谢谢惠顾");
    r.feedLines = 1;
    r.phone = phone;
    settings::writeReceipt58(kind, r);
}

// A database with the data module on it, the operator "收银员", a fixed receipt clock,
// reports recorded rather than printed and a file standing in for the receipt printer.
class ReceiptDbTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        m_dm = std::make_unique<data::TDM>();
        m_dm->attachShared(&helper());
        data::setDm(m_dm.get());
        data::session() = test::sessionWithEveryRight();
        data::session().CurrentUser = QStringLiteral("收银员");
        devices::setReceiptClock(QDateTime(QDate(2026, 3, 1), QTime(9, 5, 7)));
        widgets::reportseam::install();
        installDefaultTemplates();
        settings::write(settings::Print58_Printer, printerFile());
    }
    void TearDown() override
    {
        widgets::reportseam::uninstall();
        devices::setReceiptClock(QDateTime());
        data::setDm(nullptr);
        m_dm.reset();
        DbTest::TearDown();
    }
    QString printerFile() const { return programDir() + QStringLiteral("/printer.out"); }
    // What the receipt printer got since the last call.
    QByteArray printed() { return takePrinted(printerFile()); }
    void useRaw(int kind, bool phone = true) { useRawReceipt(kind, phone); }
    void useTemplate(int kind, int layout = 0)
    {
        settings::write(settings::printAfter(kind), true);
        settings::write(settings::printLayout(kind), layout);
    }
    // The texts of the only page of the one report run so far.
    QStringList reportTexts(int run = 0) const
    {
        const auto &runs = widgets::reportseam::runs();
        EXPECT_GT(runs.size(), run);
        if (runs.size() <= run)
            return {};
        QStringList all;
        for (const widgets::ReportPage &p : runs[run].pages)
            all << p.textList();
        return all;
    }

private:
    std::unique_ptr<data::TDM> m_dm;
};

} // namespace kv::test
