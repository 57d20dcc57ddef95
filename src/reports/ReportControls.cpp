/*
 * Small helpers shared by report windows: a paper-size menu on a print button, template preview
 * with its load errors shown as a message, the date preset menu, sizing of name lists and the
 * printed period line.
 */
#include "reports/ReportControls.h"
#include "data/ListSql.h"
#include "util/DateFormats.h"
#include "util/Dialogs.h"
#include "widgets/Report.h"
#include "widgets/DatePresetMenu.h"
#include <QComboBox>
#include <QDateEdit>
#include <QMenu>
#include <QToolButton>

namespace kv::reports {

void addPaperMenu(QToolButton *button, const QString &base, const std::function<void(const QString &)> &print)
{
    auto *menu = new QMenu(button);
    const std::pair<const char *, int> papers[] = {{"58毫米小票", 2}, {"76毫米小票", 0}, {"标准A4", 1}};
    for (auto [caption, n] : papers) {
        // A base of "U_Change" gives U_Change2 for the 58 mm slip, so that action hands
        // "U_Change2.rmf" to print.
        const QString name = base + QString::number(n);
        QAction *a = menu->addAction(QString::fromUtf8(caption));
        a->setObjectName(name);
        // print and name are copied into the lambda, so the caller's function need not outlive
        // this call.
        QObject::connect(a, &QAction::triggered, button, [print, name] { print(name + QStringLiteral(".rmf")); });
    }
    widgets::hangMenu(button, menu);
}

void previewTemplate(const QString &file, const QMap<QString, QString> &variables, QWidget *parent)
{
    try {
        widgets::Report report;
        // Templates are always looked up under report/.
        report.load(QStringLiteral("report/") + file);
        for (auto it = variables.begin(); it != variables.end(); ++it)
            report.setVariable(it.key(), it.value());
        report.preview(parent);
    } catch (const widgets::ReportError &e) {
        ui::message(e.text(), ui::InfoCaption, ui::Icon::Information, parent);
    }
}

void addPresetMenu(QToolButton *button, QDateEdit *from, QDateEdit *to, const std::function<void()> &query)
{
    widgets::hangMenu(button, widgets::datePresetMenu(button, from, to, query, true));
}

void fitNameCombo(QComboBox *combo)
{
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    combo->setMinimumContentsLength(6);
    // The minimum width is taken from the size hint at this call, so the list never shrinks below
    // the width it had here.
    combo->setMinimumWidth(combo->sizeHint().width());
}

QString periodLine(const QDateEdit *from, const QDateEdit *to)
{
    return QStringLiteral("查询时间：") + fmt::date(from->date()) + QStringLiteral("至") + fmt::date(to->date());
}

} // namespace kv::reports
