/*
 * Each launcher panel passes a table of LauncherButton entries and a member pointer to one rights
 * string of the session to this base. After setupUi has created the form's tool buttons,
 * bindButtons finds each table entry's button by objectName, disables it and routes its clicks
 * through click(name). Later wiring code attaches the action with setOpener or setForm, which
 * enables the button and emits wired. click tests the admin name or the entry's right, then runs
 * the stored opener. So setupUi, bindButtons and setOpener must run in that order; a button not
 * yet bound cannot be wired.
 */
#include "app/LauncherFrame.h"
#include "util/Dialogs.h"
#include "widgets/TF_Popedom.h"
#include "widgets/WaitCursor.h"
#include "ui_TF_Basic_Settings.h"
#include "ui_TF_Report.h"
#include "ui_TF_Stock.h"
#include "ui_TF_System.h"
#include <QApplication>
#include <QDialog>
#include <QToolButton>
#include <optional>

namespace kv::app {

LauncherFrame::LauncherFrame(QString data::Session::*rights, std::vector<LauncherButton> buttons, QWidget *parent)
    : QFrame(parent), m_rights(rights), m_buttons(std::move(buttons))
{
}

void LauncherFrame::bindButtons()
{
    for (const LauncherButton &b : m_buttons) {
        const QString name = QString::fromLatin1(b.name);
        auto *w = findChild<QToolButton *>(name);
        // A table name with no matching button stops a debug build here; a release build skips the
        // entry, and a later setOpener for it does nothing.
        Q_ASSERT_X(w, "LauncherFrame::bindButtons", b.name);
        if (!w)
            continue;
        w->setEnabled(false); // until its window is wired
        // Only the name is captured. click looks up the entry and reads the session's rights
        // string at click time, so a change of operator after wiring is honoured.
        connect(w, &QToolButton::clicked, this, [this, name] { click(name); });
        m_widgets.insert(name, w);
    }
}

const LauncherButton *LauncherFrame::find(const QString &name) const
{
    // Linear search of the small table; with a repeated name the first entry wins.
    const auto it = std::find_if(m_buttons.begin(), m_buttons.end(),
                                 [&](const LauncherButton &b) { return name == QLatin1String(b.name); });
    return it == m_buttons.end() ? nullptr : &*it;
}

// Null for any name bindButtons did not find in the form.
QToolButton *LauncherFrame::button(const QString &name) const { return m_widgets.value(name); }

void LauncherFrame::setOpener(const QString &name, Opener open)
{
    QToolButton *w = m_widgets.value(name);
    Q_ASSERT_X(w, "LauncherFrame::setOpener", qPrintable(name));
    if (!w)
        return;
    // QMap::insert replaces an earlier opener for the same button, so wiring a button twice keeps
    // the last one.
    m_openers.insert(name, std::move(open));
    w->setEnabled(true);
    emit wired(name);
}

void LauncherFrame::setForm(const QString &name, Factory make)
{
    const LauncherButton *b = find(name);
    // The hourglass choice is read once, when the button is wired; a name missing from the table
    // gets none.
    const bool wait = b && b->wait;
    setOpener(name, [this, make = std::move(make), wait] {
        std::unique_ptr<QDialog> form;
        {
            std::optional<widgets::WaitCursor> hourglass;
            if (wait)
                hourglass.emplace();
            form = make(window());
        }
        if (form)
            ui::execModal(form.get());
    });
}

void LauncherFrame::click(const QString &name)
{
    const LauncherButton *b = find(name);
    if (!b)
        return;
    const data::Session &s = data::session();
    // An admin-only entry ignores its right: in TF_System, AdvShapeButton8 is {0, false, true}, so
    // only the admin name passes, with no rights string consulted.
    if (b->adminOnly) {
        if (s.CurrentUser != data::AdminName) {
            ui::message(QStringLiteral("只有\"admin\"操作员才可以使用该功能！"), ui::InfoCaption,
                        ui::Icon::Information, window());
            return;
        }
    } else if (b->right > 0 && !widgets::CheckRight(s.*m_rights, b->right, window())) {
        return;
    }
    // An unwired name yields an empty std::function, which is never called.
    const Opener open = m_openers.value(name);
    if (!open)
        return;
    open();
}

TF_Report::TF_Report(QWidget *parent)
    : LauncherFrame(&data::Session::ReportRights,
                    {
                        {"AdvShapeButton1", 1, true},
                        {"AdvShapeButton2", 2, true},
                        {"AdvShapeButton3", 3, true},
                        {"AdvShapeButton4", 4, true},
                        {"AdvShapeButton5", 5, true},
                        {"AdvShapeButton6", 6, true},
                    },
                    parent),
      ui(std::make_unique<Ui::TF_Report>())
{
    ui->setupUi(this);
    bindButtons();
}

// Defined here rather than in the header because unique_ptr needs Ui::TF_Report complete to delete
// it; the same holds for the other three panels.
TF_Report::~TF_Report() = default;

TF_Basic_Settings::TF_Basic_Settings(QWidget *parent)
    : LauncherFrame(&data::Session::BasicRights,
                    {
                        {"AdvShapeButton1", 2, true},
                        {"AdvShapeButton2", 1, true},
                        {"AdvShapeButton3", 3, true},
                        {"AdvShapeButton4", 4, true},
                        {"AdvShapeButton5", 7, true},
                        {"AdvShapeButton6", 8, true},
                        {"AdvShapeButton7", 9, true},
                        {"AdvShapeButton9", 5, true},
                        {"AdvShapeButton10", 6, true},
                    },
                    parent),
      ui(std::make_unique<Ui::TF_Basic_Settings>())
{
    ui->setupUi(this);
    bindButtons();
}

TF_Basic_Settings::~TF_Basic_Settings() = default;

TF_Stock::TF_Stock(QWidget *parent)
    : LauncherFrame(&data::Session::StockRights,
                    {
                        {"AdvShapeButton1", data::rights::StockSuppliers, true},
                        {"AdvShapeButton2", data::rights::StockOpening, true},
                        {"AdvShapeButton3", data::rights::StockPurchase, true},
                        {"AdvShapeButton4", data::rights::StockPurchaseReturn, true},
                        {"AdvShapeButton5", data::rights::StockMovementQuery, true},
                        {"AdvShapeButton6", data::rights::StockQuery, true},
                        {"AdvShapeButton9", data::rights::StockPurchaseStatistics, true},
                    },
                    parent),
      ui(std::make_unique<Ui::TF_Stock>())
{
    ui->setupUi(this);
    bindButtons();
}

TF_Stock::~TF_Stock() = default;

TF_System::TF_System(QWidget *parent)
    : LauncherFrame(&data::Session::SystemRights,
                    {
                        {"AdvShapeButton1", 1},
                        {"AdvShapeButton2", 2},
                        {"AdvShapeButton3", 0},
                        {"AdvShapeButton4", 3},
                        {"AdvShapeButton5", 4},
                        {"AdvShapeButton6", 5},
                        {"AdvShapeButton7", 6},
                        {"AdvShapeButton8", 0, false, true},
                    },
                    parent),
      ui(std::make_unique<Ui::TF_System>())
{
    ui->setupUi(this);
    bindButtons();
}

TF_System::~TF_System() = default;

} // namespace kv::app
