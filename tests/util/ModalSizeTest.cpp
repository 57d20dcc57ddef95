#include "util/Dialogs.h"
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScreen>
#include <gtest/gtest.h>

namespace seam = kv::ui::seam;

namespace {
// The size a modal window has when it is shown.
QSize shownSize(QDialog &d)
{
    QSize seen;
    seam::install();
    seam::modal([&seen](QDialog *shown) {
        seen = shown->size();
        return int(QDialog::Rejected);
    });
    kv::ui::execModal(&d);
    seam::uninstall();
    return seen;
}
} // namespace

TEST(ModalWindow, OpensAsLargeAsItsContentsAskWithinTheScreen)
{
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    const int edit = QLineEdit().sizeHint().width();
    struct Case {
        const char *what;
        int edits;       // a row of line edits, each asking for its size hint
        QSize drawn;     // the form's own size; empty: none
        bool keepsDrawn; // a form drawn larger than its contents keeps its size
    };
    const Case cases[] = {
        {"a form drawn smaller than its fields", 4, QSize(200, 100), false},
        {"no size of its own, wider than two thirds of the screen", screen.width() * 3 / 4 / edit, QSize(), false},
        {"wider than the screen", screen.width() * 2 / edit, QSize(), false},
        {"a form drawn larger than its fields", 1, QSize(500, 300), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDialog d;
        auto *row = new QHBoxLayout(&d);
        for (int i = 0; i < c.edits; ++i)
            row->addWidget(new QLineEdit(&d));
        if (c.drawn.isValid())
            d.resize(c.drawn);
        const QSize want = d.sizeHint();
        const QSize got = shownSize(d);
        EXPECT_LE(got.width(), screen.width());
        EXPECT_LE(got.height(), screen.height());
        if (c.keepsDrawn)
            EXPECT_EQ(got, c.drawn);
        else
            EXPECT_EQ(got.width(), qMin(want.width(), screen.width() - 16));
    }
}
