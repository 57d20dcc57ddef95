#pragma once
#include <QByteArray>
#include <QtGlobal>

namespace kv::test {

// Sets an environment variable for the life of the object; a null value unsets it. The
// variable is as it was again once the object ends.
class EnvValue {
public:
    EnvValue(const char *name, const QByteArray *value) : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    EnvValue(const char *name, const QByteArray &value) : EnvValue(name, &value) {}
    ~EnvValue()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    EnvValue(const EnvValue &) = delete;
    EnvValue &operator=(const EnvValue &) = delete;

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

} // namespace kv::test
