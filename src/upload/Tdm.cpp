#include "upload/Tdm.h"
#include "util/Settings.h"
#include "util/StringCipher.h"

namespace kv::upload {

namespace {
constexpr int ProbeTimeoutMs = 10000;
constexpr int CallTimeoutMs = 60000;
} // namespace

Tdm::Tdm() : m_connector(&Tdm::httpConnect) {}

ServerAddress Tdm::address() const
{
    ServerAddress a;
    a.host = HostName;
    a.port = Port;
    a.user = settings::read(settings::Android_User);
    a.password = DecipherOrPlain(settings::read(settings::Android_Pass), settings::cipherKey());
    return a;
}

bool Tdm::Open()
{
    Close();
    if (!m_connector)
        return false;
    ServerAddress a = address();
    try {
        m_server = m_connector(a);
    } catch (const RemoteError &e) {
        m_server.reset();
        const QString plain = PlainReading(settings::read(settings::Android_Pass), settings::cipherKey());
        if (e.loginRefused() && !plain.isNull() && plain != a.password) {
            a.password = plain;
            try {
                m_server = m_connector(a);
                if (m_server)
                    settings::write(settings::Android_Pass, EncipherText(plain, settings::cipherKey()));
            } catch (const std::exception &) {
                m_server.reset();
            }
        }
    } catch (const std::exception &) {
        m_server.reset();
    }
    return m_server != nullptr;
}

void Tdm::Close()
{
    m_server.reset();
}

std::shared_ptr<ServerMethods> Tdm::httpConnect(const ServerAddress &a)
{
    TServerMethods1Client probe(a, ProbeTimeoutMs);
    try {
        probe.EchoString(QStringLiteral("Fernhop"));
    } catch (const RemoteError &e) {
        if (e.loginRefused())
            throw;
        return nullptr;
    }
    return std::make_shared<TServerMethods1Client>(a, CallTimeoutMs);
}

} // namespace kv::upload
