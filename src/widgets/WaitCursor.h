#pragma once

namespace kv::widgets {

// The hourglass while a statement, a save or a slow step runs; restored however the
// scope ends, an exception included. restore() ends it early (before a message box, say);
// the destructor then leaves the cursor alone.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

    void restore();

private:
    bool m_on = true;
};

} // namespace kv::widgets
