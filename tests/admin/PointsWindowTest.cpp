/*
 * Drives the points settings window against the jfsz row. SetUp makes sure a row exists, row()
 * joins the stored columns into one slash-separated string, and save() clicks Button1 and requires
 * the success text to be the only message. After each save the tests check what was stored and
 * whether m_dm->DoublePointsToday was recomputed for today.
 */
#include "AdminFixture.h"
#include "admin/TF_jfsz.h"
#include "util/Dialogs.h"
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace kv;

namespace {

class PointsWindowTest : public AdminTest {
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        if (count("jfsz") == 0)
            exec("insert into jfsz (Services_Jf) values (0)");
    }
    QString row()
    {
        // trim_scale drops trailing zeros, so a points value of 10 reads as 10. A full result
        // looks like 10/20/30/1/1/begin/end/ with the week empty.
        return scalar("select trim_scale(Services_Jf)||'/'||trim_scale(Product_Jf)||'/'||trim_scale(Package_JF)||'/'||"
                      "Member_Birthday||'/'||Double_zt||'/'||Double_Begin||'/'||Double_End||'/'||Double_Week from jfsz")
            .toString();
    }
    void save(admin::TF_jfsz &w)
    {
        // Clears earlier messages so the check below sees only this save's.
        ui::seam::clear();
        ui::seam::expectMessage("保存成功！");
        QTest::mouseClick(child<QPushButton>(&w, "Button1"), Qt::LeftButton);
        EXPECT_EQ(ui::seam::messages(), QStringList({"保存成功！"}));
    }
};

TEST_F(PointsWindowTest, ARangeThatEndedYesterdayIsSavedAndNotToday)
{
    admin::TF_jfsz w;
    child<QLineEdit>(&w, "AdvEdit7")->setText("10");
    child<QLineEdit>(&w, "AdvEdit1")->setText("20");
    child<QLineEdit>(&w, "AdvEdit2")->setText("30");
    child<QCheckBox>(&w, "CheckBox1")->setChecked(true);
    child<QRadioButton>(&w, "RadioButton1")->setChecked(true);
    EXPECT_TRUE(child<QDateEdit>(&w, "DateTimePicker1")->isEnabled());
    EXPECT_FALSE(child<QCheckBox>(&w, "CheckBox2")->isEnabled());
    // The range ends yesterday, so saving must clear DoublePointsToday even though it is set true
    // just before.
    const QDate y = QDate::currentDate().addDays(-1);
    child<QDateEdit>(&w, "DateTimePicker1")->setDate(y.addDays(-5));
    child<QDateEdit>(&w, "DateTimePicker2")->setDate(y);
    m_dm->DoublePointsToday = true;
    save(w);
    // AdvEdit7, AdvEdit1 and AdvEdit2 give the three points columns, then the birthday flag 1,
    // Double_zt 1 for a date range, the two dates and an empty week.
    EXPECT_EQ(row(), "10/20/30/1/1/" + y.addDays(-5).toString("yyyy-MM-dd") + "/" + y.toString("yyyy-MM-dd") + "/");
    EXPECT_FALSE(m_dm->DoublePointsToday);
    EXPECT_EQ(m_dm->SystemParams.Product_Jf.toString(), Money::fromText("20").toString());
    EXPECT_TRUE(m_dm->SystemParams.Member_Birthday);

    // Minus signs and fractions cannot be typed.
    auto *edit = child<QLineEdit>(&w, "AdvEdit7");
    edit->clear();
    // Typing -1.5 leaves 15: the sign and the point are dropped and the digits kept.
    QTest::keyClicks(edit, "-1.5");
    EXPECT_EQ(edit->text(), "15");
}

TEST_F(PointsWindowTest, WeekdaysAreStoredMondayFirstAndCountForToday)
{
    {
        admin::TF_jfsz w;
        child<QRadioButton>(&w, "RadioButton3")->setChecked(true);
        // CheckBox N+1 is weekday N with Monday as 1, so this box is Sunday, and the line further
        // down ticks today's box by the same rule.
        child<QCheckBox>(&w, "CheckBox8")->setChecked(true); // 星期天
        save(w);
    }
    // Double_zt 2 selects weekdays with both dates empty, and the week runs Monday first, so
    // Sunday alone is 0000001.
    EXPECT_TRUE(row().endsWith("/2///0000001")) << row().toStdString();
    EXPECT_EQ(m_dm->DoublePointsToday, QDate::currentDate().dayOfWeek() == 7);
    {
        admin::TF_jfsz w;
        EXPECT_TRUE(child<QRadioButton>(&w, "RadioButton3")->isChecked());
        EXPECT_TRUE(child<QCheckBox>(&w, "CheckBox8")->isChecked());
        EXPECT_FALSE(child<QCheckBox>(&w, "CheckBox2")->isChecked());
        const int today = QDate::currentDate().dayOfWeek();
        child<QCheckBox>(&w, QString("CheckBox%1").arg(today + 1).toLatin1().constData())->setChecked(true);
        save(w);
        EXPECT_TRUE(m_dm->DoublePointsToday);
        // RadioButton2 turns double points off: Double_zt 0 with dates and week cleared, and today
        // no longer counts.
        child<QRadioButton>(&w, "RadioButton2")->setChecked(true);
        save(w);
    }
    EXPECT_TRUE(row().endsWith("/0///")) << row().toStdString();
    EXPECT_FALSE(m_dm->DoublePointsToday);
}

} // namespace
