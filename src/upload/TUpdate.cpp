#include "upload/TUpdate.h"
#include "data/Connection.h"
#include "data/ConnectionString.h"
#include "data/DbError.h"
#include "data/TMyADOQuery.h"
#include <QAtomicInt>
#include <QSqlError>
#include <QSqlQuery>

namespace kv::upload {

struct TUpdate::Table {
    int (ServerMethods::*method)(const QString &, const QString &, QString &);
    const char *sql;
    QStringList names; // the column names as the server knows them
    const char *start;
    const char *count;
    const char *error;
    const char *done;
};

// One table's rows as read, or why they could not be.
struct TUpdate::Read {
    bool ok = false;
    int count = 0;
    DataPacket packet;
    QString error;
};

namespace {

const QString &rule()
{
    static const QString line(39, u'-');
    return line;
}

const QList<QStringList> &columnNames()
{
    static const QList<QStringList> names{
        {QStringLiteral("m_id"), QStringLiteral("m_name"), QStringLiteral("m_tel"), QStringLiteral("m_hylx"),
         QStringLiteral("rq")},
        QStringLiteral("id Member_ID Date_Time YS SS YH Card_Money Package_Money XJ CZK XYK DJQ DJ_ID BZ NR U_Name "
                       "Staff_Name tcje tcbz Consumption_ZT Consumption_Integral CpNO Temp_M_Name Temp_M_Tel "
                       "Temp_M_Add hkzt Chain_ID Chain_Name")
            .split(u' '),
        QStringLiteral("id Member_ID Date_Time T_ID T_Name zt dj sl tcyg sycs Consumption_id CpNO U_name "
                       "Member_Package_id Chain_ID Chain_Name")
            .split(u' '),
        QStringLiteral("id Member_ID Date_Time SS YH DJ_ID BZ XJ CZK XYK DJQ NR U_Name Consumption_ZT Fk_zt "
                       "Chain_ID Chain_Name")
            .split(u' '),
    };
    return names;
}

QAtomicInt connectionCounter;

} // namespace

QSqlDatabase shopConnection(const QString &name, const QString &conStr)
{
    data::ConnectionSettings s = data::ConnectionSettings::parse(conStr);
    s.connectTimeout = ShopConnectTimeoutS;
    return data::makeConnection(name, s);
}

TUpdate::TUpdate(QObject *parent) : QThread(parent)
{
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

TUpdate::~TUpdate()
{
    // A closing program waits for the upload rather than tearing it down mid-call.
    requestInterruption();
    wait();
}

void TUpdate::run()
{
    const QList<Table> tables{
        {&ServerMethods::Update_member,
         "select Member_ID as m_id, Member_name as m_name, Member_Tel as m_tel, Member_Card_Type as m_hylx, "
         "Member_JoinDate as rq from Member where left(Member_JoinDate, 10) = :v0 order by Member_ID",
         columnNames()[0], "开始上传会员信息记录", "本地会员信息记录数：", "上传会员信息记录出错：",
         "上传会员信息记录完成"},
        {&ServerMethods::Update_Account,
         "select * from Member_Account where left(Date_Time, 10) = :v0 order by id", columnNames()[1],
         "开始上传会员交费汇总信息记录", "本地会员交费汇总信息记录数：", "上传会员交费汇总信息记录出错：",
         "上传会员交费汇总信息记录完成"},
        {&ServerMethods::Update_Consumption,
         "select * from Member_Consumption where left(Date_Time, 10) = :v0 order by id", columnNames()[2],
         "开始上传会员消费信息记录", "本地会员消费信息记录数：", "上传会员消费信息记录出错：",
         "上传会员消费信息记录完成"},
        {&ServerMethods::Update_Account_FKJL,
         "select * from Member_Account_FKJL where left(Date_Time, 10) = :v0 order by id", columnNames()[3],
         "开始上传会员交费信息记录", "本地会员交费信息记录数：", "上传会员交费信息记录出错：",
         "上传会员交费信息记录完成"},
    };

    const QString name = QStringLiteral("TUpdate_%1").arg(connectionCounter.fetchAndAddRelaxed(1));
    {
        QSqlDatabase db = shopConnection(name, Con_Str);
        QString error;
        if (!data::openSession(db, &error)) {
            // Nothing can be read: no upload and no closing call for a run that sent nothing.
            emit log(QStringLiteral("打开本地数据库失败！") + data::serverText(error));
            emit outcome(false);
        } else if (Server) {
            emit animate(true);
            const QList<Read> reads = readAll(db, tables);
            bool allSent = true;
            for (qsizetype i = 0; i < tables.size(); ++i) {
                if (isInterruptionRequested())
                    break;
                allSent = uploadTable(tables[i], reads[i]) && allSent;
            }
            // The closing call tells the server the day is complete: only when it is.
            const bool complete = allSent && !isInterruptionRequested();
            if (complete) {
                try {
                    QString resultStr;
                    Server->End_rq(resultStr);
                } catch (const std::exception &) {
                    // The closing call's answer is not used.
                }
            }
            emit animate(false);
            emit outcome(complete);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

QList<TUpdate::Read> TUpdate::readAll(QSqlDatabase &db, const QList<Table> &tables)
{
    // A bill booked while the run reads must not reach one table's packet and miss the
    // next: the four reads share one snapshot, and it is closed before the first remote
    // call, so no slow server holds a transaction open on the shop database.
    QList<Read> reads(tables.size());
    auto run = [&db](const char *sql) { return QSqlQuery(db).exec(QString::fromLatin1(sql)); };
    // Without it each read sees the database as it stands.
    const bool begun = run("start transaction isolation level repeatable read, read only");
    bool inSnapshot = begun;
    for (qsizetype i = 0; i < tables.size(); ++i) {
        Read &r = reads[i];
        try {
            // A failed read must not end the snapshot for the tables after it.
            if (inSnapshot && !run("savepoint upload_table"))
                inSnapshot = false;
            data::TMyADOQuery q(db);
            q.setSql(QString::fromUtf8(tables[i].sql));
            q.setParam(QStringLiteral("v0"), rq);
            q.Open();
            r.count = q.RecordCount();
            r.packet = packetFromQuery(q.raw(), tables[i].names);
            q.Close();
            if (inSnapshot && !run("release savepoint upload_table"))
                inSnapshot = false;
            r.ok = true;
        } catch (const data::DbError &e) {
            r.error = e.message();
        } catch (const std::exception &e) {
            r.error = QString::fromUtf8(e.what());
        }
        if (!r.ok && inSnapshot && !run("rollback to savepoint upload_table"))
            inSnapshot = false;
    }
    // Read only: a failed commit loses nothing.
    if (begun)
        run("commit");
    return reads;
}

bool TUpdate::uploadTable(const Table &t, const Read &read)
{
    emit log(rule());
    emit log(QString::fromUtf8(t.start));
    bool sent = false;
    try {
        if (!read.ok) {
            emit log(QString::fromUtf8(t.error) + read.error);
        } else {
            emit log(QString::fromUtf8(t.count) + QString::number(read.count));
            QString resultStr;
            const int answer = ((*Server).*(t.method))(encoder->encode(read.packet), rq, resultStr);
            if (answer != 0)
                emit log(QString::fromUtf8(t.error) + resultStr);
            else
                emit log(QString::fromUtf8(t.done));
            sent = answer == 0;
        }
    } catch (const RemoteError &e) {
        emit log(QString::fromUtf8(t.error) + e.message());
    } catch (const std::exception &e) {
        emit log(QString::fromUtf8(t.error) + QString::fromUtf8(e.what()));
    }
    emit log(rule());
    return sent;
}

} // namespace kv::upload
