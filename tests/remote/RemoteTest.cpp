/*
 * Checks the remote layer from its pieces up. It covers PackStream and UnpackStream on known and
 * broken input, and readPersistedRecordset on a sample with every column kind. It also covers the
 * writeback builders that turn a MemoryResult row into update, insert, delete and blob statements.
 * The RemoteTest fixture then points a FakeRelayServer at a fresh table rt in the test database.
 * Through it, queries, saves, recordset edits, logins, refused handshakes, faulty answers,
 * keep-alive reconnects and statements from another thread run end to end through TRmoHelper,
 * TMyADOQuery and TRmoClient. Those tests compare what the relay recorded with what the database
 * then holds.
 */
#include "FakeRelayServer.h"
#include "Patience.h"
#include "TestDb.h"
#include "data/MemoryResult.h"
#include "data/SavePattern.h"
#include "remote/PackStream.h"
#include "remote/PersistedRecordset.h"
#include "remote/RemoteError.h"
#include "remote/TRmoClient.h"
#include "remote/WriteBack.h"
#include "util/Dialogs.h"
#include "util/Settings.h"
#include "util/StringCipher.h"
#include <QDateTime>
#include <QTest>
#include <functional>
#include <thread>

using namespace kv;
using namespace kv::remote;
using data::MemoryField;
using data::MemoryResult;
using kv::test::FakeRelayServer;

namespace {

bool waitUntil(const std::function<bool()> &done)
{
    return kv::test::waitUntilServing(done);
}

// Each int is kept to its low eight bits by the char conversion, so 0xFF gives the byte FF.
QByteArray bytes(std::initializer_list<int> v)
{
    QByteArray out;
    for (int b : v)
        out += char(b);
    return out;
}

} // namespace

// An empty array stays empty both ways, ten bytes pack and unpack back to the same ten, and every
// damaged form must throw RemoteError instead of returning bytes.
TEST(Pack, VectorsAndChecks)
{
    QByteArray empty;
    PackStream(empty);
    EXPECT_TRUE(empty.isEmpty());
    UnpackStream(empty);
    EXPECT_TRUE(empty.isEmpty());

    const QByteArray ten("0123456789");
    QByteArray packed = ten;
    PackStream(packed);
    // The packed form starts with the plain length, 10, as eight little-endian bytes, followed by
    // the stream, of which only the first two bytes are pinned here.
    EXPECT_EQ(packed.left(10), bytes({0x0A, 0, 0, 0, 0, 0, 0, 0, 0x78, 0xDA}));
    QByteArray back = packed;
    UnpackStream(back);
    EXPECT_EQ(back, ten);

    // A declared length that is not the data's, a cut stream, and no stream at all.
    for (const auto &broken : {[&] { QByteArray b = packed; b[0] = 11; return b; }(),
                               [&] { QByteArray b = packed; b[0] = 9; return b; }(),
                               packed.left(packed.size() - 3), QByteArray("\x0A\0\0\0\0\0\0\0garbage", 15),
                               QByteArray("\xff\xff\xff\xff\xff\xff\xff\x7f\x78\xda", 10), QByteArray("abc")}) {
        QByteArray b = broken;
        EXPECT_THROW(UnpackStream(b), RemoteError);
    }
}

namespace {
// Declares one column per dt:type the reader handles. c1's rs:name, Member Name, is the name the
// reader reports for it. A second row carries only ID, so every other column reads as null. The
// values exercise &apos; escaping, Chinese text, a 22-digit decimal and an integer just past
// double's exact range.
const char *const Sample = R"(<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882'
 xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882' xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>
<s:Schema id='RowsetSchema'>
 <s:ElementType name='row' content='eltOnly' rs:updatable='true'>
  <s:AttributeType name='ID' rs:number='1' rs:keycolumn='true' rs:autoincrement='true'>
   <s:datatype dt:type='int' dt:maxLength='4' rs:precision='10' rs:fixedlength='true' rs:maybenull='false'/>
  </s:AttributeType>
  <s:AttributeType name='c1' rs:name='Member Name' rs:number='2' rs:writeunknown='true' rs:maybenull='true'>
   <s:datatype dt:type='string' rs:dbtype='str' dt:maxLength='50'/>
  </s:AttributeType>
  <s:AttributeType name='YS' rs:number='3' rs:writeunknown='true'><s:datatype dt:type='number' rs:dbtype='currency'/></s:AttributeType>
  <s:AttributeType name='rate' rs:number='4' rs:writeunknown='true'><s:datatype dt:type='number' rs:dbtype='numeric'/></s:AttributeType>
  <s:AttributeType name='f' rs:number='5' rs:writeunknown='true'><s:datatype dt:type='float'/></s:AttributeType>
  <s:AttributeType name='r' rs:number='6' rs:writeunknown='true'><s:datatype dt:type='r4'/></s:AttributeType>
  <s:AttributeType name='b' rs:number='7' rs:writeunknown='true'><s:datatype dt:type='boolean'/></s:AttributeType>
  <s:AttributeType name='t' rs:number='8' rs:writeunknown='true'><s:datatype dt:type='dateTime'/></s:AttributeType>
  <s:AttributeType name='pic' rs:number='9' rs:writeunknown='true'><s:datatype dt:type='bin.hex'/></s:AttributeType>
  <s:AttributeType name='g' rs:number='10' rs:writeunknown='true'><s:datatype dt:type='uuid'/></s:AttributeType>
  <s:AttributeType name='small' rs:number='11' rs:writeunknown='true'><s:datatype dt:type='i1'/></s:AttributeType>
  <s:AttributeType name='big' rs:number='12' rs:writeunknown='true'><s:datatype dt:type='i8'/></s:AttributeType>
  <s:AttributeType name='byte' rs:number='13' rs:writeunknown='true'><s:datatype dt:type='ui1'/></s:AttributeType>
  <s:AttributeType name='plain' rs:number='14' rs:writeunknown='true'><s:datatype dt:type='i2'/></s:AttributeType>
  <s:extends type='rs:rowbase'/>
 </s:ElementType>
</s:Schema>
<rs:data>
 <z:row ID='1' c1='张三 &apos;O&apos;Neil&apos;' YS='12.3456' rate='0.1000000000000000055511' f='2.5' r='0.25' b='True'
   t='2024-05-06T10:20:30' pic='00FF10' g='{6F9619FF-8B86-D011-B42D-00C04FC964FF}' small='-5' big='9007199254740993'
   byte='255' plain='7'/>
 <z:row ID='2'/>
</rs:data>
</xml>)";
} // namespace

// Currency and decimal come back as text, so 12.3456 and the 22-digit rate keep every digit. big
// is 9007199254740993, which is 2^53 + 1, so it cannot pass through a double unchanged and must
// equal the qlonglong exactly. Both float and r4 read as Float.
TEST(Recordset, ReadsEveryKindExactlyAndAbsentAttributesAsNull)
{
    const auto r = readPersistedRecordset(QByteArray(Sample));
    ASSERT_EQ(r->fields.size(), 14);
    ASSERT_EQ(r->rows.size(), 2);
    struct Case {
        const char *name;
        MemoryField::Kind kind;
        QVariant value;
    };
    const QList<Case> cases{
        {"ID", MemoryField::Integer, qlonglong(1)},
        {"Member Name", MemoryField::Text, QStringLiteral("张三 'O'Neil'")},
        {"YS", MemoryField::Currency, QStringLiteral("12.3456")},
        {"rate", MemoryField::Decimal, QStringLiteral("0.1000000000000000055511")},
        {"f", MemoryField::Float, 2.5},
        {"r", MemoryField::Float, 0.25},
        {"b", MemoryField::Boolean, true},
        {"t", MemoryField::DateTime, QDateTime(QDate(2024, 5, 6), QTime(10, 20, 30))},
        {"pic", MemoryField::Blob, bytes({0x00, 0xFF, 0x10})},
        {"g", MemoryField::Uuid, QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}")},
        {"small", MemoryField::Integer, qlonglong(-5)},
        {"big", MemoryField::Integer, qlonglong(9007199254740993LL)},
        {"byte", MemoryField::Integer, qlonglong(255)},
        {"plain", MemoryField::Integer, qlonglong(7)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int i = r->indexOf(QString::fromUtf8(c.name));
        ASSERT_GE(i, 0);
        EXPECT_EQ(r->fields[i].kind, c.kind);
        EXPECT_EQ(r->rows[0][i], c.value);
        // Index 0 is ID, the one attribute the second row carries.
        if (i > 0) {
            EXPECT_TRUE(r->rows[1][i].isNull());
        }
    }
    // ID's declaration has rs:keycolumn, rs:autoincrement and maybenull false, which the reader
    // must report as key, read-only and not nullable. c1's rs:writeunknown leaves it writable.
    EXPECT_TRUE(r->fields[0].key);
    EXPECT_TRUE(r->fields[0].readOnly());
    EXPECT_FALSE(r->fields[0].nullable);
    EXPECT_FALSE(r->fields[1].readOnly());
    // Money units are ten-thousandths here, so the text 12.3456 equals 123456 units.
    EXPECT_EQ(Money::fromText(r->rows[0][2].toString()), Money::fromUnits(123456));
}

// Each file must throw: a binary prefix, cut markup, nothing at all, an xml element with no
// schema, an unknown dt:type, and a non-number in the i8 column. The binary case is then read
// again to pin its message text.
TEST(Recordset, BinaryOrBrokenFilesAreRefused)
{
    for (const QByteArray &file : {QByteArray("\x00\x01\x02" "ADTG", 7), QByteArray("<xml><broken"), QByteArray(),
                                   QByteArray("<xml/>"),
                                   QByteArray(Sample).replace("dt:type='int'", "dt:type='weird'"),
                                   QByteArray(Sample).replace("big='9007199254740993'", "big='12x'")}) {
        EXPECT_THROW(readPersistedRecordset(file), RemoteError) << file.left(40).constData();
    }
    try {
        readPersistedRecordset(QByteArray("\x00\x01\x02" "ADTG", 7));
    } catch (const RemoteError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("服务器返回的记录集不是XML格式，无法读取"));
    }
}

namespace {
// One row whose read-only key code holds text shaped like SQL and whose name holds an apostrophe,
// so the tests show values are quoted rather than pasted. pic is the only Blob field.
MemoryResult sampleResult(const QString &sql)
{
    MemoryResult r;
    r.sql = sql;
    auto field = [](const char *n, MemoryField::Kind k, bool ro = false) {
        MemoryField f;
        f.name = QString::fromLatin1(n);
        f.kind = k;
        f.writable = !ro;
        return f;
    };
    r.fields = {field("code", MemoryField::Text, true), field("name", MemoryField::Text),
                field("amount", MemoryField::Currency), field("qty", MemoryField::Integer),
                field("at", MemoryField::DateTime), field("day", MemoryField::Date), field("pic", MemoryField::Blob)};
    r.rows << QVariantList{QStringLiteral("1 or 1=1"), QStringLiteral("O'Neil"), QStringLiteral("12.3456"),
                           qlonglong(3), QDateTime(QDate(2024, 5, 6), QTime(10, 0)), QDate(2024, 5, 7),
                           QByteArray("x")};
    return r;
}
} // namespace

// Each case copies the sample row, applies its change and compares the whole statement text. The
// first member is the access flag, which selects the dialect.
TEST(WriteBack, StatementTextsQuoteEveryValueAsItsKind)
{
    MemoryResult r = sampleResult("select * from Stock where 1=1");
    const QString table = writeback::tableOf(r.sql);
    EXPECT_EQ(table, u"Stock");
    const int key = writeback::keyOf(r);
    ASSERT_EQ(key, 0); // no ID: the last read-only field

    struct Case {
        bool access;
        std::function<void(MemoryResult &)> change;
        std::function<QString(const MemoryResult &)> statement;
        QString want;
    };
    // With the access flag off, dates are quoted with apostrophes; with it on, they are wrapped in
    // # signs. In both, an apostrophe inside a value is doubled, so O'Neil is written 'O''Neil'.
    // The read-only key code and the Blob pic stay out of Set and out of the insert column list.
    // An unset value in the inserted row is written as NULL.
    const QList<Case> cases{
        {false, [](MemoryResult &) {}, [&](const MemoryResult &m) { return writeback::deleteSql(m, table, key, false); },
         "delete from Stock where code='1 or 1=1'"},
        {false, [](MemoryResult &m) { m.setValue("name", QVariant()); },
         [&](const MemoryResult &m) { return writeback::updateSql(m, table, key, false); },
         "Update Stock Set name=NULL,amount=12.3456,qty=3,at='2024-05-06 10:00:00',day='2024-05-07' where code='1 or 1=1'"},
        {true, [](MemoryResult &m) { m.setValue("qty", 4); },
         [&](const MemoryResult &m) { return writeback::updateSql(m, table, key, true); },
         "Update Stock Set name='O''Neil',amount=12.3456,qty=4,at=#2024-05-06 10:00:00#,day=#2024-05-07# where code='1 or 1=1'"},
        {false, [](MemoryResult &m) {
             m.Insert();
             m.setValue("name", QStringLiteral("李'四"));
             m.setValue("amount", QStringLiteral("-0.5"));
         },
         [&](const MemoryResult &m) { return writeback::insertSql(m, table, key, false); },
         "insert into Stock(name,amount,qty,at,day) values ('李''四',-0.5,NULL,NULL,NULL)"},
    };
    for (const Case &c : cases) {
        MemoryResult m = r;
        c.change(m);
        EXPECT_EQ(c.statement(m), c.want);
    }
    // The blob gets its own statement with the :Pbob placeholder that the relay binds for code 6,
    // keyed like the others.
    EXPECT_EQ(writeback::blobSql(r, table, key, 6, false), "update Stock set pic=:Pbob where code='1 or 1=1'");

    // A numeric key is written as a number, never as text the row brought.
    MemoryResult n = r;
    n.fields[0].kind = MemoryField::Integer;
    n.rows[0][0] = QStringLiteral("1 or 1=1");
    // An Integer key holding text is refused with RemoteError; the same key holding qlonglong 42
    // is written bare.
    EXPECT_THROW(writeback::deleteSql(n, table, key, false), RemoteError);
    n.rows[0][0] = qlonglong(42);
    EXPECT_EQ(writeback::deleteSql(n, table, key, false), "delete from Stock where code=42");
    MemoryResult bad = r;
    // A Currency value that is not a number is refused instead of being written into the
    // statement.
    bad.setValue("amount", QStringLiteral("1;drop table x"));
    EXPECT_THROW(writeback::updateSql(bad, table, key, false), RemoteError);
}

// Only a plain name right after from is accepted; a comma ends it, so the second case yields
// dbo.Member. The update gets one refusal text and every malformed form the other, both thrown as
// data::SaveRefused.
TEST(WriteBack, TheTableMustBeAPlainNameAfterAFrom)
{
    struct Case {
        const char *sql;
        const char *table; // null: refused with the text
        const char *refusal;
    };
    for (const Case &c : {Case{"select a, b from Member where x=1", "Member", nullptr},
                          Case{"SELECT *\nFROM dbo.Member,Other", "dbo.Member", nullptr},
                          Case{"update Member set a=1", nullptr, "无法自动提交，请先执行select"},
                          Case{"select from Member", nullptr, "SQL语句错误！"},
                          Case{"select * from", nullptr, "SQL语句错误！"},
                          Case{"select * from Member;delete", nullptr, "SQL语句错误！"},
                          Case{"select * from (select 1) x", nullptr, "SQL语句错误！"}}) {
        SCOPED_TRACE(c.sql);
        if (c.table) {
            EXPECT_EQ(writeback::tableOf(QString::fromUtf8(c.sql)), QString::fromUtf8(c.table));
            continue;
        }
        try {
            writeback::tableOf(QString::fromUtf8(c.sql));
            ADD_FAILURE() << "accepted";
        } catch (const data::SaveRefused &e) {
            EXPECT_EQ(e.text(), QString::fromUtf8(c.refusal));
        }
    }
}

namespace {

// Each test gets a fresh table rt and a FakeRelayServer on a free port reading the same database,
// so rows written through the relay can be checked directly with scalar() and count(). amount is
// listed in currencyColumns, so it travels as a currency number and reads back as Money.
class RemoteTest : public kv::test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        exec("create table rt (id serial primary key, name varchar(50), amount numeric(19,4), qty int, "
             "day date, at timestamp, pic bytea)");
        data::ConnectionSettings s;
        s.server = clusterServer();
        s.database = databaseName();
        fake = std::make_unique<FakeRelayServer>(s);
        fake->currencyColumns = {"amount"};
        ASSERT_TRUE(fake->start());
        installRemoteClient();
    }
    // Resetting fake first stops the relay's thread and closes its database connection before the
    // base teardown runs.
    void TearDown() override
    {
        fake.reset();
        DbTest::TearDown();
    }
    std::unique_ptr<TRmoClient> client()
    {
        auto c = TSocketClient::create<TRmoClient>();
        c->Host = "127.0.0.1";
        c->Port = fake->port();
        c->setTimeout(10000);
        return c;
    }
    // A missing picture is bound as a typed null byte array, so pic is stored as NULL.
    void addRow(const QString &name, const QString &amount, const QVariant &pic = QVariant())
    {
        exec("insert into rt (name, amount, qty, day, at, pic) values (:v0, :v1, 3, '2024-05-06', "
             "'2024-05-06 10:20:30', :v2)",
             {name, amount, pic.isNull() ? QVariant(QMetaType::fromType<QByteArray>()) : pic});
    }
    std::unique_ptr<FakeRelayServer> fake;
};

} // namespace

// The relay must receive the query text with :v0 replaced by a quoted literal, while the query
// keeps its own text. The picture with a zero byte in it must come back unchanged, and the second
// row's missing picture must read as null.
TEST_F(RemoteTest, AHelperOnAPortRunsAListQueryThroughTheRelay)
{
    addRow(QStringLiteral("张三"), "12.3456", QByteArray("\x89PNG\x00\x01", 6));
    addRow(QStringLiteral("O'Neil"), "1");
    data::TRmoHelper remoteHelper(fake->port());
    ASSERT_FALSE(remoteHelper.isLocal());

    data::TMyADOQuery q;
    q.NetChain = true;
    q.ADORmoClient = &remoteHelper;
    q.setSql("select * from rt where name <> :v0 order by id");
    q.setParams({QStringLiteral("nobody")});
    q.Open();
    ASSERT_TRUE(q.Active());
    ASSERT_EQ(q.RecordCount(), 2);
    EXPECT_EQ(q.sqlText(), u"select * from rt where name <> :v0 order by id"); // the query keeps its text
    EXPECT_EQ(q.FieldByName("name").AsString(), QStringLiteral("张三"));
    EXPECT_EQ(q.FieldByName("amount").AsMoney(), Money::fromUnits(123456));
    EXPECT_EQ(q.FieldByName("qty").AsInteger(), 3);
    EXPECT_EQ(q.FieldByName("day").value().toDate(), QDate(2024, 5, 6));
    EXPECT_EQ(q.FieldByName("at").value().toDateTime(), QDateTime(QDate(2024, 5, 6), QTime(10, 20, 30)));
    EXPECT_EQ(q.FieldByName("pic").value().toByteArray(), QByteArray("\x89PNG\x00\x01", 6));
    q.Next();
    EXPECT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldByName("name").AsString(), u"O'Neil");
    EXPECT_TRUE(q.FieldByName("pic").IsNull());
    q.Next();
    EXPECT_TRUE(q.Eof());

    const auto sent = fake->messages();
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(sent.last().code, 2);
    EXPECT_EQ(sent.last().text, u"select * from rt where name <> 'nobody' order by id");
    q.Close();
    EXPECT_FALSE(q.Active());
}

// A save sends 9800, each statement as code 1, then 9801 on success or 9802 when a statement
// fails, so after both saves the relay holds exactly ten codes. In the failing save, the two
// inserts before the bad statement are rolled back with it, so rt still has two rows.
TEST_F(RemoteTest, AThreeStatementSaveCommitsOrLeavesNothing)
{
    data::TRmoHelper remoteHelper(fake->port());
    auto insert = [&](const QString &name) {
        data::TMyADOQuery q;
        q.NetChain = true;
        q.ADORmoClient = &remoteHelper;
        q.setSql("insert into rt (name, amount) values (:v0, :v1)");
        q.setParams({name, QStringLiteral("2.5")});
        EXPECT_EQ(q.ExecSQL(), 0);
    };
    EXPECT_TRUE(data::saveInTransaction(remoteHelper, [&](data::Tx &) {
        insert(QStringLiteral("一"));
        insert(QStringLiteral("二"));
        remoteHelper.Exec("update rt set qty = 9 where name = '二'");
    }).saved());
    // The relay answers no commit: wait until the fake has run it.
    ASSERT_TRUE(waitUntil([&] { return fake->codes().size() >= 5; }));
    EXPECT_EQ(count("rt"), 2);
    EXPECT_EQ(scalar("select qty from rt where name = '二'").toInt(), 9);

    const data::SaveOutcome failed = data::saveInTransaction(remoteHelper, [&](data::Tx &) {
        insert(QStringLiteral("三"));
        insert(QStringLiteral("四"));
        remoteHelper.Exec("insert into no_such_table values (1)");
    });
    // The failure comes back as an outcome rather than an exception, with the caption and the
    // server's text naming the missing table.
    EXPECT_EQ(failed.status, data::SaveOutcome::Failed);
    EXPECT_EQ(failed.caption, QStringLiteral("保存失败"));
    EXPECT_TRUE(failed.text.contains("no_such_table")) << failed.text.toStdString();
    EXPECT_EQ(count("rt"), 2);
    // The rollback is sent without waiting for its answer: give the fake time to take it.
    ASSERT_TRUE(waitUntil([&] { return fake->codes().size() >= 10; }));
    EXPECT_EQ(fake->codes(), (QStringList{"9800", "1", "1", "1", "9801", "9800", "1", "1", "1", "9802"}));
}

// Each Post or Delete is written to rt at once, so every step is checked against the database
// directly.
TEST_F(RemoteTest, ARecordsetEditsInsertsWithAPictureAndDeletes)
{
    addRow(QStringLiteral("甲"), "1");
    addRow(QStringLiteral("乙"), "2");
    data::TRmoHelper remoteHelper(fake->port());
    data::TMyADOQuery q;
    q.NetChain = true;
    q.ADORmoClient = &remoteHelper;
    q.setSql("select * from rt order by id");
    q.Open();
    MemoryResult *r = q.memoryResult();
    ASSERT_NE(r, nullptr);

    r->Edit();
    r->setValue("name", QStringLiteral("甲'改"));
    r->setValue("amount", QStringLiteral("12.3456"));
    r->Post();
    EXPECT_EQ(scalar("select name from rt where amount = 12.3456").toString(), QStringLiteral("甲'改"));

    const QByteArray picture("\x89PNG\r\n\x1a\n\x00\x00 picture", 18);
    r->Insert();
    r->setValue("name", QStringLiteral("丙"));
    r->setValue("pic", picture);
    r->Post();
    remoteHelper.Exec("select 1"); // a blob update has no answer: the next exchange comes after it
    EXPECT_EQ(scalar("select pic from rt where name = '丙'").toByteArray(), picture);
    // The inserted row carries the id the database assigned to it.
    EXPECT_EQ(r->value(r->indexOf("id")).toLongLong(), scalar("select id from rt where name = '丙'").toLongLong());

    // The new row went in before the current one.
    q.First();
    EXPECT_EQ(q.FieldByName("name").AsString(), QStringLiteral("丙"));
    while (!q.Eof() && q.FieldByName("name").AsString() != QStringLiteral("乙"))
        q.Next();
    ASSERT_EQ(q.FieldByName("name").AsString(), QStringLiteral("乙"));
    // The loop leaves the cursor on 乙, so Delete removes that row and two rows remain.
    r->Delete();
    EXPECT_EQ(count("rt", "name = :v0", {QStringLiteral("乙")}), 0);
    EXPECT_EQ(count("rt"), 2);

    // A refusal of the server leaves the row as it was.
    r->moveTo(1);
    ASSERT_EQ(r->value(r->indexOf("name")).toString(), QStringLiteral("甲'改"));
    r->Edit();
    r->setValue("qty", QStringLiteral("many"));
    // qty is an int column, so the text many makes the update fail. Post throws and the row stays
    // in Editing until Cancel restores qty 3.
    EXPECT_THROW(r->Post(), RemoteError);
    EXPECT_EQ(r->state(), MemoryResult::Editing);
    r->Cancel();
    EXPECT_EQ(r->value(r->indexOf("qty")).toInt(), 3);
}

// With no Remote_User set, no login message goes out. Once one is set, the login is the user, two
// bars and the deciphered password, even when the password itself contains a bar.
TEST_F(RemoteTest, TheLoginGoesOnlyWhenSetAndComesFromTheSettings)
{
    {
        data::TRmoHelper h(fake->port());
        h.Exec("select 1");
    }
    EXPECT_TRUE(fake->logins().isEmpty());
    settings::write(settings::Remote_User, QStringLiteral("relay"));
    settings::write(settings::Remote_Pass, EncipherText(QStringLiteral("p|w"), settings::cipherKey()));
    {
        data::TRmoHelper h(fake->port());
        h.Exec("select 1");
    }
    EXPECT_EQ(fake->logins(), QStringList{QStringLiteral("relay||p|w")});
}

// The deciphered form of the stored password is tried first. After the relay drops it, the stored
// text is sent as it stands. When that works, the password is stored enciphered; when it does not,
// the stored value is left as it was. An enciphered password is sent once.
TEST_F(RemoteTest, AnOlderPlainPasswordIsSentOnceAfterTheRelayDroppedTheLoginAndThenStoredEnciphered)
{
    settings::write(settings::Remote_User, QStringLiteral("relay"));
    const QString enciphered = EncipherText(QStringLiteral("888888"), settings::cipherKey());
    struct Case {
        const char *name;
        QString stored;
        const char *accepted;
        bool ok;
        QStringList logins;
        QString storedAfter; // "" = enciphered 888888 anew
    } cases[] = {
        // "888888" as an older installation stored it; it also deciphers to "qu".
        {"plain, right", "888888", "relay||888888", true, {"relay||qu", "relay||888888"}, ""},
        {"enciphered, right", enciphered, "relay||888888", true, {"relay||888888"}, enciphered},
        {"plain, wrong", "888888", "relay||other", false, {"relay||qu", "relay||888888"}, "888888"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fake->clear();
        fake->requireLogin(QString::fromLatin1(c.accepted));
        settings::write(settings::Remote_Pass, c.stored);
        {
            data::TRmoHelper h(fake->port());
            if (c.ok)
                EXPECT_NO_THROW(h.Exec("select 1"));
            else
                EXPECT_ANY_THROW(h.Exec("select 1"));
            // Both logins appear even when the second is refused, because the relay records a
            // login before checking it.
            EXPECT_EQ(fake->logins(), c.logins);
        }
        const QString after = settings::read(settings::Remote_Pass);
        if (c.storedAfter.isEmpty()) {
            EXPECT_NE(after, "888888");
            EXPECT_EQ(DecipherText(after, settings::cipherKey()), "888888");
        } else {
            EXPECT_EQ(after, c.storedAfter);
        }
    }
}

// A hello answered with 1000 instead of 1001 leaves the client unconnected and refusing
// statements. The relay records no message and counts no protocol error, since it ended the
// connection itself.
TEST_F(RemoteTest, APeerWithoutTheWelcomeIsNotUsed)
{
    fake->helloAnswer = 1000;
    auto c = client();
    EXPECT_FALSE(c->Connect("127.0.0.1", fake->port()));
    EXPECT_FALSE(c->Connected);
    EXPECT_FALSE(c->isOpen());
    EXPECT_THROW(c->RemoteExec("select 1"), RemoteError);
    EXPECT_TRUE(fake->messages().isEmpty());
    EXPECT_EQ(fake->protocolErrors(), 0);
}

// An error from the server and text refused locally both leave the connection up; only an answer
// claiming too large a result closes it.
TEST_F(RemoteTest, FaultyAnswersAndUnsendableTextAreErrors)
{
    auto c = client();
    ASSERT_TRUE(c->Connect("127.0.0.1", fake->port()));
    // The server's own error text.
    try {
        c->RemoteExec("select * from no_such_table");
        ADD_FAILURE();
    } catch (const RemoteError &e) {
        EXPECT_TRUE(e.message().contains("no_such_table"));
    }
    EXPECT_TRUE(c->Connected);

    // A character GBK lacks is refused before anything is sent.
    const int before = int(fake->messages().size());
    EXPECT_THROW(c->RemoteExec(QStringLiteral("select '\U0001F600'")), RemoteError);
    EXPECT_EQ(fake->messages().size(), before);
    EXPECT_TRUE(c->Connected);

    fake->binary = true;
    try {
        c->RemoteQuery("select 1 as x");
        ADD_FAILURE();
    } catch (const RemoteError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("服务器返回的记录集不是XML格式，无法读取"));
    }
    fake->binary = false;

    // The relay sends 0x7fffffff as the result length with no body, and the client must drop the
    // connection rather than wait for the body.
    fake->oversize = true;
    EXPECT_THROW(c->RemoteQuery("select 1 as x"), RemoteError);
    EXPECT_FALSE(c->Connected);
    EXPECT_FALSE(c->isOpen());
}

// The relay is restarted on the port it had, the one set in the client's Port, so the keep-alive
// tick can reach it again. The connection state is read only after reconnectRunning() reports
// false.
TEST_F(RemoteTest, TheKeepAliveFindsALostServerAndIsBackWithinTwoTicks)
{
    auto c = client();
    c->setKeepAliveInterval(3600000); // the ticks are run by hand
    ASSERT_TRUE(c->Connect("127.0.0.1", fake->port()));
    c->keepAlive();
    EXPECT_TRUE(c->Connected);
    const quint16 port = fake->port();
    fake->stop();

    c->keepAlive(); // finds it gone, tries once and fails
    ASSERT_TRUE(waitUntil([&] { return !c->reconnectRunning(); }));
    EXPECT_FALSE(c->Connected);
    EXPECT_THROW(c->RemoteExec("select 1"), RemoteError);

    ASSERT_TRUE(fake->start(port));
    c->keepAlive();
    ASSERT_TRUE(waitUntil([&] { return !c->reconnectRunning(); }));
    EXPECT_TRUE(c->Connected);
    EXPECT_EQ(c->RemoteExec("update rt set qty = 1"), 0);
}

// A keep-alive every 10 ms runs beside a worker sending 300 statements while the relay closes the
// connection after every fifth message. Failures are allowed. What must hold is that no message
// arrives half written (protocolErrors stays 0), that more than 50 get through, and that the
// client reconnected, shown by more than five connections.
TEST_F(RemoteTest, StatementsFromAnotherThreadNeverInterleaveWithReconnects)
{
    auto c = client();
    c->setKeepAliveInterval(10);
    ASSERT_TRUE(c->Connect("127.0.0.1", fake->port()));
    fake->dropEvery = 5;
    std::atomic<int> ok{0}, failed{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < 300; ++i) {
            try {
                c->RemoteExec(QStringLiteral("select %1").arg(i));
                ++ok;
            } catch (const RemoteError &) {
                ++failed;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        done = true;
    });
    ASSERT_TRUE(waitUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(fake->protocolErrors(), 0);
    EXPECT_GT(ok.load(), 50);
    EXPECT_GT(fake->connections(), 5);
    // Every statement that arrived arrived whole.
    for (const auto &m : fake->messages())
        if (m.code == 1) {
            EXPECT_TRUE(m.text.startsWith("select ") && m.text.mid(7).toInt() >= 0) << m.text.toStdString();
        }
}

// Tag 999 makes the next Post keep the change locally and reset Tag to 0, so qty in the database
// stays 3. The insert with a picture must not leave Tag set, so the edit after it is written and 乙
// gets qty 8.
TEST_F(RemoteTest, Tag999SkipsOneWriteBackAndABlobInsertLeavesNoSkipBehind)
{
    addRow(QStringLiteral("甲"), "1");
    data::TRmoHelper remoteHelper(fake->port());
    data::TMyADOQuery q;
    q.NetChain = true;
    q.ADORmoClient = &remoteHelper;
    q.setSql("select * from rt order by id");
    q.Open();
    MemoryResult *r = q.memoryResult();
    ASSERT_NE(r, nullptr);

    r->Tag = 999;
    r->Edit();
    r->setValue("qty", 5);
    r->Post(); // kept here, not written
    EXPECT_EQ(r->Tag, 0);
    EXPECT_EQ(scalar("select qty from rt").toInt(), 3);

    // An insert with a picture takes its new key; the next edit is written as usual.
    r->Insert();
    r->setValue("name", QStringLiteral("乙"));
    r->setValue("pic", QByteArray("pic"));
    r->Post();
    EXPECT_EQ(r->Tag, 0);
    r->Edit();
    r->setValue("qty", 8);
    r->Post();
    EXPECT_EQ(scalar("select qty from rt where name = :v0", {QStringLiteral("乙")}).toInt(), 8);
}

// A save through the relay opens the transaction its store writes run in, as a local
// one does, and only for its own length.
TEST_F(RemoteTest, ASaveThroughTheRelayCountsAsAnOpenTransaction)
{
    data::TRmoHelper remoteHelper(fake->port());
    ASSERT_FALSE(remoteHelper.isLocal());
    EXPECT_FALSE(data::inTransaction());
    bool inside = false;
    EXPECT_TRUE(data::saveInTransaction(remoteHelper, [&](data::Tx &) {
        inside = data::inTransaction();
    }).saved());
    EXPECT_TRUE(inside);
    EXPECT_FALSE(data::inTransaction());
}
