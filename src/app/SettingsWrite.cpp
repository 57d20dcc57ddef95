/*
 * Runs the caller's settings writes and catches only IniWriteError: the error is logged, the
 * operator is shown a message naming just the file, and false is returned. Any other exception
 * leaves the function.
 */
#include "app/SettingsWrite.h"
#include "util/Dialogs.h"
#include "util/IniFile.h"
#include <QDebug>
#include <QFileInfo>

namespace kv::app {

bool writeSettings(QWidget *parent, const std::function<void()> &writes)
{
    try {
        writes();
        return true;
    } catch (const IniWriteError &e) {
        qWarning().noquote() << "settings not written:" << e.path() << e.reason();
        ui::message(QStringLiteral("设置文件“%1”不能写入，这次的设置没有保存。请检查该文件是否只读。")
                        .arg(QFileInfo(e.path()).fileName()),
                    QStringLiteral("系统信息"), ui::Icon::Warning, parent);
        return false;
    }
}

} // namespace kv::app
