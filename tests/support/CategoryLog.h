/*
 * Collects the messages of one Qt logging category by installing a process-wide message handler
 * for the object's lifetime. A static pointer routes the handler to the live instance, and its
 * mutex guards the lines against writes from other threads. A second instance would overwrite that
 * pointer.
 */
#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <mutex>

namespace kv::test {

// The log lines of one category while the object lives, from any thread. One at a time.
class CategoryLog {
public:
    explicit CategoryLog(const char *category) : m_category(category)
    {
        s_self = this;
        m_old = qInstallMessageHandler(handler);
    }
    ~CategoryLog()
    {
        qInstallMessageHandler(m_old);
        s_self = nullptr;
    }
    CategoryLog(const CategoryLog &) = delete;
    CategoryLog &operator=(const CategoryLog &) = delete;

    QStringList lines() const
    {
        std::lock_guard l(m_mutex);
        return m_lines;
    }
    QString text() const { return lines().join(u'\n'); }

private:
    static void handler(QtMsgType, const QMessageLogContext &c, const QString &text)
    {
        // Compares category names as text through QByteArray. Messages of other categories are
        // kept neither here nor passed to m_old.
        if (s_self && c.category && c.category == s_self->m_category) {
            std::lock_guard l(s_self->m_mutex);
            s_self->m_lines << text;
        }
    }
    static inline CategoryLog *s_self = nullptr;
    const QByteArray m_category;
    QtMessageHandler m_old;
    mutable std::mutex m_mutex;
    QStringList m_lines;
};

} // namespace kv::test
