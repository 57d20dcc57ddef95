#include "widgets/EditorDialog.h"
#include <QDialog>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace kv::widgets;

// A refusal's field key goes through the nearest table from the widget that shows the
// refusal up to its window; a name no table holds is the window's widget of that name.
TEST(FieldKeys, AKeyMapsThroughTheNearestTableUpToItsWindowElseByObjectName)
{
    QWidget window;
    auto *panel = new QWidget(&window);
    auto *a = new QLineEdit(panel);
    a->setObjectName("EditA");
    auto *b = new QLineEdit(&window);
    b->setObjectName("EditB");
    setFieldKeys(&window, {{"k.one", b}, {"k.two", b}});
    setFieldKeys(panel, {{"k.one", a}});
    auto *dialog = new QDialog(&window); // a window of its own over the first
    auto *c = new QLineEdit(dialog);
    const struct {
        const char *what;
        const QWidget *from;
        const char *key;
        QWidget *found;
    } cases[] = {
        {"the panel's own table", a, "k.one", a},
        {"the panel itself", panel, "k.one", a},
        {"the window's table, not the panel inside it", &window, "k.one", b},
        {"the window's table past the panel", a, "k.two", b},
        {"an object name", a, "EditB", b},
        {"an unknown key", a, "k.none", nullptr},
        {"no key", a, "", nullptr},
        {"a window on top never reads the table under it", c, "k.one", nullptr},
    };
    for (const auto &t : cases)
        EXPECT_EQ(fieldWidget(t.from, t.key), t.found) << t.what;

    setFieldKeys(&window, {{"k.two", a}}); // a second table replaces the first
    EXPECT_EQ(fieldWidget(b, "k.two"), a);
    EXPECT_EQ(fieldWidget(b, "k.one"), nullptr);
}
