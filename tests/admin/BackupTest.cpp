/*
 * Tests the packed-copy format and the database backup and restore service against a live test
 * database. The Zipx tests cover the packed layout, a round trip through a large file, a missing
 * source, and damaged files. A damaged file must throw, keep an existing unpacked file and leave
 * no extra file. The BackupTest cases check that a restore replaces the data, drops later tables,
 * ends idle sessions and clears prepared statements. They also check that broken archives, foreign
 * archives and failed dumps change nothing.
 */
#include "admin/BackupService.h"
#include "admin/Zipx.h"
#include "data/DbError.h"
#include "data/TMyADOQuery.h"
#include "TestDb.h"
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <zlib.h>

using namespace kv;
using namespace kv::admin;

namespace {

// Gives an empty array when the file cannot be opened, so a missing file reads the same as an
// empty one.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    // An ASSERT in a void helper returns only from the helper; the calling test carries on after
    // the failure.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Inflates a zlib stream into a buffer of the expected size. Any zlib error, including a buffer
// too small, yields a marker text instead, so the comparison fails readably.
QByteArray inflated(const QByteArray &zlibStream, qsizetype size)
{
    QByteArray out(size, '\0');
    uLongf len = static_cast<uLongf>(size);
    if (uncompress(reinterpret_cast<Bytef *>(out.data()), &len, reinterpret_cast<const Bytef *>(zlibStream.constData()),
                   static_cast<uLong>(zlibStream.size()))
        != Z_OK)
        return "<broken>";
    // uncompress sets len to the number of bytes actually written, which can be fewer than size.
    return out.left(static_cast<qsizetype>(len));
}

TEST(Zipx, TenBytesGiveTheLengthThenABestLevelZlibStream)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("2024_3_5_9_7.Dat"));
    writeAll(file, "0123456789");
    const QString packed = ZipxPack(file);
    EXPECT_EQ(packed, file + QStringLiteral(".zipx"));
    const QByteArray data = readAll(packed);
    ASSERT_GE(data.size(), 6);
    // Checks the length prefix together with the first zlib bytes. mid(4) then skips the four-byte
    // prefix, and inflating the rest must give back the ten bytes.
    EXPECT_EQ(data.left(6).toHex(), QByteArray("0a00000078da"));
    EXPECT_EQ(inflated(data.mid(4), 10), QByteArray("0123456789"));
}

TEST(Zipx, PackAndUnpackRoundTripAFileLargerThanOneChunk)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("x.Dat"));
    QByteArray big;
    // The pattern repeats every 251 bytes, and 300000 bytes is meant to exceed one chunk of the
    // packer, as the test name says.
    for (int i = 0; i < 300000; ++i)
        big.append(char(i * 7 % 251));
    writeAll(file, big);
    const QString packed = ZipxPack(file);
    ASSERT_EQ(packed, file + QStringLiteral(".zipx"));
    // The source is removed first, so the unpacked file can only have come from the archive.
    QFile::remove(file);
    EXPECT_EQ(ZipxUnpack(packed), file);
    EXPECT_EQ(readAll(file), big);
}

TEST(Zipx, AMissingFileIsSentUnpacked)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("none.Dat"));
    // For a source that does not exist, ZipxPack returns its own path and makes no archive.
    EXPECT_EQ(ZipxPack(file), file);
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".zipx")));
}

// A broken .zipx is refused and an existing unpacked file survives it.
TEST(Zipx, BrokenFilesAreRefusedAndLeaveTheOldFile)
{
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("src.Dat"));
    writeAll(src, QByteArray(5000, 'a') + "tail");
    const QByteArray good = readAll(ZipxPack(src));
    ASSERT_GT(good.size(), 8);

    QByteArray wrongLength = good;
    // As the case names say, raising byte 0 makes the stored length one more than the data, and
    // lowering byte 1 makes it smaller.
    wrongLength[0] = char(wrongLength[0] + 1);
    QByteArray shortLength = good;
    shortLength[1] = char(shortLength[1] - 1);
    const struct {
        const char *name;
        QByteArray data;
    } cases[] = {
        {"length one more", wrongLength},
        {"length smaller", shortLength},
        {"cut short", good.left(good.size() - 3)},
        {"trailing bytes", good + "xx"},
        {"not zlib", QByteArray("\x04\x00\x00\x00garbage", 11)},
        {"header only", QByteArray("\x04\x00", 2)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The same two names are rewritten on each pass, so every case starts from the same pair
        // of files.
        const QString packed = dir.filePath(QStringLiteral("x.Dat.zipx"));
        const QString unpacked = dir.filePath(QStringLiteral("x.Dat"));
        writeAll(packed, c.data);
        writeAll(unpacked, "earlier");
        EXPECT_THROW(ZipxUnpack(packed), std::runtime_error);
        EXPECT_EQ(readAll(unpacked), QByteArray("earlier"));
        // Four files are expected: src.Dat, the src.Dat.zipx that ZipxPack made, and this case's
        // x.Dat.zipx and x.Dat. A fifth file would be a leftover from the failed unpack.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 4) << QDir(dir.path()).entryList().join(u' ').toStdString();
    }
}

TEST(BackupName, HasNoLeadingZeros)
{
    // Month, day, hour and minute are written without leading zeros, and seconds are dropped from
    // the name.
    EXPECT_EQ(BackupFileName(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 30))), QStringLiteral("2024_3_5_9_7.Dat"));
    EXPECT_EQ(BackupFileName(QDateTime(QDate(2025, 12, 31), QTime(23, 59))), QStringLiteral("2025_12_31_23_59.Dat"));
}

class BackupTest : public test::DbTest {
protected:
    // The connection the service works on, looked up by its registered name at each call.
    QSqlDatabase shared() { return QSqlDatabase::database(QString::fromLatin1(data::SharedConnection)); }
    QTemporaryDir dir;
};

TEST_F(BackupTest, RestoreBringsBackTheBackupBesideOtherDesks)
{
    exec(QStringLiteral("create table backup_probe(id int primary key, v text)"));
    exec(QStringLiteral("insert into backup_probe values (1, '备份前')"));
    // Taken before the backup so the test can show that the restore leaves the same number of
    // Users rows.
    const int users = count(QStringLiteral("Users"));
    const QString file = dir.filePath(QStringLiteral("2024_3_5_9_7.Dat"));
    BackupDatabase(shared(), file);
    ASSERT_TRUE(QFile::exists(file));
    // The dump leaves exactly one file, with no temporary file beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);

    exec(QStringLiteral("delete from backup_probe"));
    exec(QStringLiteral("insert into backup_probe values (2, '备份后')"));
    exec(QStringLiteral("create table newer_table(id int)"));

    // Two more sessions are opened: one idle, and one holding row locks in an open transaction.
    // The restore must get past both; afterwards only the idle one is checked to have been ended.
    QSqlDatabase idle = openSecond(QStringLiteral("desk_idle"));
    QSqlDatabase busy = openSecond(QStringLiteral("desk_busy"));
    ASSERT_TRUE(busy.transaction());
    QSqlQuery lock(busy);
    ASSERT_TRUE(lock.exec(QStringLiteral("select * from backup_probe for update")));

    // A statement prepared before: the restore made its table again.
    const QString probe = QStringLiteral("select * from backup_probe where id > :v0");
    // Running the probe once prepares it on the shared connection, which the next assertion
    // confirms.
    EXPECT_EQ(scalar(probe, {0}).toInt(), 2);
    ASSERT_GT(data::preparedStatementCount(shared()), 0);

    RestoreDatabase(shared(), file);

    // The restore drops every prepared statement, so the probe is prepared again against the
    // recreated table and now finds the single backed-up row.
    EXPECT_EQ(data::preparedStatementCount(shared()), 0);
    EXPECT_EQ(scalar(probe, {0}).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select string_agg(id || v, ',') from backup_probe")).toString(),
              QStringLiteral("1备份前"));
    // A table created after the backup is gone, so the restore replaces the schema rather than
    // merging into it.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from pg_tables where tablename = 'newer_table'")).toInt(), 0);
    EXPECT_EQ(count(QStringLiteral("Users")), users);
    // The procedures came back too.
    EXPECT_GT(scalar(QStringLiteral("select count(*) from pg_proc p join pg_namespace n on n.oid = p.pronamespace "
                                    "where n.nspname = 'public'")).toInt(), 0);
    QSqlQuery after(idle);
    // The idle session can no longer run even a trivial statement.
    EXPECT_FALSE(after.exec(QStringLiteral("select 1"))) << "the idle desk was ended";
}

TEST_F(BackupTest, ABrokenArchiveChangesNothing)
{
    exec(QStringLiteral("create table backup_probe(id int)"));
    exec(QStringLiteral("insert into backup_probe values (7)"));
    const struct {
        const char *name;
        QByteArray data;
    } cases[] = {
        {"not an archive", QByteArray("TAPE\x00\x01 a Windows backup set", 28)},
        {"empty", QByteArray()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QStringLiteral("bad.Dat"));
        writeAll(file, c.data);
        // Each bad file throws DbError, and the probe table keeps its one row.
        EXPECT_THROW(RestoreDatabase(shared(), file), data::DbError);
        EXPECT_EQ(count(QStringLiteral("backup_probe")), 1);
    }
    // A cut archive lists but fails while it is read: still nothing changes.
    const QString full = dir.filePath(QStringLiteral("full.Dat"));
    BackupDatabase(shared(), full);
    exec(QStringLiteral("insert into backup_probe values (8)"));
    const QByteArray bytes = readAll(full);
    const QString cut = dir.filePath(QStringLiteral("cut.Dat"));
    // Two thirds of the archive is kept: enough for the listing to succeed, so the failure comes
    // only while the data is read.
    writeAll(cut, bytes.left(bytes.size() * 2 / 3));
    EXPECT_THROW(RestoreDatabase(shared(), cut), data::DbError);
    // Both rows stay (7, and the 8 added after the dump), so nothing from the cut archive was
    // applied.
    EXPECT_EQ(count(QStringLiteral("backup_probe")), 2);
}

// An archive of another database is refused before the shop's data is touched, and one
// whose data records no upgrade step rolls back: the shop keeps its rows either way.
TEST_F(BackupTest, AnArchiveOfAnotherDatabaseChangesNothing)
{
    exec(QStringLiteral("create table backup_probe(id int)"));
    exec(QStringLiteral("insert into backup_probe values (7)"));
    const int users = count(QStringLiteral("Users"));
    // An archive of the named database, after the statements ran on it.
    auto archiveOf = [&](const QString &database, const QString &statements, const QString &name) {
        QString file = dir.filePath(name + QStringLiteral(".Dat"));
        {
            // A clone of the shared connection under its own name, pointed at another database.
            // The inner braces drop this handle before removeDatabase runs, so no copy of the
            // connection is still alive then.
            QSqlDatabase other = QSqlDatabase::cloneDatabase(shared(), QStringLiteral("other_db"));
            other.setDatabaseName(database);
            EXPECT_TRUE(other.open()) << other.lastError().text().toStdString();
            if (!statements.isEmpty()) {
                QSqlQuery q(other);
                EXPECT_TRUE(q.exec(statements)) << q.lastError().text().toStdString();
            }
            BackupDatabase(other, file);
            other.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other_db"));
        return file;
    };
    // Every case must end in DbError with the NotOurBackup text. The probe row and the Users count
    // are checked after each case.
    const struct {
        const char *name;
        QString database;
        QString statements;
    } cases[] = {
        {"the cluster's own database", QStringLiteral("postgres"), {}},
        {"an empty database", test::createDatabase(QStringLiteral("empty"), QStringLiteral("template0")), {}},
        {"the template without Users", test::createDatabase(QStringLiteral("nousers"), QStringLiteral("kv_template_base")),
         QStringLiteral("drop table Users cascade")},
        {"the template before any upgrade step", test::createDatabase(QStringLiteral("nosteps"), QStringLiteral("kv_template_base")),
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Spaces in the case name become underscores to form the archive's file name.
        const QString file = archiveOf(c.database, c.statements, QString::fromLatin1(c.name).replace(u' ', u'_'));
        try {
            RestoreDatabase(shared(), file);
            ADD_FAILURE() << "restored";
        } catch (const data::DbError &e) {
            // Any other DbError text fails here, and the technical message is printed with it.
            EXPECT_EQ(e.userText(), NotOurBackup) << e.message().toStdString();
        }
        EXPECT_EQ(count(QStringLiteral("backup_probe")), 1);
        EXPECT_EQ(count(QStringLiteral("Users")), users);
    }
    // The shop's own archive still restores.
    const QString own = dir.filePath(QStringLiteral("own.Dat"));
    BackupDatabase(shared(), own);
    exec(QStringLiteral("insert into backup_probe values (8)"));
    // The shop's own archive, taken before row 8 was added, restores and leaves one row. This
    // shows the refusals above did not spoil later restores.
    RestoreDatabase(shared(), own);
    EXPECT_EQ(count(QStringLiteral("backup_probe")), 1);
}

TEST_F(BackupTest, AFailedDumpKeepsTheEarlierFile)
{
    const QString file = dir.filePath(QStringLiteral("2024_3_5_9_7.Dat"));
    writeAll(file, "earlier backup");
    QSqlDatabase wrong = QSqlDatabase::cloneDatabase(shared(), QStringLiteral("wrong_db"));
    wrong.setDatabaseName(QStringLiteral("no_such_database_here"));
    // Dumping a database that does not exist throws. The earlier file under that name stays
    // unchanged, with no temporary file beside it.
    EXPECT_THROW(BackupDatabase(wrong, file), data::DbError);
    EXPECT_EQ(readAll(file), QByteArray("earlier backup"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
    // A target inside a folder that does not exist also throws DbError.
    EXPECT_THROW(BackupDatabase(shared(), dir.filePath(QStringLiteral("missing/x.Dat"))), data::DbError);
}

} // namespace
