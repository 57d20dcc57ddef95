/*
 * Runs settings writes, logging and showing a warning when one throws IniWriteError. A count of
 * live OneWarning objects and a flag let nested holders share one box; the last holder's
 * destruction rearms it.
 */
#include "util/SettingsWrite.h"
#include "util/Dialogs.h"
#include "util/IniFile.h"
#include <QDebug>
#include <QFileInfo>
#include <utility>

namespace kv::settings {

namespace {
// Settings are written on the GUI thread only.
int g_holders = 0;
bool g_warned = false;
} // namespace

OneWarning::OneWarning() { ++g_holders; }

OneWarning::~OneWarning()
{
    if (--g_holders == 0)
        g_warned = false;
}

bool writeOrWarn(QWidget *parent, const std::function<void()> &writes)
{
    try {
        writes();
        return true;
    } catch (const IniWriteError &e) {
        warnNotWritten(e, parent);
        return false;
    }
}

void warnNotWritten(const IniWriteError &e, QWidget *parent)
{
    qWarning().noquote() << "settings not written:" << e.path() << e.reason();
    // std::exchange sets the flag and returns its old value, so under holders only the first
    // failure shows the box. With no holder, every failure shows it.
    if (g_holders > 0 && std::exchange(g_warned, true))
        return;
    ui::message(QStringLiteral("设置文件“%1”不能写入，这次的设置没有保存。请检查该文件是否只读。")
                    .arg(QFileInfo(e.path()).fileName()),
                ui::InfoCaption, ui::Icon::Warning, parent);
}

} // namespace kv::settings
