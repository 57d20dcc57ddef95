#pragma once
#include <QString>

class QWidget;

namespace kv::data { class TDM; }

namespace kv::app {

// How the wait for the private server ended.
enum class ServerWait {
    Connected,   // the shared connection is open on the maintenance database
    Unavailable, // the default instance, or no server program in the folder
    Failed,      // the wait gave up; the reason was shown
    Cancelled,   // the operator left the wait dialog
};

// Gets the private server answering, with the wait dialog, and opens the shared
// connection on the maintenance database.
ServerWait Run_MSDE(data::TDM &dm, bool isDefault, const QString &password, const QString &server,
                    QWidget *parent);

// A program folder whose first connection failed installs its own server when it
// brings the server's program and holds no cluster yet (a fresh program folder, or one
// left with a port file and no cluster).
bool firstStartInstalls();
// Installs the private server under the wait dialog, then waits for it as Run_MSDE
// does; server, password and port become the new instance's.
ServerWait InstallAndRun_MSDE(data::TDM &dm, QString &server, QString &password, QString &port, QWidget *parent);

// At start-up, before the login, with its dialogs: a server answering, the database in
// place, the shared connection open on it. False when the process is to end (a message
// was shown for an error; a cancelled dialog shows none).
bool DataModuleCreate(data::TDM &dm, QWidget *parent);

} // namespace kv::app
