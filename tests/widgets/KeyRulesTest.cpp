#include "util/Dialogs.h"
#include "widgets/KeyPreview.h"
#include "TestDb.h"
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTest>
#include <QVBoxLayout>

using namespace kv;

namespace {
// A window of two fields and two buttons as Designer makes them: push buttons with their
// auto-default on.
struct Form {
    QDialog d;
    QLineEdit *first = new QLineEdit(&d);
    QLineEdit *second = new QLineEdit(&d);
    QPushButton *remove = new QPushButton(QStringLiteral("删除"), &d);
    QToolButton *more = new QToolButton(&d);
    QStringList pressed;
    Form()
    {
        first->setObjectName("first");
        second->setObjectName("second");
        remove->setObjectName("remove");
        more->setObjectName("more");
        auto *lay = new QVBoxLayout(&d);
        for (QWidget *w : {static_cast<QWidget *>(first), static_cast<QWidget *>(second),
                           static_cast<QWidget *>(remove), static_cast<QWidget *>(more)})
            lay->addWidget(w);
        // Enter in the second field moves to the button, as many windows' Enter rules do.
        QObject::connect(second, &QLineEdit::returnPressed, [this] { remove->setFocus(); });
        QObject::connect(remove, &QPushButton::clicked, [this] { pressed << "remove"; });
        QObject::connect(more, &QToolButton::clicked, [this] { pressed << "more"; });
    }
    void show()
    {
        d.show();
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    }
};
} // namespace

class KeyRules : public test::UiTest {};

// In a window shown through the modal seam, Enter presses the focused push or tool button
// and nothing else: typed in a field it presses no button, not even the auto-default one.
TEST_F(KeyRules, EnterPressesOnlyTheFocusedButton)
{
    const struct {
        const char *focus;
        Qt::Key key;
        QStringList pressed;
        QString focusAfter;
    } cases[] = {
        {"first", Qt::Key_Return, {}, "first"},
        {"second", Qt::Key_Enter, {}, "remove"}, // moved there, not pressed
        {"remove", Qt::Key_Return, {"remove"}, "remove"},
        {"remove", Qt::Key_Enter, {"remove"}, "remove"},
        {"more", Qt::Key_Return, {"more"}, "more"},
        {"remove", Qt::Key_Space, {"remove"}, "remove"},
    };
    for (const auto &c : cases) {
        Form f;
        QString focusAfter;
        ui::seam::modal([&](QDialog *d) {
            f.show();
            auto *focus = d->findChild<QWidget *>(QString::fromLatin1(c.focus));
            focus->setFocus();
            QTest::keyClick(focus, c.key);
            focusAfter = QApplication::focusWidget()->objectName();
            return int(QDialog::Rejected);
        });
        ui::execModal(&f.d);
        EXPECT_EQ(f.pressed, c.pressed) << c.focus << " " << c.key;
        EXPECT_EQ(focusAfter, c.focusAfter) << c.focus << " " << c.key;
        EXPECT_FALSE(f.remove->autoDefault());
    }
}

// A previewed key reaches the window's action before the focused widget sees it, also
// in a line edit that uses the key itself; keys of other windows, other keys, keys with
// modifiers and held keys' repeats are left alone.
TEST_F(KeyRules, APreviewedKeyActsWhereverTheFocusIs)
{
    Form f;
    int drawer = 0;
    (new widgets::KeyPreview(&f.d))->add(Qt::Key_Home, [&] { ++drawer; });
    f.show();
    f.first->setFocus();
    QTest::keyClicks(f.first, "abc");
    QTest::keyClick(f.first, Qt::Key_Home);
    EXPECT_EQ(drawer, 1);
    EXPECT_EQ(f.first->cursorPosition(), 3);
    f.remove->setFocus();
    QTest::keyClick(f.remove, Qt::Key_Home);
    EXPECT_EQ(drawer, 2);
    QTest::keyClick(f.first, Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyClick(f.first, Qt::Key_End);
    EXPECT_EQ(drawer, 2);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(f.first, &repeat);
    EXPECT_EQ(drawer, 2);

    Form other;
    other.show();
    other.first->setFocus();
    QTest::keyClicks(other.first, "xy");
    QTest::keyClick(other.first, Qt::Key_Home);
    EXPECT_EQ(drawer, 2);
    EXPECT_EQ(other.first->cursorPosition(), 0);
}
