#include "data/SchemaUpgrade.h"
#include "data/ConnectionString.h"
#include "data/DbError.h"
#include "data/Session.h"
#include "data/TMyADOQuery.h"
#include "data/TRmoHelper.h"
#include "server/PgTools.h"
#include "util/Settings.h"
#include <QCryptographicHash>
#include <QDateTime>
#include <QRegularExpression>
#include <QDir>
#include <QFile>
#include <QSet>

namespace kv::data {

namespace {

// One schema statement of a step.
enum class Kind {
    AddColumn,   // table.column type; fill runs only when the column was just added
    FillIfAdded, // fill runs when table.column was added earlier in this step
    CreateTable, // :/sql/steps/<table>.sql when the table is missing; then fill
    Retype,      // fill (the statements) when table.column is not of type yet
    Group,       // the script :/sql/steps/<type> when table.column is missing
    Memo,        // the install script Memo<memo>
    EraseGrid,   // the member list's saved column layout
    Function,    // the script :/sql/steps/<function>.sql when the function is missing
};

struct Op {
    int step;
    Kind kind;
    const char *table = nullptr;
    const char *column = nullptr;
    const char *type = nullptr;
    const char *fill = nullptr;
    int memo = 0;
};

constexpr Op add(int s, const char *t, const char *c, const char *type, const char *fill = nullptr)
{
    return {s, Kind::AddColumn, t, c, type, fill};
}
constexpr Op fillIfAdded(int s, const char *t, const char *c, const char *fill)
{
    return {s, Kind::FillIfAdded, t, c, nullptr, fill};
}
constexpr Op create(int s, const char *t, const char *fill = nullptr)
{
    return {s, Kind::CreateTable, t, nullptr, nullptr, fill};
}
// type: the column's type as format_type() prints it.
constexpr Op retype(int s, const char *t, const char *c, const char *type, const char *sql)
{
    return {s, Kind::Retype, t, c, type, sql};
}
constexpr Op group(int s, const char *t, const char *missing, const char *script)
{
    return {s, Kind::Group, t, missing, script};
}
constexpr Op memo(int s, int n) { return {s, Kind::Memo, nullptr, nullptr, nullptr, nullptr, n}; }
constexpr Op eraseGrid(int s) { return {s, Kind::EraseGrid}; }
constexpr Op function(int s, const char *name) { return {s, Kind::Function, name}; }

// Every schema change from the base template to the current schema. A column added with
// a default needs no fill: PostgreSQL gives the existing rows that default. Text columns
// get the base tables' default '', so rows written later without them are never NULL.
const Op Steps[] = {
    add(1, "Product", "ZJ_Price", "numeric(19,4)"),
    memo(1, 1),

    add(2, "Member_Account", "Temp_M_Name", "varchar(50) DEFAULT ''"),
    add(2, "Member_Account", "Temp_M_Tel", "varchar(50) DEFAULT ''"),
    add(2, "Member_Account", "Temp_M_Add", "varchar(300) DEFAULT ''"),
    memo(2, 2),

    group(3, "Product_Lb", "Father_Num", "Product_Lb_tree.sql"),
    group(3, "Services_Lb", "Father_Num", "Services_Lb_tree.sql"),

    add(4, "Sys_Parameter", "SelectTJ", "varchar(50) DEFAULT ''"),

    create(5, "SMS_SYS", "INSERT INTO SMS_SYS (SMS_Name, SMS_Pass, hysr, hyjf, hyxf) VALUES ('', '', 0, 0, 0)"),
    create(5, "SMS_Record"),
    add(5, "Member", "SrSMS_ZT", "varchar(50) DEFAULT ''", "UPDATE Member SET SrSMS_ZT = ''"),

    memo(6, 2),

    retype(7, "StaffTC", "tcbz", "character varying(300)", "ALTER TABLE StaffTC ALTER COLUMN tcbz TYPE varchar(300)"),
    memo(7, 2),
    add(7, "Sys_Parameter", "xsw", "integer", "UPDATE Sys_Parameter SET xsw = 2"),

    memo(8, 3),

    create(9, "ProvideBasic"),
    add(9, "StockChange", "DW_ID", "varchar(50) DEFAULT ''"),
    memo(9, 4),

    memo(10, 4),

    add(11, "Sys_Parameter", "ygtc", "integer", "UPDATE Sys_Parameter SET ygtc = 0"),
    retype(11, "Member", "Member_zt", "integer",
           "ALTER TABLE Member ALTER COLUMN Member_zt DROP DEFAULT;\n"
           "ALTER TABLE Member ALTER COLUMN Member_zt TYPE integer USING Member_zt::integer"),
    create(11, "StaffTC_QK"),
    memo(11, 4),

    add(12, "SMS_SYS", "Net", "integer", "UPDATE SMS_SYS SET Net = 0"),
    add(12, "SMS_SYS", "dhjf", "smallint", "UPDATE SMS_SYS SET dhjf = 0"),
    add(12, "SMS_SYS", "dhjf_nr", "text DEFAULT ''"),
    add(12, "SMS_SYS", "Auto_dl", "smallint", "UPDATE SMS_SYS SET Auto_dl = 0"),
    retype(12, "SMS_Record", "zt", "text", "ALTER TABLE SMS_Record ALTER COLUMN zt TYPE text"),
    add(12, "Sys_Parameter", "SMS_TX", "smallint", "UPDATE Sys_Parameter SET SMS_TX = 1"),

    add(13, "Member_Account_FKJL", "Fk_zt", "integer"),

    add(14, "Member_Consumption", "Member_Package_id", "integer DEFAULT 0"),
    memo(14, 5),

    add(15, "Sys_Parameter", "jfbz_add", "text DEFAULT ''"),
    add(15, "Sys_Parameter", "jfbz_dec", "text DEFAULT ''"),
    add(15, "T_StaffTC", "Member_Package_Id", "integer"),
    memo(15, 6),

    eraseGrid(16),

    memo(17, 7),
    memo(18, 8),
    memo(19, 9),
    memo(20, 10),
    memo(21, 11),

    add(24, "Sys_Parameter", "IC", "smallint"),
    add(24, "Sys_Parameter", "IC_LX", "integer"),
    add(24, "Sys_Parameter", "IC_DK", "integer"),
    add(24, "Sys_Parameter", "IC_MM", "varchar(50) DEFAULT ''"),
    fillIfAdded(24, "Sys_Parameter", "IC", "UPDATE Sys_Parameter SET IC = 0, IC_LX = 0, IC_DK = 0, IC_MM = ''"),

    memo(25, 12),

    add(26, "Member", "jsr_id", "varchar(50) DEFAULT ''"),
    add(26, "Member", "jsr_name", "varchar(50) DEFAULT ''"),
    memo(26, 13),

    add(27, "Sys_Parameter", "Telephone", "smallint", "UPDATE Sys_Parameter SET Telephone = 0"),
    create(27, "Tel_Record"),

    add(28, "Package_mx", "Package_LX", "integer DEFAULT 0"),
    add(28, "T_Insert_Package", "Package_LX", "integer DEFAULT 0"),
    add(28, "Member_Package", "Package_LX", "integer DEFAULT 0"),
    memo(28, 14),

    memo(29, 15),

    add(30, "Sys_Parameter", "hf_Remind", "integer", "UPDATE Sys_Parameter SET hf_Remind = 0"),
    add(30, "Sys_Parameter", "by_Remind", "integer", "UPDATE Sys_Parameter SET by_Remind = 0"),

    // Held bills keep their staff and commission, and a desk that takes one up claims it.
    create(31, "TempSave_StaffTC"),
    add(31, "TempSave_Consumption", "Claim_ID", "integer DEFAULT 0"),
    memo(31, 6),

    // A held package use keeps the package row it was picked from and that row's kind;
    // rows held before carry 0 and no kind.
    add(32, "TempSave_Consumption", "Member_Package_Id", "integer DEFAULT 0"),
    add(32, "TempSave_Consumption", "Package_LX", "integer"),
    memo(32, 6),
    // Order numbers picked in one statement, without a lock held until the sale commits.
    function(33, "p_Next_Order_Number"),
    // A new member's card and package records each carry their own share of the tenders.
    memo(34, 3),
};

// Two first logins at once take turns on this lock.
constexpr int UpgradeLockClass = 0x4B56;
constexpr int UpgradeLockKey = 1106;

QString text(const char *s) { return QString::fromLatin1(s); }

StatementHook &hook()
{
    static StatementHook h;
    return h;
}

// One statement of a step, inside the step's transaction; an error throws.
void statement(QSqlDatabase db, int step, const QString &sql)
{
    if (hook())
        hook()(step, sql);
    execScript(db, sql);
}

QString resource(const QString &name)
{
    QFile f(QStringLiteral(":/sql/steps/") + name);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("缺少升级脚本 ") + name);
    return QString::fromUtf8(f.readAll());
}

// The column's type as format_type() prints it; empty when the column (or the table) is
// missing. Names compare in lower case, as the unquoted names were stored.
QString columnType(QSqlDatabase db, const QString &table, const QString &column)
{
    TMyADOQuery q(db);
    q.setSql(QStringLiteral(
        "select format_type(a.atttypid, a.atttypmod) from pg_catalog.pg_attribute a "
        "join pg_catalog.pg_class c on c.oid = a.attrelid "
        "join pg_catalog.pg_namespace n on n.oid = c.relnamespace "
        "where n.nspname = current_schema() and c.relname = lower(:v0) and a.attname = lower(:v1) "
        "and a.attnum > 0 and not a.attisdropped"));
    q.setParams({table, column});
    q.Open();
    return q.Eof() ? QString() : q.Fields(0).AsString();
}

bool tableExists(QSqlDatabase db, const QString &table)
{
    TMyADOQuery q(db);
    q.setSql(QStringLiteral(
        "select count(*) from pg_catalog.pg_class c join pg_catalog.pg_namespace n on n.oid = c.relnamespace "
        "where n.nspname = current_schema() and c.relname = lower(:v0) and c.relkind in ('r', 'p')"));
    q.setParams({table});
    q.Open();
    return q.Fields(0).AsInteger() > 0;
}

bool functionExists(QSqlDatabase db, const QString &name)
{
    TMyADOQuery q(db);
    q.setSql(QStringLiteral("select count(*) from pg_catalog.pg_proc where proname = lower(:v0)"));
    q.setParams({name});
    q.Open();
    return q.Fields(0).AsInteger() > 0;
}

// One operation-log line; a failure here never stops the upgrade.
void logLine(QSqlDatabase db, const QString &line)
{
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    const QVariantList values{session().CurrentUser, now, line, session().CurrentChainID};
    auto run = [&](const QString &sql) {
        TMyADOQuery q(db);
        q.setSql(sql);
        const QStringList names = q.paramNames();
        for (int i = 0; i < names.size(); ++i)
            q.setParam(names[i], values.value(i));
        q.ExecSQL();
    };
    try {
        if (functionExists(db, QStringLiteral("p_Insert_rz"))) {
            run(QStringLiteral("select * from p_Insert_rz(:v0, :v1, :v2, :v3)"));
            return;
        }
    } catch (const std::exception &) {
    }
    try {
        run(QStringLiteral("insert into Sys_Log (U_Name, rq, NR, Chain_ID) values (:v0, :v1, :v2, :v3)"));
    } catch (const std::exception &) {
    }
}

struct AdvisoryLock {
    explicit AdvisoryLock(QSqlDatabase db) : m_db(db)
    {
        execScript(m_db, QStringLiteral("select pg_advisory_lock(%1, %2)").arg(UpgradeLockClass).arg(UpgradeLockKey));
    }
    ~AdvisoryLock()
    {
        try {
            execScript(m_db, QStringLiteral("select pg_advisory_unlock(%1, %2)").arg(UpgradeLockClass).arg(UpgradeLockKey));
        } catch (const std::exception &) {
            // the lock lapses with the session
        }
    }
    QSqlDatabase m_db;
};

} // namespace

namespace {

// The statements of one step and, when asked, its Data_ver row, in one transaction: all
// of the step or none of it. A failure is rolled back, written to the operation log and
// answered false with its text; the memos that had run in it get their scripts back, so
// a later step that shares one installs it.
bool runStep(TF_Proc &proc, int step, bool record, QString *error)
{
    QSqlDatabase db = proc.database();
    QSet<QString> added; // "table.column" added by this step
    QList<QPair<int, QString>> ranMemos;
    auto key = [](const Op &op) { return (text(op.table) + u'.' + text(op.column)).toLower(); };
    TRmoHelper helper;
    helper.setConnection(db);
    try {
        TransactionGuard tx(helper);
        for (const Op &op : Steps) {
            if (op.step != step)
                continue;
            switch (op.kind) {
            case Kind::AddColumn:
                if (columnType(db, text(op.table), text(op.column)).isEmpty()) {
                    statement(db, step, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                                            .arg(text(op.table), text(op.column), text(op.type)));
                    added.insert(key(op));
                    if (op.fill)
                        statement(db, step, text(op.fill));
                }
                break;
            case Kind::FillIfAdded:
                if (added.contains(key(op)))
                    statement(db, step, text(op.fill));
                break;
            case Kind::CreateTable:
                if (!tableExists(db, text(op.table))) {
                    statement(db, step, resource(text(op.table) + QStringLiteral(".sql")));
                    if (op.fill)
                        statement(db, step, text(op.fill));
                }
                break;
            case Kind::Retype: {
                const QString now = columnType(db, text(op.table), text(op.column));
                if (now.isEmpty()) // its table comes with an earlier step that has not applied
                    throw DbError(QStringLiteral("表 %1 缺少字段 %2").arg(text(op.table), text(op.column)));
                if (now.compare(text(op.type), Qt::CaseInsensitive) != 0)
                    statement(db, step, text(op.fill));
                break;
            }
            case Kind::Group:
                if (columnType(db, text(op.table), text(op.column)).isEmpty())
                    statement(db, step, resource(text(op.type)));
                break;
            case Kind::Memo: {
                const QString script = proc.Memo(op.memo);
                if (hook() && !script.trimmed().isEmpty())
                    hook()(step, script);
                proc.runMemoBatches(tx.tx(), op.memo);
                ranMemos.append({op.memo, script});
                break;
            }
            case Kind::Function:
                if (!functionExists(db, text(op.table)))
                    statement(db, step, resource(text(op.table) + QStringLiteral(".sql")));
                break;
            case Kind::EraseGrid:
                settings::open(settings::Ini::Grid).eraseSection(QStringLiteral("F_Member_Basic"));
                break;
            }
        }
        if (record) {
            TMyADOQuery insert(db);
            insert.setSql(QStringLiteral("insert into Data_ver (D_VER) values (:v0)"));
            insert.setParams({step});
            insert.ExecSQL();
        }
        tx.commit();
        // The step may have changed the columns a prepared statement returns.
        forgetPreparedStatements(db);
        return true;
    } catch (const DbError &e) {
        *error = e.message();
    } catch (const std::exception &e) {
        *error = QString::fromUtf8(e.what());
    }
    for (const auto &[memo, script] : ranMemos)
        proc.setMemo(memo, script);
    // Statements prepared inside the rolled-back step saw its columns.
    forgetPreparedStatements(db);
    logLine(db, QStringLiteral("升级数据库第%1步失败：%2").arg(step).arg(*error));
    return false;
}

} // namespace

// Shared, the desk login may use every table and sequence of the shop. A database made
// or restored here since the sharing (or an older one) lacks the grants: they are given
// again once, as the owner of the tables. A failure costs the other desks, not this one:
// it is logged.
void grantDeskRights(QSqlDatabase db)
{
    try {
        TMyADOQuery q(db);
        q.setSql(QStringLiteral(
            "select case when not exists (select 1 from pg_roles where rolname = :v0) then false else exists ("
            "select 1 from pg_class c join pg_namespace n on n.oid = c.relnamespace "
            "where n.nspname = 'public' and c.relkind in ('r', 'p', 'v', 'S') "
            "and not has_table_privilege(:v0, c.oid, case when c.relkind = 'S' then 'UPDATE' else 'DELETE' end)) end"));
        q.setParams({QString::fromLatin1(pg::DeskRole)});
        q.Open();
        const bool missing = q.Fields(0).AsBoolean();
        q.Close();
        if (!missing)
            return;
        TRmoHelper helper;
        helper.setConnection(db);
        TransactionGuard tx(helper);
        for (const QString &sql : pg::deskGrantStatements())
            q.execDirect(sql, false);
        tx.commit();
    } catch (const std::exception &e) {
        qCWarning(kvSql) << "the desk login's grants failed:" << e.what();
    }
}

void setStatementHook(StatementHook h) { hook() = std::move(h); }

bool ApplyUpgradeStep(TF_Proc &proc, int step)
{
    QString error;
    return runStep(proc, step, false, &error);
}

int schemaVersion(QSqlDatabase db)
{
    TMyADOQuery q(db);
    q.setSql(QStringLiteral("select coalesce(max(D_VER), 0) from Data_ver"));
    q.Open();
    return q.Fields(0).AsInteger();
}

namespace {
// The indexes the lists and searches rely on came with the template after the numbered
// steps were fixed, so a database made before them (or restored from an old backup)
// lacks them. Each script only creates what is missing; the first login after such a
// restore builds them once. A failure costs speed, not data: it is logged.
// The indexes the scripts create or drop as the catalogue has them now, with the scripts'
// own text: equal to what was kept when the scripts last ran whole, running them again
// would change nothing. Read in one statement with what was kept, from the catalogue rows
// themselves: printing the definitions would make a new connection build the description
// of every one of these tables and indexes, most of a login's time on the server.
struct IndexState {
    QString kept;
    QString now;
};
IndexState indexState(QSqlDatabase db, const QStringList &scripts)
{
    static const QRegularExpression named(
        QStringLiteral("(?:create\\s+index\\s+if\\s+not\\s+exists|drop\\s+index\\s+if\\s+exists)\\s+(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList names;
    for (const QString &script : scripts)
        for (const QRegularExpressionMatch &m : named.globalMatch(script))
            names << m.captured(1).toLower();
    TMyADOQuery q(db);
    q.setSql(QStringLiteral(
        "select coalesce(obj_description('data_ver'::regclass, 'pg_class'), ''), coalesce((select string_agg("
        "c.relname || ' ' || c.oid || ' ' || i.indrelid || ' ' || i.indkey::text || ' ' || i.indclass::text || ' ' || "
        "coalesce(i.indexprs::text, '') || ' ' || coalesce(i.indpred::text, ''), ';' order by c.relname) "
        "from pg_class c join pg_index i on i.indexrelid = c.oid where c.relnamespace = current_schema()::regnamespace "
        "and c.relname = any(string_to_array(:v0, ','))), '') || ';' || "
        "(select count(*) from pg_extension where extname = 'pg_trgm')"));
    q.setParams({names.join(u',')});
    q.Open();
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(scripts.join(u'\n').toUtf8());
    h.addData(q.Fields(1).AsString().toUtf8());
    return {q.Fields(0).AsString(), QString::fromLatin1(h.result().toHex())};
}

// The search, report, reminder and list indexes a database may lack (an old backup
// restored, a version that added some), created by their scripts at the login. What the
// scripts last left is kept as the comment of Data_ver: a login that finds it so runs
// nothing, where the scripts' catalogue work costs tens of milliseconds every start.
void ensureSearchIndexes(QSqlDatabase db)
{
    const QDir dir(QStringLiteral(":/sql/template"));
    QStringList names, scripts;
    for (const QString &name : dir.entryList({QStringLiteral("*_indexes.sql")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        names << name;
        scripts << QString::fromUtf8(f.readAll());
    }
    try {
        const IndexState state = indexState(db, scripts);
        if (state.kept == state.now)
            return;
    } catch (const std::exception &e) {
        qCWarning(kvSql) << "the indexes' state could not be read:" << e.what();
    }
    qCInfo(kvSql) << "index scripts run";
    bool whole = true;
    for (qsizetype i = 0; i < scripts.size(); ++i) {
        try {
            execScript(db, scripts[i]);
        } catch (const std::exception &e) {
            whole = false;
            qCWarning(kvSql) << "index script" << names[i] << "failed:" << e.what();
        }
    }
    if (!whole)
        return;
    try {
        // A hexadecimal digest: nothing in it needs quoting.
        execScript(db, QStringLiteral("COMMENT ON TABLE Data_ver IS '%1'").arg(indexState(db, scripts).now));
    } catch (const std::exception &e) {
        qCWarning(kvSql) << "the indexes' state could not be kept:" << e.what();
    }
}
} // namespace

UpgradeResult runUpgradeLoop(TF_Proc &proc)
{
    setCurrentProc(&proc);
    QSqlDatabase db = proc.database();
    UpgradeResult result;
    AdvisoryLock lock(db);

    // Read after taking the lock: another desk may just have applied the steps.
    QSet<int> done;
    {
        TMyADOQuery q(db);
        q.setSql(QStringLiteral("select D_VER from Data_ver"));
        q.Open();
        for (; !q.Eof(); q.Next())
            done.insert(q.Fields(0).AsInteger());
    }
    const bool remote = remoteDesk(db);
    for (int step = 1; step <= LastUpgradeStep; ++step) {
        if (done.contains(step))
            continue;
        if (remote) {
            result.missingOnServer << step;
            continue;
        }
        QString error;
        if (runStep(proc, step, true, &error)) {
            result.applied << step;
        } else {
            // Not recorded, so the next login runs the step again.
            result.failed << step;
            result.errors << error;
        }
    }
    if (remote)
        return result;
    ensureSearchIndexes(db);
    grantDeskRights(db);
    return result;
}

QString missingStepsText(const QList<int> &steps)
{
    QStringList numbers;
    for (const int step : steps)
        numbers << QString::number(step);
    return QStringLiteral("数据库服务器上的数据库还没有升级（缺少第%1步），部分功能可能无法使用。"
                          "请在数据库服务器所在的电脑上启动本软件并登录一次，由它升级数据库；本机不升级数据库。")
        .arg(numbers.join(QStringLiteral("、")));
}

} // namespace kv::data
