#pragma once
#include "data/CategoryTree.h"
#include "data/ConnectionString.h"
#include "util/Money.h"
#include "data/TMyADOQuery.h"
#include "data/TRmoHelper.h"
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

class QWidget;

namespace kv::data {

class TF_Proc;

inline constexpr char ServerProgram[] = "VeskSQLServer";

// The member search fields of the consumption panel when SelectTJ picks none: card number,
// name, name code and plates (the positions of SelectTJ).
inline constexpr char DefaultSelectTJ[] = "1110001";

// The shop's settings loaded at start-up from Sys_Parameter and jfsz; the parameter and
// points windows write their new values back here when they save.
struct SystemParameters {
    bool Stock = false;
    bool UseID = false;
    bool SavePhoto = false;
    bool FuzzySelect = false;
    bool CreditCard = false;
    bool MemberClear = false;
    bool Telephone = false;
    // Reminder lead days.
    int MemberBirthday_Remind = 0;
    int MemberMaturity_Remind = 0;
    int MemberReturn_Remind = 0;  // insurance
    int MemberNursing_Remind = 0; // annual inspection
    int hf_Remind = 0;            // return visit
    int by_Remind = 0;            // maintenance
    int xsw = 2;                  // decimals of a sale total: 0, 1 or 2
    int ygtc = 0;
    QString mrhm;
    QString SelectTJ;
    // Points rules (jfsz): money per point, and double points on the birthday.
    Money Services_Jf;
    Money Product_Jf;
    Money Package_JF;
    bool Member_Birthday = false;
};

// The prompt of the consumption panel's member field, as the parameters decide it; the
// field's hint is shown only with the name search.
struct MemberPrompt {
    QString text;
    bool showHint = false;
};
MemberPrompt memberPrompt(const SystemParameters &p);

// The card-reader columns of Sys_Parameter, mirrored into Sys_Setup.ini [IC].
struct CardReaderParameters {
    bool IC = false;
    int IC_LX = 0;
    int IC_DK = 0;
    QString IC_MM; // enciphered as stored
};

// The data module: the shared connection to the shop database, the query and transaction
// helper every window uses, and the bootstrap that gets a server running and the
// database in place.
class TDM : public QObject {
    Q_OBJECT
public:
    explicit TDM(QObject *parent = nullptr);
    ~TDM() override;

    // The bootstrap, without windows (the program shows its dialogs between the steps).
    // Server address, password and port of the private instance; true for the default
    // instance (no port file and no cluster in the folder). A folder whose cluster lost
    // its port file gets the file again, with the port the cluster records. Throws
    // DbError when that file cannot be written and the cluster records no port.
    static bool GetPort(QString &server, QString &password, QString &port);
    // The database a first connection opens: the server's maintenance database, or the
    // shop's own on a remote shared server.
    static QString maintenanceDatabaseFor(const QString &server);
    // Opens the shared connection on the maintenance database; false with the error text.
    // A password that is the deciphered reading of S_Pass is followed, when it fails, by
    // the stored text as it stands (an older installation's plain "888888" also reads as
    // enciphered); when that one gets in, S_Pass is written back enciphered at once.
    bool OpenMaster(const QString &server, const QString &password, QString *error = nullptr);
    // The start's first try: the shared connection opened straight on the shop database and
    // the helper built, with the same two readings of the password as OpenMaster. False
    // when the server does not answer, refuses the login or has no shop database yet; the
    // caller then takes the long way (maintenance database, server start, create).
    bool OpenShopDirect(const QString &server, const QString &password);
    // That second reading of S_Pass for this password, or a null text when there is none.
    static QString PlainPasswordReading(const QString &password);
    // Once a server answers: creates the shop database from the template when it is
    // missing, opens the shared connection on it and builds the helper. Throws DbError.
    // While the shared connection is open on that server's maintenance database, the
    // password that opened it is used.
    void OpenShopDatabase(const QString &server, const QString &password);

    QSqlDatabase ADOConnection1() const;
    // The connection text handed to Fernhop; it holds the password.
    QString ConnectionString() const { return m_current.toString(); }
    const ConnectionSettings &settings() const { return m_current; }
    // Opens the shared connection with these settings (used by the dialogs).
    void openShared(const ConnectionSettings &s);
    // Closes and reopens the shared connection as it is, starting the private server
    // when it is down; false with the error text. The session lock lapsed with the old
    // connection: reconnected() tells whoever claims it.
    bool Reconnect(QString *error);
    // The idle desk's look at the shared connection, without a round trip while its socket
    // is quiet: one the server closed is opened again as soon as the server answers, so
    // the operator's session lock is claimed again at once (reconnected()). A server that
    // does not answer is left to the next statement, which starts it and says so.
    void WatchConnection();

    TRmoHelper &RmoHelper() { return m_externalHelper ? *m_externalHelper : *m_helper; }

    // Builds the transaction helper on the shared connection, which is
    // open already; OpenShopDatabase ends with it. With a helper given, that one is used
    // (tests bring their own).
    void attachShared(TRmoHelper *helper = nullptr);

    // ---- Settings loaded at start-up -----------------------------------------------
    SystemParameters SystemParams;
    bool DoublePointsToday = false;
    bool OemMode = false;

    // Reads the one row of Sys_Parameter on ADOQuery into SystemParams; the SMS preview
    // switch goes to the SMS session and the card-reader columns are handed back.
    // Errors reach the caller.
    CardReaderParameters LoadSysParameter();
    // Reads the one row of jfsz into SystemParams and sets DoublePointsToday for today.
    void LoadPointsRules(const QDate &today = QDate::currentDate());
    // Whether a day earns double points under the rule of jfsz.
    static bool IsDoublePointsDay(int doubleZt, const QString &begin, const QString &end, const QString &week,
                                  const QDate &day);
    // Members whose end date has come are expired (2); expired members whose end date
    // lies ahead are usable again (0).
    void RefreshMemberStates(const QDate &today = QDate::currentDate());

    // ---- Services -------------------------------------------------------------------
    // One operation-log line for the current operator. Errors reach the caller.
    void InsertRz(const QString &text);
    // "yyyy-mm-dd" with an optional "hh:mm" or "hh:mm:ss"; anything else throws
    // std::invalid_argument.
    static QDateTime ChangeDateTime(const QString &text);
    // The member's card balance; zero when there is no such member.
    Money GetMemberKnje(const QString &memberId);
    // Points of a top-up or package payment: whole points of amount / Package_JF,
    // doubled on the member's birthday (kind 0 solar, 1 lunar "mm-dd") when that rule is
    // on, and doubled again on a double-points day.
    qint64 Selectczhyjf(int kind, const QString &birthday, Money amount, const QDate &today = QDate::currentDate());
    // Opens the cash drawer of the receipt printer; false without a printer or when it
    // cannot be reached.
    bool OpenQX();
    // Reads a member card when the reader is on: true with its number. The owner is the
    // window the reader shows its own failures over (widgets::Read_IC fills an edit).
    bool Read_IC(QWidget *owner, QString &cardNo);
    // Left padding that centres a line on the 32-column receipt (GBK bytes).
    static int Tab58Bt(const QString &text);
    static QString Tab(int count);
    // The codes of every category below the one with this code, depth first, children in
    // the order of the rows (the code itself not included). Bind them with codeArray()
    // as "= any(:v0::text[])"; they never go into the SQL text. Each code is expanded
    // once, so rows whose parents form a cycle end the walk. widgets::GetString walks a
    // tree on screen instead.
    static QStringList GetString(const QString &code, const QVector<CategoryRow> &rows);
    // A PostgreSQL text-array literal of the values, for one bound parameter.
    static QString codeArray(const QStringList &values);
    // A new operator id: the time as "hhmmss", moved on to the next free value when a
    // Users row already has it.
    QString GetId(const QTime &now = QTime::currentTime());
    void SetADOChain() {}

    // The upgrade script holder of a new login; it replaces the previous login's, which
    // is freed (one holder at a time, owned here).
    TF_Proc &newLoginProc();

    // ---- Session lock ---------------------------------------------------------------
    // Claims the operator's lock on this program's connection; false when another
    // connection holds it.
    bool GetUse(const QString &userName);
    // Frees the operator's lock held by this connection; errors are ignored.
    void ExitUse(const QString &userName);

    static QString templatePath();
    static QString portFilePath();
    static QString serverProgramPath();

signals:
    // After the shared connection was opened again (the session lock lapsed with it).
    void reconnected();
    // After the parameters window saved new values into SystemParams.
    void parametersSaved();

private:
    void createDatabase(const ConnectionSettings &master);
    // The shared connection on that database, with the password or its second reading.
    bool openEitherReading(const QString &server, const QString &password, const QString &database,
                           QString *error = nullptr);
    ConnectionSettings m_current;
    std::unique_ptr<TRmoHelper> m_helper;
    TRmoHelper *m_externalHelper = nullptr;
    QPointer<TF_Proc> m_loginProc;
};

// The one data module of the process.
TDM *dm();
void setDm(TDM *module);

} // namespace kv::data
