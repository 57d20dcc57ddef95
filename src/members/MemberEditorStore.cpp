/*
 * Reads and writes the member editor's data: the pick lists, the operator's package work lines,
 * the introducer search, loading a member and the add and edit saves. check runs first, then
 * insertMember or updateMember inside the caller's transaction. insertMember writes commission
 * rows, the cars, the member, one ledger row, any shortfall rows linked to that ledger row,
 * packages, points and the introducer's reward, in that order. Several lookups delegate to
 * MemberMoneyStore, which keeps the operator's work lines. Every refusal is a SaveRefused carrying
 * one of the header's field keys.
 */
#include "members/MemberEditorStore.h"
#include "data/Kinds.h"
#include "data/CheckLock.h"
#include "data/Ledger.h"
#include "data/SavePattern.h"
#include "data/Session.h"
#include "data/TDM.h"
#include "data/TMyADOQuery.h"
#include "members/MemberMoneyStore.h"
#include "util/Captions.h"
#include "util/DateFormats.h"
#include "util/PasswordHash.h"
#include "util/PinyinCode.h"

namespace kv::members::editor {

using data::SaveRefused;
using data::TMyADOQuery;

namespace {
const QString kError = ui::ErrorCaption;
// The adviser choice meaning no adviser; an adviser equal to it or empty gets no commission.
const QString kNone = QStringLiteral("无");

// Each call reads the clock again, so the rows of one save carry the time at which each one was
// written.
QString billNow()
{
    return QDateTime::currentDateTime().toString(QString::fromLatin1(fmt::BillDateTime));
}

QString user()
{
    return data::session().CurrentUser;
}

void insertCar(const Car &c, const QString &memberId)
{
    // An empty cell stays empty; otherwise the text is parsed and only its date part is kept, in
    // fmt::date's format.
    auto date = [](const QString &cell) {
        const QString t = cell.trimmed();
        return t.isEmpty() ? QString() : fmt::date(data::TDM::ChangeDateTime(t).date());
    };
    TMyADOQuery q;
    q.setSql(QStringLiteral("select * from p_Insert_CarBasic(:v0, :v1, :v2, :v3, :v4, :v5, :v6, :v7, :v8, :v9)"));
    // The ten values must follow the parameter order of p_Insert_CarBasic; the plate and text
    // fields are trimmed.
    q.setParams({c.plate.trimmed(), c.type.trimmed(), c.engine.trimmed(), c.frame.trimmed(), date(c.produced),
                 c.mileage.trimmed(), date(c.insurance), date(c.inspection), c.remark.trimmed(), memberId});
    q.Open();
}

// The cars worth storing, written; their plates, each followed by ";".
QString storeCars(const Entry &e, const QString &memberId)
{
    // Rows with an empty plate or only the default plate are skipped; for plates "A1", "" and "B2"
    // the answer is "A1;B2;".
    QString plates;
    for (const Car &c : e.cars) {
        const QString plate = c.plate.trimmed();
        if (plate.isEmpty() || plate == e.plateDefault.trimmed())
            continue;
        insertCar(c, memberId);
        plates += plate + u';';
    }
    return plates;
}

QString birthdayOf(const Entry &e)
{
    // An impossible date also gives an empty text here, so check must refuse it before a save.
    return birthdayText(e.month, e.day).value_or(QString());
}

// The password to store: empty clears it; in edit mode both fields empty keep the
// stored value (an old plain one hashed).
QString passwordToStore(const Entry &e, const QString &stored, bool addMode)
{
    // A typed password is hashed and wins in both modes, even when the clear box is ticked.
    const QString typed = e.password.trimmed();
    if (!typed.isEmpty())
        return password::hash(typed);
    if (addMode || e.clearPassword)
        return QString();
    // A stored value that is not yet a hash is hashed on the way back, so every edit leaves a hash
    // behind.
    if (!stored.isEmpty() && !password::isHash(stored))
        return password::hash(stored);
    return stored;
}

struct Commission {
    Money amount;
    QString rule;
};

// With no row from the procedure the amount stays Money(), which the caller treats as no
// commission; the item name in brackets is appended to the rule either way.
Commission lookup(const QString &adviser, const QString &itemId, data::CommissionItemKind kind, Money base,
                  const QString &itemName)
{
    TMyADOQuery q;
    q.setSql(QStringLiteral("select * from p_Select_StaffTC(:v0, :v1, :v2, :v3)"));
    q.setParams({adviser, itemId, data::kindCode(kind), base.toString()});
    q.Open();
    Commission c;
    if (!q.Eof()) {
        c.amount = q.Fields(0).AsMoney();
        c.rule = q.Fields(1).AsString();
    }
    c.rule += u'[' + itemName + u']';
    return c;
}

void insertCommission(const Entry &e, const QString &itemId, const QString &itemName, const Commission &c, Money base)
{
    const data::Session &s = data::session();
    TMyADOQuery q;
    q.setSql(QStringLiteral(
        "insert into StaffTC (Staff_name, T_ID, T_Name, tcje, tcbz, zt, Date_Time, Chain_ID, Chain_Name, U_Name, "
        "Member_ID, DJ_ID, dj, sl) values (:v0, :v1, :v2, :v3, :v4, 0, :v5, :v6, :v7, :v8, :v9, '', :v10, 1)"));
    q.setParams({e.adviser, itemId, itemName, c.amount.toString(), c.rule, billNow(), s.CurrentChainID,
                 s.CurrentChainName, s.CurrentUser, e.id.trimmed(), base.toString()});
    q.ExecSQL();
}

// kind is 0 for the card and 1 for the package, as insertMember passes it; accountId ties the row
// to that save's ledger row.
void insertOwed(const Entry &e, const QString &itemId, int kind, const QString &itemName, int accountId, Money owed)
{
    TMyADOQuery q;
    q.setSql(QStringLiteral("insert into StaffTC_QK (Member_ID, Date_Time, Staff_Name, T_ID, Account_ID, qk_zt, "
                            "t_name, qk_je) values (:v0, :v1, :v2, :v3, :v4, :v5, :v6, :v7)"));
    q.setParams({e.id.trimmed(), billNow(), e.adviser, itemId, accountId, kind, itemName, owed.toString()});
    q.ExecSQL();
}

void addPoints(const QString &memberId, const QString &remark, qint64 points)
{
    TMyADOQuery q;
    q.setSql(QStringLiteral("select * from p_Inset_Member_Integral(:v0, :v1, :v2, :v3, :v4, 0)"));
    q.setParams({user(), memberId, billNow(), remark, points});
    q.Open();
}

// Binds v0 to v21 in the order of the array, which must match the parameters of both
// p_Insert_Member and p_Update_Member. Insert passes 0 points and Money(); update passes the
// stored points and the card amount. Birthday kind 3 is stored whenever no birthday was entered.
void bindMember(TMyADOQuery &q, const Entry &e, qint64 points, Money money, const QString &plates, const QString &pass,
                const QDate &today)
{
    const data::Session &s = data::session();
    const QString birthday = birthdayOf(e);
    const QString name = e.name.trimmed();
    const QVariant values[] = {e.id.trimmed(),
                               name,
                               GetNameCodeStr(name, 0, 50),
                               e.address,
                               birthday,
                               birthday.isEmpty() ? 3 : e.birthdayKind,
                               points,
                               savedState(e, today),
                               e.tel,
                               e.endDate,
                               money.toString(),
                               e.cardType,
                               e.adviser,
                               plates,
                               QString(),
                               e.remark,
                               QStringLiteral("0"),
                               s.CurrentChainID,
                               s.CurrentChainName,
                               e.uid.trimmed(),
                               pass,
                               billNow()};
    int i = 0;
    for (const QVariant &v : values)
        q.setParam(QStringLiteral("v%1").arg(i++), v);
}

QString ledgerNote(const Entry &e, const QList<ReceiptPackageLine> &lines)
{
    // One line per part, each ended by a carriage return: the card, the package, then one line per
    // work line with its count and total.
    QString nr = QStringLiteral("会员卡交费：") + e.cardType + QStringLiteral(";卡内余额：") + e.cardAmount.toString(2) +
                 QStringLiteral("元;") + u'\r';
    nr += QStringLiteral("套餐类型：") + e.packageText + QStringLiteral(";套餐售价：") + e.packagePrice.toString(2) + u'\r';
    for (const ReceiptPackageLine &l : lines)
        nr += QStringLiteral("可用次数：") + QString::number(l.count) + QStringLiteral(";合计金额：") + l.total.toString(2) +
              QStringLiteral("元") + u'\r';
    return nr;
}

void giveIntroducerReward(data::Tx &tx, const Entry &e)
{
    const QString target = e.introducerId.trimmed();
    // A reward needs both the introducer's text and its id; without either, no points and no money
    // are given.
    if (e.introducerText.trimmed().isEmpty() || target.isEmpty())
        return;
    if (e.rewardPoints > 0)
        addPoints(target, QStringLiteral("介绍会员赠送积分"), e.rewardPoints);
    if (e.rewardMoney > Money()) {
        data::ledger::Row r = data::ledger::Row::ofSession();
        r.memberId = target;
        r.dateTime = billNow();
        // The reward is one ledger row in which due, received, card money, card amount and knje
        // all equal the reward.
        r.amounts.due = r.amounts.received = r.cardMoney = r.amounts.card = r.knje = e.rewardMoney;
        r.bz = QStringLiteral("介绍人赠送金额");
        r.nr = QStringLiteral("介绍会员：") + e.name.trimmed();
        data::ledger::insert(tx, r);
    }
}
} // namespace

QString AutoID()
{
    return data::nextCode("Member", "Member_ID", 7);
}

QVector<Choice> cardTypes()
{
    TMyADOQuery q;
    // The same filter and order as enabledCardTypes, with the ids kept beside the names.
    q.setSql(QStringLiteral("select Card_Name, ID from Card_Type where Card_zt = 0 order by ID"));
    q.Open();
    QVector<Choice> out;
    for (; !q.Eof(); q.Next())
        out.push_back({q.Fields(0).AsString(), q.Fields(1).AsString()});
    return out;
}

QStringList advisers()
{
    return MemberMoneyStore().advisers();
}

QVector<Choice> packages()
{
    QVector<Choice> out;
    // MemberMoneyStore answers id and name pairs; they are swapped into name-first choices.
    for (const auto &[id, name] : MemberMoneyStore().packages())
        out.push_back({name, id});
    return out;
}

CardTypeInfo cardType(const QString &name)
{
    TMyADOQuery q;
    q.setSql(QStringLiteral(
        "select Services_DZL, Product_DZL, Card_BZ, Card_Money, Card_Price from Card_Type where Card_Name = :v0"));
    q.setParams({name});
    q.Open();
    CardTypeInfo c;
    // An unknown name answers found false with the default rates "1" and zero money.
    if (q.Eof())
        return c;
    c.found = true;
    // The rates come back as Money and are kept as text.
    c.services = q.Fields(0).AsMoney().toString();
    c.products = q.Fields(1).AsMoney().toString();
    c.remark = q.Fields(2).AsString();
    c.money = q.Fields(3).AsMoney();
    c.price = q.Fields(4).AsMoney();
    return c;
}

void setWorkLines(int index, const QString &packageId)
{
    MemberMoneyStore().fillWorkList(index, packageId);
}

Money packagePrice(const QString &cardTypeName, const QString &packageId, const QDate &today)
{
    return MemberMoneyStore().packagePrice(cardTypeName, packageId, today);
}

data::ListQuery workLinesQuery()
{
    return MemberMoneyStore().workListQuery();
}

QList<ReceiptPackageLine> workLines()
{
    QList<ReceiptPackageLine> out;
    for (const PackageLine &p : MemberMoneyStore().workLines()) {
        ReceiptPackageLine l;
        // The numeric id is turned into text for the receipt line; every other field is copied as
        // it is.
        l.id = QString::number(p.id);
        l.itemId = p.itemId;
        l.name = p.name;
        l.listPrice = p.listPrice;
        l.count = p.count;
        l.price = p.price;
        l.total = p.total;
        l.period = p.period;
        l.remark = p.remark;
        l.category = p.category;
        l.kind = p.kind;
        out << l;
    }
    return out;
}

void deleteWorkLine(int id)
{
    MemberMoneyStore().removeWorkLine(id);
}

data::ListQuery introducerQuery(const QString &text)
{
    data::ListQuery q{QStringLiteral("select Member_ID, Member_Name, Member_Card_Type, Member_Tel from Member "
                                     "where Member_zt = 0"),
                      {},
                      QStringLiteral("Member_ID"),
                      {}};
    if (!text.isEmpty()) {
        // The single :v0 parameter is used by all three ilike tests.
        q.sql += QStringLiteral(" and (Member_ID ilike :v0 or Member_Name ilike :v0 or Member_Name_Code ilike :v0)");
        q.params << data::containsPattern(text);
    }
    return q;
}

std::optional<QString> birthdayText(const QString &month, const QString &day)
{
    // Empty parts count as 0, so both empty gives "" and only one empty gives a month or day of 0,
    // which fails the date test below. For "2" and "29" the answer is "02-29"; "13" and "1", or
    // any non-number, gives nothing.
    const QString m = month.trimmed().isEmpty() ? QStringLiteral("0") : month.trimmed();
    const QString d = day.trimmed().isEmpty() ? QStringLiteral("0") : day.trimmed();
    bool okM = false, okD = false;
    const int mm = m.toInt(&okM), dd = d.toInt(&okD);
    if (okM && okD && mm == 0 && dd == 0)
        return QString();
    if (!okM || !okD)
        return std::nullopt;
    const QDate date(2000, mm, dd); // a leap year: 29 February is a birthday
    if (!date.isValid())
        return std::nullopt;
    return date.toString(QStringLiteral("MM-dd"));
}

bool read(const QString &id, Stored &m)
{
    TMyADOQuery q;
    q.setSql(QStringLiteral("select Member_ID, Member_Name, Member_Add, Member_Tel, Member_Birthday, Member_U_ID, "
                            "Member_bz, Member_EndDate, jsr_name, Member_Birthday_zt, Member_zt, Member_Integral, "
                            "Member_Money from Member where Member_ID = :v0"));
    q.setParams({id});
    q.Open();
    // A missing member leaves m untouched and answers false.
    if (q.Eof())
        return false;
    // Only the id, name and end date are trimmed; the other texts are kept as stored.
    m.id = q.Fields(0).AsString().trimmed();
    m.name = q.Fields(1).AsString().trimmed();
    m.address = q.Fields(2).AsString();
    m.tel = q.Fields(3).AsString();
    m.birthday = q.Fields(4).AsString();
    m.uid = q.Fields(5).AsString();
    m.remark = q.Fields(6).AsString();
    m.endDate = q.Fields(7).AsString().trimmed();
    m.introducer = q.Fields(8).AsString();
    m.birthdayKind = q.Fields(9).AsInteger();
    m.state = q.Fields(10).AsInteger();
    m.points = q.Fields(11).AsLargeInt();
    m.money = q.Fields(12).AsMoney();
    q.setSql(QStringLiteral("select M_CarNO, CarType, EngineNO, ShelfNO, ProduceDate, Mileage, InsuranceDate, "
                            "CensorDate, bz from M_CarBasic where M_ID = :v0 order by id"));
    q.setParams({id});
    q.Open();
    // The cars are replaced, in insertion order (order by id), so a reused Stored holds only this
    // member's cars.
    m.cars.clear();
    for (; !q.Eof(); q.Next())
        m.cars.push_back({q.Fields(0).AsString(), q.Fields(1).AsString(), q.Fields(2).AsString(),
                          q.Fields(3).AsString(), q.Fields(4).AsString(), q.Fields(5).AsString(),
                          q.Fields(6).AsString(), q.Fields(7).AsString(), q.Fields(8).AsString()});
    return true;
}

void check(const Entry &e, bool addMode)
{
    // The tests run in this order and the first failure throws, so the operator sees one refusal
    // at a time.
    if (e.id.trimmed().isEmpty())
        throw SaveRefused(QStringLiteral("会员卡号不能为空！"), kError, field::CardNo);
    if (e.name.trimmed().isEmpty())
        throw SaveRefused(QStringLiteral("车主姓名不能为空！"), kError, field::Name);
    if (e.password.trimmed() != e.confirm.trimmed())
        throw SaveRefused(QStringLiteral("两次输入的消费密码不一致，请重新输入！"), kError, field::Confirmation);
    if (!birthdayText(e.month, e.day))
        throw SaveRefused(QStringLiteral("请输入正确的会员生日！"), kError, field::Birthday);
    // A card type is required only when adding; editing never changes the type here.
    if (addMode && e.cardType.isEmpty())
        throw SaveRefused(QStringLiteral("请选择会员卡类型！"), kError, field::CardType);
    // A negative amount or point count is refused without a field to focus.
    if (e.cardAmount < Money() || e.cardPrice < Money() || e.packagePrice < Money() || e.rewardMoney < Money() ||
        e.openingPoints < 0 || e.rewardPoints < 0)
        throw SaveRefused(QStringLiteral("金额和积分不能小于0！"), kError);
}

int idCount(const QString &id)
{
    // The lock is taken before counting, so a second desk checking the same number waits until
    // this transaction ends.
    data::lockCheck(data::CheckLock::MemberId);
    TMyADOQuery q;
    q.setSql(QStringLiteral("select count(*) from Member where Member_ID = :v0"));
    q.setParams({id.trimmed()});
    q.Open();
    return q.Fields(0).AsInteger();
}

int savedState(const Entry &e, const QDate &today)
{
    // A disabled member (or any non-zero state) keeps its state; only usable members are tested
    // for expiry.
    if (e.state != 0)
        return e.state;
    const QString end = e.endDate.trimmed();
    // Compares texts, which orders dates only when both sides use the same zero-padded
    // year-month-day form; an end date equal to today already gives 2.
    return !end.isEmpty() && end <= fmt::date(today) ? 2 : 0;
}

qint64 insertMember(data::Tx &tx, const Entry &e, const std::optional<data::Settlement> &pay, const QDate &today)
{
    const QString id = e.id.trimmed();
    if (idCount(id) >= 1)
        throw SaveRefused(QStringLiteral("会员卡号已经存在，请重新输入！"), ui::HintCaption,
                          field::CardNo);
    // Without a settlement all paid amounts are Money(), so a free card is treated as fully paid.
    const data::Settlement s = pay.value_or(data::Settlement{});
    const bool package = e.packageIndex != 0;

    // Commission on what was paid when the shop pays it so (ygtc), else on the prices.
    Money cardBase, packageBase;
    bool owed = false;
    Commission last;
    const bool adviser = !e.adviser.isEmpty() && e.adviser != kNone;
    if (adviser) {
        // With ygtc 0 or a full payment the commission base is the price. Otherwise the payment
        // covers the card first: card 100, package 200, received 150 gives bases 100 and 50, with
        // 150 owed on the package; received 60 gives bases 60 and 0, owing 40 and 200.
        if (data::dm()->SystemParams.ygtc == 0 || s.due == s.received) {
            cardBase = e.cardPrice;
            packageBase = e.packagePrice;
        } else {
            owed = true;
            if (s.received >= e.cardPrice) {
                cardBase = e.cardPrice;
                packageBase = s.received - e.cardPrice;
            } else {
                cardBase = s.received;
            }
        }
        // last ends up holding the package lookup when there is a package, else the card lookup,
        // and the ledger row's tcje and tcbz take only that one.
        last = lookup(e.adviser, e.cardTypeId, data::CommissionItemKind::CardType, cardBase, e.cardType);
        if (!last.amount.isZero())
            insertCommission(e, e.cardTypeId, e.cardType, last, cardBase);
        if (package) {
            last = lookup(e.adviser, e.packageId, data::CommissionItemKind::Package, packageBase, e.packageText);
            if (!last.amount.isZero())
                insertCommission(e, e.packageId, e.packageText, last, packageBase);
        }
    }

    const QString birthday = birthdayOf(e);
    // Points for the package are computed before the member exists; birthday kind 3 is passed when
    // no birthday was entered.
    const qint64 awarded =
        data::dm()->Selectczhyjf(birthday.isEmpty() ? 3 : e.birthdayKind, birthday, e.packagePrice, today);
    // The cars are written before the member because the member row stores their plate list.
    const QString plates = storeCars(e, id);

    TMyADOQuery q;
    q.setSql(QStringLiteral("select * from p_Insert_Member(:v0, :v1, :v2, :v3, :v4, :v5, :v6, :v7, :v8, :v9, :v10, "
                            ":v11, :v12, :v13, :v14, :v15, :v16, :v17, :v18, :v19, :v20, :v21, :v22, :v23)"));
    // A new member starts with 0 points and Money(); its points arrive below through addPoints.
    bindMember(q, e, 0, Money(), plates, passwordToStore(e, QString(), true), today);
    const bool introduced = !e.introducerText.trimmed().isEmpty();
    // The introducer fields are bound only when introducer text was entered, after the shared v0
    // to v21.
    q.setParam(QStringLiteral("v22"), introduced ? e.introducerId : QString());
    q.setParam(QStringLiteral("v23"), introduced ? e.introducerText : QString());
    q.Open();

    // The work lines are read before the ledger row so its note lists them.
    const QList<ReceiptPackageLine> lines = workLines();
    data::ledger::Row l = data::ledger::Row::ofSession();
    l.memberId = id;
    l.dateTime = billNow();
    l.amounts.due = s.due;
    l.amounts.received = s.received;
    l.amounts.discount = s.discount;
    l.bz = QStringLiteral("添加会员时交费;") + s.remark;
    l.cardMoney = e.cardPrice;
    l.packageMoney = e.packagePrice;
    l.amounts.netCash = s.netCash;
    l.amounts.credit = s.credit;
    l.amounts.voucher = s.voucher;
    l.nr = ledgerNote(e, lines);
    l.staffName = adviser ? e.adviser : kNone;
    l.tcje = last.amount;
    l.tcbz = QStringLiteral("添加会员时提成：") + (adviser ? last.rule : QString());
    // The ledger records opening points plus package points, the same two amounts added to the
    // member below.
    l.consumptionIntegral = e.openingPoints + awarded;
    l.tName = package ? e.packageText : QStringLiteral("自定义");
    l.knje = e.cardAmount;
    // The ledger row's id links the shortfall rows written next.
    const int accountId = data::ledger::insert(tx, l);

    if (owed) {
        // Shortfall rows are written only for the part whose base fell short of its price.
        if (e.cardPrice != cardBase)
            insertOwed(e, e.cardTypeId, 0, e.cardType, accountId, e.cardPrice - cardBase);
        if (e.packagePrice != packageBase)
            insertOwed(e, package ? e.packageId : QString(), 1, package ? e.packageText : QStringLiteral("自定义"),
                       accountId, e.packagePrice - packageBase);
    }

    // Called with the operator and the new member's number, after the member row exists.
    q.setSql(QStringLiteral("select * from p_Insert_MemberPackage(:v0, :v1)"));
    q.setParams({user(), id});
    q.Open();
    if (e.openingPoints != 0)
        addPoints(id, QStringLiteral("添加会员时积分"), e.openingPoints);
    if (awarded != 0)
        addPoints(id, QStringLiteral("添加会员时增加套餐积分"), awarded);
    // The reward comes last, once the new member and its ledger row are written.
    giveIntroducerReward(tx, e);
    // The caller gets the package points so it can show them.
    return awarded;
}

void updateMember(data::Tx &, const Entry &e, const QDate &today)
{
    const QString id = e.id.trimmed();
    TMyADOQuery q;
    // Points earned at another desk meanwhile stay: the stored value is written back.
    q.setSql(QStringLiteral("select Member_Integral, Member_Pass from Member where Member_ID = :v0 for update"));
    q.setParams({id});
    q.Open();
    // A member deleted at another desk is refused before its cars are touched.
    if (q.Eof())
        throw SaveRefused(QStringLiteral("该会员已经被删除，不能修改！"), kError);
    const qint64 points = q.Fields(0).AsLargeInt();
    const QString stored = q.Fields(1).AsString();
    // All the member's cars are deleted and the entry's cars written again, so a row removed in
    // the window disappears.
    q.setSql(QStringLiteral("delete from M_CarBasic where M_ID = :v0"));
    q.setParams({id});
    q.ExecSQL();
    const QString plates = storeCars(e, id);
    q.setSql(QStringLiteral("select * from p_Update_Member(:v0, :v1, :v2, :v3, :v4, :v5, :v6, :v7, :v8, :v9, :v10, "
                            ":v11, :v12, :v13, :v14, :v15, :v16, :v17, :v18, :v19, :v20, :v21)"));
    // The stored password is passed so an edit with both fields empty keeps it (hashed if it was
    // plain).
    bindMember(q, e, points, e.cardAmount, plates, passwordToStore(e, stored, false), today);
    q.Open();
}

} // namespace kv::members::editor
