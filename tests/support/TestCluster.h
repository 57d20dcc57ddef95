#pragma once
#include <QString>
#include <functional>

namespace kv::test {

// Where the test run's cluster listens (a unix socket folder and a port).
struct ClusterInfo {
    QString host;
    int port = 0;
    QString dataDir;
};
QString clusterInfoPath();
bool readClusterInfo(ClusterInfo *out);

// Starts a fresh cluster in a temporary folder and builds the template database from the
// shipped template and every upgrade script; stop ends it and removes the folder.
int startCluster();
int stopCluster();

// The name of the template database every test copies.
inline constexpr char TemplateDatabase[] = "kv_template";

// Called on the template database after the shipped template is loaded (the schema
// upgrade installs itself here).
void setTemplateFinisher(std::function<bool(const QString &connectionName, QString *error)> f);

} // namespace kv::test
