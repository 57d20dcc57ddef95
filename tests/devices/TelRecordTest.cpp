/*
 * Tests the call-record window TF_Tel against rows inserted straight into Tel_Record: the date
 * presets, the date-range query, the free-text search and the export. The grid stays empty until
 * Button1 runs the first query. Button3 exports to a path preset with ui::seam::file, so no file
 * dialog appears.
 */
#include "WindowTest.h"
#include "devices/TF_Tel.h"
#include "devices/TelRecords.h"
#include "util/Dialogs.h"
#include "widgets/DataGrid.h"
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace kv;
using kv::test::WindowTest;

namespace {

class TelRecordTest : public WindowTest {
protected:
    // Inserts one call row; the text arguments are UTF-8 so the Chinese names and plates survive.
    void call(const QString &when, const char *id, const char *name, const char *number, const char *plate)
    {
        exec("insert into Tel_Record (Date_Time, M_id, M_Name, Tel_HM, cp_hm) values (:v0, :v1, :v2, :v3, :v4)",
             {when, QString::fromUtf8(id), QString::fromUtf8(name), QString::fromUtf8(number), QString::fromUtf8(plate)});
    }
    // Reads the number column in grid order, so the checks also fix the order of the rows.
    static QStringList numbers(widgets::DataGrid *g)
    {
        QStringList out;
        for (int r = 0; r < g->model()->rowCount(); ++r)
            out << g->model()->text(r, "Tel_HM");
        return out;
    }
};

TEST_F(TelRecordTest, PresetsStartOnTheirFirstDay)
{
    const QDate monday(2024, 3, 4), sunday(2024, 3, 10);
    struct Case {
        int preset;
        QDate today, from, to;
    } cases[] = {
        {0, sunday, sunday, sunday},
        {1, monday, QDate(2024, 3, 3), QDate(2024, 3, 3)},
        {2, monday, monday, monday},
        {2, sunday, monday, sunday},
        {3, sunday, QDate(2024, 3, 1), sunday},
        {4, sunday, QDate(2024, 1, 1), sunday},
        {5, sunday, QDate(2000, 1, 1), sunday},
    };
    // Traced through the cases: the week starts on Monday, preset 1 is yesterday alone, 3 and 4
    // run from the first of the month and of the year, and 5 from a fixed early start, each ending
    // today.
    for (const Case &c : cases) {
        const auto [from, to] = devices::presetRange(c.preset, c.today);
        EXPECT_EQ(from, c.from) << c.preset;
        EXPECT_EQ(to, c.to) << c.preset;
    }
}

TEST_F(TelRecordTest, DatesAndTheFourColumnSearch)
{
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    const QString yesterday = QDate::currentDate().addDays(-1).toString("yyyy-MM-dd");
    call(today + " 09:00:00", "0000001", "张三", "13800138000", "粤B12345");
    call(today + " 10:00:00", "", "", "02012345678", "");
    call(yesterday + " 23:59:59", "0000002", "李四", "13900000000", "粤A99999");
    devices::TF_Tel w;
    auto *grid = child<widgets::DataGrid>(&w, "DBGridEh1");
    EXPECT_TRUE(grid->isEmpty()); // closed until the first query
    // The default range is today only, so yesterday's row is left out and today's rows come in
    // time order.
    QTest::mouseClick(child<QPushButton>(&w, "Button1"), Qt::LeftButton);
    EXPECT_EQ(numbers(grid), QStringList({"13800138000", "02012345678"}));
    auto *search = child<QLineEdit>(&w, "AdvEdit2");
    // A plate fragment finds its row, so the search covers more than the number column.
    search->setText("B123");
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_EQ(numbers(grid), QStringList({"13800138000"}));
    // A lone % lists nothing, so it is not treated as a wildcard.
    search->setText("%");
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_TRUE(numbers(grid).isEmpty());
    search->setText("李");
    // Widening the start to yesterday lets the name search reach yesterday's row.
    child<QDateEdit>(&w, "DateTimePicker1")->setDate(QDate::currentDate().addDays(-1));
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_EQ(numbers(grid), QStringList({"13900000000"}));
    // A range that starts after it ends lists nothing.
    search->clear();
    child<QDateEdit>(&w, "DateTimePicker1")->setDate(QDate::currentDate());
    child<QDateEdit>(&w, "DateTimePicker2")->setDate(QDate::currentDate().addDays(-1));
    QTest::mouseClick(child<QPushButton>(&w, "Button1"), Qt::LeftButton);
    EXPECT_TRUE(grid->isEmpty());
}

TEST_F(TelRecordTest, ExportWritesTheFileWithoutAMessage)
{
    call(QDate::currentDate().toString("yyyy-MM-dd") + " 09:00:00", "0000001", "张三", "13800138000", "粤B12345");
    devices::TF_Tel w;
    // Nothing to export before a query.
    QTest::mouseClick(child<QPushButton>(&w, "Button3"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(&w, "Button1"), Qt::LeftButton);
    const QString path = programDir() + "/calls";
    // Presets the answer to the save dialog; the export adds the .xlsx extension itself.
    ui::seam::file(path);
    QTest::mouseClick(child<QPushButton>(&w, "Button3"), Qt::LeftButton);
    EXPECT_TRUE(QFile::exists(path + ".xlsx"));
}

} // namespace
