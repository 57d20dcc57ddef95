#pragma once
#include <functional>

class QWidget;

namespace kv {
class IniWriteError;
}

namespace kv::settings {

// Runs settings writes. A settings file that cannot be written is reported to the
// operator and the program goes on; false then. One operator action warns once: while
// a OneWarning is held, only the first failure of its writes shows the box.
bool writeOrWarn(QWidget *parent, const std::function<void()> &writes);
// The warning of one failed write (logged always, shown as above).
void warnNotWritten(const IniWriteError &e, QWidget *parent);

// Held over the writes of one operator action that come from several places (the
// start-up of a login); nested holders belong to the outermost one.
class OneWarning {
public:
    OneWarning();
    ~OneWarning();
    OneWarning(const OneWarning &) = delete;
    OneWarning &operator=(const OneWarning &) = delete;
};

} // namespace kv::settings
