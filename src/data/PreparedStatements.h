#pragma once
#include "data/DbError.h"
#include <QSqlDatabase>
#include <QString>
#include <optional>
#include <utility>

namespace kv::data {

// The statements kept prepared on each connection, by text. They live on the server as
// long as the connection does, so a text is parsed once per opening and a later run is a
// single execute. Another opening (a reconnect) starts with none: its server knows none.
struct PreparedStatement {
    QString name;       // its name on the server
    bool fresh = false; // prepared by this call
};

// How the server may plan a kept statement.
enum class Planning {
    // Settled on one plan for any values after a few runs, as the server chooses.
    Settled,
    // Planned for its values at every run: a pattern search, a list's page under a limit,
    // where one plan for any values can read the whole table.
    ForItsValues,
};

// The statement for text, its body (the same statement with $1, $2… for its values)
// prepared now when this opening has none; each call counts one run of it. Throws
// DbError when the server refuses the body.
PreparedStatement preparedStatement(const QSqlDatabase &db, const QString &text, const QString &body,
                                    Planning planning);

// A run of p failed with the server's state: true when that was its result columns
// changed under it (the schema changed since) and the connection is outside a
// transaction, so nothing was aborted and the caller prepares it again and runs it once
// more. Its name is dropped either way and freed on the server once that is safe.
bool prepareAgainAfter(const QSqlDatabase &db, const QString &text, const PreparedStatement &p,
                       const QString &sqlState);

// Runs text's kept statement through execute(const PreparedStatement &), which runs it by
// its name and gives back its failure, if any; one whose result columns changed under it
// is prepared again and run once more (see prepareAgainAfter). Throws the failure.
template <class Execute>
void runPrepared(const QSqlDatabase &db, const QString &text, const QString &body, Planning planning, Execute execute)
{
    const PreparedStatement p = preparedStatement(db, text, body, planning);
    std::optional<DbError> failure = execute(p);
    if (failure && prepareAgainAfter(db, text, p, failure->sqlState()))
        failure = execute(preparedStatement(db, text, body, planning));
    if (failure)
        throw DbError(std::move(*failure));
}

// Forgets the statements prepared on db (freed on the server when it is outside a
// transaction): after the schema changed under them (a restore, an upgrade step).
void forgetPreparedStatements(const QSqlDatabase &db);
// How many statements are prepared on db's current opening.
int preparedStatementCount(const QSqlDatabase &db);

// The connection is open, outside a transaction and waiting for nothing.
bool connectionIdle(const QSqlDatabase &db);

} // namespace kv::data
