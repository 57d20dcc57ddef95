#pragma once
#include <QMap>
#include <QString>
#include <functional>

class QComboBox;
class QDateEdit;
class QToolButton;
class QWidget;

namespace kv::reports {

// The paper menu of a print button: "58毫米小票" (<base>2), "76毫米小票" (<base>0) and
// "标准A4" (<base>1), each action named after its template; choosing one hands the
// template's file name ("U_Change2.rmf") to `print`.
void addPaperMenu(QToolButton *button, const QString &base, const std::function<void(const QString &file)> &print);

// Loads report/<file>, sets the variables and opens the print preview; a missing or
// unreadable template is told under "系统信息".
void previewTemplate(const QString &file, const QMap<QString, QString> &variables, QWidget *parent);

// The date presets of a query window on the button beside its dates: 今天, 昨天, 本周,
// 本月, 本年, 所有; each sets the two dates and runs the query.
void addPresetMenu(QToolButton *button, QDateEdit *from, QDateEdit *to, const std::function<void()> &query);

// A list of names (staff, operators, branches) as wide as its longest item, and never
// narrower than a name of six characters, whatever it holds when the window opens.
void fitNameCombo(QComboBox *combo);

// The second heading line of a printed list: "查询时间：" + first date + "至" + second date.
QString periodLine(const QDateEdit *from, const QDateEdit *to);

} // namespace kv::reports
