#pragma once
#include "util/Dialogs.h"
#include "widgets/DataGrid.h"
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

// Driving the stock windows by the names of their widgets.
namespace stocktest {

template <class T> T *child(const QObject *window, const char *name)
{
    T *w = window->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

inline void press(const QObject *window, const char *button)
{
    QTest::mouseClick(child<QPushButton>(window, button), Qt::LeftButton);
}

inline void type(const QObject *window, const char *edit, const char *text)
{
    QLineEdit *e = child<QLineEdit>(window, edit);
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, text);
}

// The opening-stock dialog: quantity and price typed, then 保存.
inline int enterAndSave(QDialog *d, const char *quantity, const char *price)
{
    type(d, "AdvEdit1", quantity);
    type(d, "AdvEdit2", price);
    press(d, "Button1");
    return d->result();
}

// A purchase or return window: its product list, its staged lines, and a line added
// with price and quantity through the price dialog.
struct DocumentDriver {
    QDialog *w;
    kv::widgets::DataGrid *products = child<kv::widgets::DataGrid>(w, "DBGridEh1");
    kv::widgets::DataGrid *lines = child<kv::widgets::DataGrid>(w, "DBGridEh2");

    void press(const char *button) { stocktest::press(w, button); }
    void add(const char *code, const char *price, const char *quantity)
    {
        ASSERT_TRUE(products->locate("P_ID", code)) << code;
        kv::ui::seam::modal([=](QDialog *d) {
            type(d, "dxCurrencyEdit1", price);
            type(d, "dxCurrencyEdit2", quantity);
            stocktest::press(d, "Button1");
            return d->result();
        });
        press("Button1");
    }
};

template <class W> struct Document {
    W w;
    DocumentDriver drive{&w};
    kv::widgets::DataGrid *products = drive.products;
    kv::widgets::DataGrid *lines = drive.lines;
    void press(const char *button) { drive.press(button); }
    void add(const char *code, const char *price, const char *quantity) { drive.add(code, price, quantity); }
};

} // namespace stocktest
