#pragma once
#include "data/Session.h"
#include <QFrame>
#include <QMap>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QDialog;
class QToolButton;

namespace kv::app {

namespace Ui {
class TF_Report;
class TF_Basic_Settings;
class TF_Stock;
class TF_System;
} // namespace Ui

// What one picture button of a launcher panel does; the button itself is in the form.
struct LauncherButton {
    const char *name;    // objectName, AdvShapeButtonN
    int right = 0;       // position in the panel's rights string; 0 tests none
    bool wait = false;   // hourglass while the window is created
    bool adminOnly = false;
};

// A panel of buttons that each test a right and open one window. Windows built by later
// modules are wired with setOpener/setForm; until then their buttons stay disabled.
class LauncherFrame : public QFrame {
    Q_OBJECT
public:
    using Opener = std::function<void()>;
    using Factory = std::function<std::unique_ptr<QDialog>(QWidget *parent)>;

    // Wires a button to what it opens and enables it.
    void setOpener(const QString &button, Opener open);
    // Wires a button to a modal window: created (under the hourglass where the button
    // asks for it), shown modally and freed.
    void setForm(const QString &button, Factory make);
    QToolButton *button(const QString &name) const;
    // The button's action: right test, then the window.
    void click(const QString &button);

signals:
    void wired(const QString &button);

protected:
    LauncherFrame(QString data::Session::*rights, std::vector<LauncherButton> buttons, QWidget *parent);
    // Once the form is set up: each button of the table clicks its action.
    void bindButtons();

private:
    const LauncherButton *find(const QString &name) const;
    QString data::Session::*m_rights;
    std::vector<LauncherButton> m_buttons;
    QMap<QString, Opener> m_openers;
    QMap<QString, QToolButton *> m_widgets;
};

// The factory of a window made with its parent alone.
template <class W>
LauncherFrame::Factory formOf()
{
    return [](QWidget *parent) -> std::unique_ptr<QDialog> { return std::make_unique<W>(parent); };
}

// 统计报表: the six reports.
class TF_Report : public LauncherFrame {
    Q_OBJECT
public:
    explicit TF_Report(QWidget *parent = nullptr);
    ~TF_Report() override;

private:
    std::unique_ptr<Ui::TF_Report> ui;
};

// 基本信息: the catalogue windows and the operators.
class TF_Basic_Settings : public LauncherFrame {
    Q_OBJECT
public:
    explicit TF_Basic_Settings(QWidget *parent = nullptr);
    ~TF_Basic_Settings() override;

private:
    std::unique_ptr<Ui::TF_Basic_Settings> ui;
};

// 库存管理: suppliers, opening stock, purchases and returns, the stock queries.
class TF_Stock : public LauncherFrame {
    Q_OBJECT
public:
    explicit TF_Stock(QWidget *parent = nullptr);
    ~TF_Stock() override;

private:
    std::unique_ptr<Ui::TF_Stock> ui;
};

// 系统设置: backup, restore, password, points, parameters, print, log, initialisation.
class TF_System : public LauncherFrame {
    Q_OBJECT
public:
    explicit TF_System(QWidget *parent = nullptr);
    ~TF_System() override;

private:
    std::unique_ptr<Ui::TF_System> ui;
};

} // namespace kv::app
