#pragma once
#include <QList>
#include <QString>
#include <QStringList>

namespace kv::data { class TDM; }

namespace kv::app {

// One operator the login offers: the name and the stored password value.
struct OperatorEntry {
    QString name;
    QString storedPass;
};

// The login without its window: password test, schema upgrade, session lock, log line,
// rights, SMS settings, login time.
class LoginService {
public:
    enum class Result { Ok, WrongPassword, InUse };

    explicit LoginService(data::TDM &dm) : m_dm(dm) {}

    // Every operator of Users, in the order the rows were added.
    QList<OperatorEntry> loadOperators();

    // Logs the operator in. At a change of operator the previous operator's lock is
    // freed first. The session record changes only once the lock is held. Database
    // errors throw DbError.
    Result logIn(const QString &name, const QString &typed, bool changeOfOperator);

    // Claims the current operator's lock again on a connection that was reopened.
    bool reclaimLock();

    // The schema steps the last logIn could not complete, with their errors; they are
    // tried again at the next login.
    const QList<int> &failedSteps() const { return m_failedSteps; }
    // Steps the shared server's database lacks, seen from another desk.
    const QList<int> &missingOnServer() const { return m_missingOnServer; }
    const QStringList &stepErrors() const { return m_stepErrors; }

private:
    void loadRights(const QString &name);
    void loadSmsSettings();
    data::TDM &m_dm;
    QList<int> m_failedSteps;
    QList<int> m_missingOnServer;
    QStringList m_stepErrors;
};

} // namespace kv::app
