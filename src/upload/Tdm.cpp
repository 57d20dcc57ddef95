/*
 * Connects the data module to the upload server. address() joins the host and port fields with the
 * login from the settings. attempt() packs a copy of the connector, that address and the stored
 * password's plain reading into a closure, and apply() installs its outcome. Open() runs both in
 * turn on the calling thread.
 */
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
    return apply(attempt()());
}

std::function<Tdm::Attempt()> Tdm::attempt() const
{
    const ServerAddress first = address();
    const QString plain = PlainReading(settings::read(settings::Android_Pass), settings::cipherKey());
    // Everything is captured by value, so the closure reads nothing of the module when it runs.
    return [connector = m_connector, first, plain]() {
        Attempt out;
        if (!connector)
            return out;
        try {
            out.server = connector(first);
        } catch (const RemoteError &e) {
            out.server.reset();
            // A second try happens only when the login was refused, the plain reading exists and
            // it differs from the password just refused; any other failure ends with no server.
            if (e.loginRefused() && !plain.isNull() && plain != first.password) {
                ServerAddress second = first;
                second.password = plain;
                try {
                    out.server = connector(second);
                    if (out.server)
                        out.plainThatGotIn = plain;
                } catch (const std::exception &) {
                    out.server.reset();
                }
            }
        } catch (const std::exception &) {
            out.server.reset();
        }
        return out;
    };
}

bool Tdm::apply(const Attempt &a)
{
    m_server = a.server;
    if (m_server && !a.plainThatGotIn.isNull())
        settings::write(settings::Android_Pass, EncipherText(a.plainThatGotIn, settings::cipherKey()));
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
        // A refused login is passed on so that attempt() can retry; a server that does not answer
        // gives null.
        if (e.loginRefused())
            throw;
        return nullptr;
    }
    return std::make_shared<TServerMethods1Client>(a, CallTimeoutMs);
}

} // namespace kv::upload
