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

// Starts a fresh cluster in a temporary folder and builds the two template databases:
// the shipped template as a fresh install restores it, and a copy of that brought up to
// date by the finisher; stop ends it and removes the folder.
int startCluster();
int stopCluster();

// The template database every test copies by default (upgraded, with every function).
inline constexpr char TemplateDatabase[] = "kv_template";
// The shipped template only, before any upgrade step.
inline constexpr char BaseTemplateDatabase[] = "kv_template_base";

// Called on the upgraded template database after the shipped template is loaded (the
// schema upgrade installs itself here).
void setTemplateFinisher(std::function<bool(const QString &connectionName, QString *error)> f);

} // namespace kv::test
