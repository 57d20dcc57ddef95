#pragma once
#include "data/Session.h"
#include "widgets/DataGrid.h"
#include "util/Dialogs.h"
#include "WindowTest.h"
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QStringList>
#include <QTest>
#include <functional>

// A shop with two staff categories, two card types (rate 0.8 on services), two services
// in one category and a product, "admin" logged in; the dialog seam is strict.
class SchemeTest : public kv::test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        if (HasFatalFailure())
            return;
        kv::data::session().CurrentUser = "admin";
        exec("delete from Staff_LB");
        exec("delete from Card_Type");
        exec("insert into Staff_LB (Staff_LB) values ('洗车工'), ('美容师')");
        exec("insert into Card_Type (ID, Card_Name, Card_Price, Services_DZL, Product_DZL) values "
             "('00001', '金卡', 300, 0.8, 0.9), ('00002', '银卡', 200, 0.8, 0.9)");
        exec("insert into Services_Lb (Father_Num, Child_Num, NoteName, Folder, FileType, Services_Lb) values "
             "('00000001', '00000101', '洗车', 0, 0, '00000101')");
        exec("insert into Services (S_ID, S_Name, S_Name_Code, Services_Lb, S_Price) values "
             "('00001', '普洗', 'PX', '00000101', 30), ('00002', '打蜡', 'DL', '00000101', 80)");
        exec("insert into Product (P_ID, P_Name, P_Name_Code, P_S_Price) values ('00001', '玻璃水', 'BLS', 10)");
    }
    template <class T>
    static T *w(const QObject *root, const char *name)
    {
        return child<T>(root, QString::fromUtf8(name));
    }
    static QStringList column(const kv::widgets::DataGrid &g, const char *field)
    {
        g.model()->waitForTotals();
        QStringList out;
        for (int r = 0; r < g.model()->rowCount(); ++r)
            out << g.model()->text(r, QString::fromUtf8(field));
        return out;
    }
    // Opens the scheme editor of the browser's item with that kind and code; the script
    // runs in it.
    template <class Browser>
    void setScheme(Browser &win, int kind, const char *code, const std::function<void(QDialog *)> &script)
    {
        w<QComboBox>(&win, "ComboBox1")->setCurrentIndex(kind);
        auto *items = w<kv::widgets::DataGrid>(&win, "DBGridEh1");
        items->model()->waitForTotals();
        ASSERT_TRUE(items->locate("id", code)) << code;
        kv::ui::seam::modal([script](QDialog *d) {
            script(d);
            return d->result();
        });
        QTest::keyClick(&win, Qt::Key_F2);
    }
    // The editor's uniform page with that type and, unless null, the value typed.
    static void uniform(QDialog *d, int type, const char *value)
    {
        w<QRadioButton>(d, "RadioButton1")->setChecked(true);
        w<QComboBox>(d, "ComboBox1")->setCurrentIndex(type);
        if (!value)
            return;
        auto *e = w<QLineEdit>(d, "Edit4");
        e->clear();
        QTest::keyClicks(e, value);
    }
    // The cells as the grid shows them ("15.00").
    static QStringList shown(const kv::widgets::DataGrid &g, const char *field)
    {
        g.model()->waitForTotals();
        const int c = g.model()->columnOf(QString::fromUtf8(field));
        QStringList out;
        for (int r = 0; r < g.model()->rowCount(); ++r)
            out << g.model()->index(r, c).data().toString();
        return out;
    }
};
