#pragma once
#include "upload/TServerMethods1Client.h"
#include <functional>
#include <memory>

namespace kv::upload {

// The upload program's data module: the connection to the upload server (con1) and the
// proxy of its remote methods once a connect succeeded.
class Tdm {
public:
    // Opens a connection to the address: the proxy on success, null when the server does
    // not answer. Tests put a stand-in here.
    using Connector = std::function<std::shared_ptr<ServerMethods>(const ServerAddress &)>;

    Tdm();
    void setConnector(Connector c) { m_connector = std::move(c); }

    // con1's host and port, set by the window before each connect.
    QString HostName;
    QString Port;

    // Opens con1 with the server login of the settings; false on any failure. A stored
    // password that may also be an older plain one is tried as it stands once, only after
    // the server refused its deciphered reading; when that gets in, it is stored
    // enciphered. A connector says "refused" by throwing RemoteError::loginRefused.
    bool Open();
    void Close();

    // Open in two steps, so that the probe can run on another thread: attempt() touches
    // nothing of the data module or the settings, apply() takes its outcome on the
    // calling thread (and stores a plain password that got in, enciphered).
    struct Attempt {
        std::shared_ptr<ServerMethods> server;
        QString plainThatGotIn;
    };
    std::function<Attempt()> attempt() const;
    bool apply(const Attempt &a);
    bool Connected() const { return m_server != nullptr; }
    std::shared_ptr<ServerMethods> server() const { return m_server; }
    ServerAddress address() const;

    // The real connection: the REST client, checked with one EchoString call; a refused
    // login is thrown, any other failure answers null.
    static std::shared_ptr<ServerMethods> httpConnect(const ServerAddress &a);

private:
    Connector m_connector;
    std::shared_ptr<ServerMethods> m_server;
};

} // namespace kv::upload
