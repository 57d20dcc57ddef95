#pragma once
#include "TestDb.h"
#include <QList>
#include <QStringList>

namespace kv::test {

// A database with every function installed, and short ways to call them and to read
// back rows as text (amounts through trim_scale, so 5.7500 reads "5.75").
class ProcTest : public DbTest {
protected:
    // select * from name(:v0, …): the rows, each value as text.
    QList<QStringList> call(const QString &name, const QVariantList &args, QSqlDatabase db = {});
    // The first row of a call.
    QStringList callRow(const QString &name, const QVariantList &args, QSqlDatabase db = {});
    QList<QStringList> rows(const QString &sql, const QVariantList &params = {}, QSqlDatabase db = {});
    // A call that must fail: the server's message.
    QString callError(const QString &name, const QVariantList &args);

    // The 30 ledger arguments with the defaults of a plain top-up by cash.
    struct Ledger {
        QString memberId = QStringLiteral("0000001");
        QString rq = QStringLiteral("2024-03-01 10:00");
        QString ys = "0", ss = "0", yh = "0";
        QString djId = QStringLiteral("20240301100000");
        QString bz = QStringLiteral("储值卡交费;");
        QString cardMoney = "0", packageMoney = "0";
        QString xj = "0", czk = "0", xyk = "0", djq = "0";
        QString uName = QStringLiteral("admin");
        QString nr = QStringLiteral("储值卡交费;");
        QString staff = QStringLiteral("无");
        QString tcje = "0";
        QString tcbz;
        int consumptionZt = 1;
        int points = 0;
        QString cpno;
        QString tempName, tempTel, tempAdd, tempBz;
        int tempZt = 0;
        QString tName;
        QString knje = "0";
        QVariantList args() const;
    };
    int ledger(const Ledger &l);

    void addMember(const QString &id, const QString &cardType = QString());
};

} // namespace kv::test
