#pragma once
#include <QString>
#include <QStringList>
#include <QVector>

namespace kv::data {
class TMyADOQuery;

namespace sqltext {
struct ParamRef {
    QString name;
    int pos;    // index of the colon
    int length; // colon and name
};
// ":name" parameters outside quotes, comments and dollar-quoted bodies; "::" casts and
// ":=" assignments are not parameters.
QVector<ParamRef> findParams(const QString &sql);
// Batches of a script: lines joined until a line that is "GO" (trimmed, any case);
// blank lines dropped. Lines keep their breaks, so a "--" comment ends at its line.
QStringList splitBatches(const QString &sql);
// A literal of the value as the remote helper sends it.
QString literal(const QVariant &v);
} // namespace sqltext

// Every occurrence of oldText in subject, found without case, replaced by newText.
QString ReplaceNoCase(const QString &oldText, const QString &newText, const QString &subject);
// The query's SQL with every parameter replaced by a literal of its current value.
QString InlineParams(const TMyADOQuery &query);
// Runs the batches of sql on the query: every batch but the last executed; the last one
// opened in mode "O", executed otherwise.
void RunSqlBatches(TMyADOQuery &query, const QString &sql, const QString &mode);

} // namespace kv::data
