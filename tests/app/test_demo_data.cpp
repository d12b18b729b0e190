// The demo shop: every figure must agree with the journal it came from, so
// that the windows and reports show a consistent shop.
#include "fixtures/test_env.h"

#include "app/data_module.h"
#include "app/demo_data.h"

#include <QCryptographicHash>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

// Runs sql with its binds and reads the single result as an int.
int count(const QSqlDatabase &db, const QString &sql, Binds binds = {})
{
    return scalar(db, sql, binds).toInt();
}

// A digest of every row of the business tables, in key order.
QByteArray digest(const QSqlDatabase &db)
{
    // Each value goes in as UTF-8 followed by the byte 0x1f, so neighbouring values cannot run
    // together: "ab","c" and "a","bc" give different digests.
    QCryptographicHash h(QCryptographicHash::Sha256);
    // Our own fixed list of tables.
    for (const char *t : {"RebateInfo", "cplb", "spinfo", "CustomerInfo", "CardInfo", "CardBill", "ConsumeMaster",
                          "ConsumeDetail", "OpLog", "ywy", "UserPurviews"}) {
        // Ordering by rowid keeps each table's rows in insertion order.
        QSqlQuery q = exec(db, u"SELECT * FROM "_s + QString::fromLatin1(t) + u" ORDER BY rowid"_s);
        while (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                if (q.record().fieldName(i) != u"UserPwd"_s)
                    h.addData(q.value(i).toString().toUtf8() + '\x1f');
    }
    return h.result();
}

// A fixed clock, so the generated history and the expiry check depend only on the options.
const QDateTime kNow(QDate(2026, 12, 13), QTime(15, 30, 0));

} // namespace

class DemoDataTest : public QObject {
    Q_OBJECT
private slots:
    void consistentShop_data();
    void consistentShop();
    void deterministic();
};

void DemoDataTest::consistentShop_data()
{
    QTest::addColumn<int>("members");
    QTest::addColumn<int>("goods");
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("salesPerDay");
    QTest::addColumn<QDateTime>("now");
    QTest::newRow("defaults") << 12 << 20 << 7 << 5 << kNow;
    QTest::newRow("a month of a busier shop") << 60 << 10 << 30 << 12 << kNow;
    // At midnight the whole history must still fall before now.
    QTest::newRow("started at midnight") << 20 << 5 << 3 << 6 << QDateTime(QDate(2026, 12, 13), QTime(0, 0));
    // A leap day exercises the date arithmetic and the birthday matching.
    QTest::newRow("on 29 February") << 40 << 5 << 2 << 4 << QDateTime(QDate(2028, 2, 29), QTime(12, 0));
    // No goods and no history are asked for.
    QTest::newRow("no history") << 10 << 0 << 0 << 0 << kNow;
    // With no members, every sale is a walk-in sale.
    QTest::newRow("walk-in customers only") << 0 << 3 << 3 << 4 << kNow;
}

void DemoDataTest::consistentShop()
{
    QFETCH(int, members);
    QFETCH(int, goods);
    QFETCH(int, days);
    QFETCH(int, salesPerDay);
    QFETCH(QDateTime, now);

    // The environment and the options share the same now, so the sweep and the data agree on the
    // date.
    test::TestEnv env(now);
    QSqlDatabase db = env.db();
    demo::Options o;
    o.members = members;
    o.goods = goods;
    o.days = days;
    o.salesPerDay = salesPerDay;
    o.now = now;
    const demo::Summary s = demo::populate(db, o);
    const QString nowText = now.toString(u"yyyy-MM-dd HH:mm:ss"_s);
    // History covers days days ending today: 7 days up to 2026-12-13 start on 2026-12-07.
    const QString firstDay = now.date().addDays(1 - days).toString(u"yyyy-MM-dd"_s);
    const QString issue = u"发卡管理"_s, recharge = u"充值管理"_s, sale = u"消费管理"_s;

    // Pick lists and card types.
    QCOMPARE(count(db, u"SELECT count(*) FROM RebateInfo"_s), 4);
    QCOMPARE(count(db, u"SELECT count(*) FROM RebateInfo WHERE Rebate BETWEEN 1 AND 100 AND jfgz > 0"_s), 4);
    for (const QString &c : {u"上衣"_s, u"裤装"_s, u"裙装"_s, u"配饰"_s})
        QCOMPARE(count(db, u"SELECT count(*) FROM cplb WHERE cpname=:n"_s, {{u":n"_s, c}}), 1);
    for (const QString &d : {u"件"_s, u"条"_s, u"套"_s, u"双"_s})
        QCOMPARE(count(db, u"SELECT count(*) FROM dw WHERE dwmc=:n"_s, {{u":n"_s, d}}), 1);
    QVERIFY(count(db, u"SELECT count(*) FROM ysset"_s) > 3);
    QVERIFY(count(db, u"SELECT count(*) FROM cmset"_s) > 3);
    QVERIFY(count(db, u"SELECT count(*) FROM ppset"_s) > 2);

    // Goods: unique codes, known flags, prices, never negative stock.
    QCOMPARE(count(db, u"SELECT count(*) FROM spinfo"_s), s.goods);
    // populate creates more goods than asked for, so even goods 0 gives some.
    QVERIFY(s.goods > goods);
    // Every good has its own non-empty code.
    QCOMPARE(count(db, u"SELECT count(DISTINCT jm) FROM spinfo WHERE jm <> ''"_s), s.goods);
    QCOMPARE(count(db,
                   u"SELECT count(*) FROM spinfo WHERE jrkc IN (:a, :b) AND jy IN (:c, :d) AND dhsp IN (:e, :f)"
                   " AND sj > 0 AND jj > 0 AND jj < sj AND kc >= 0 AND lbid IN (SELECT id FROM cplb)"_s,
                   {{u":a"_s, u"库存商品"_s},
                    {u":b"_s, u"不计库存"_s},
                    {u":c"_s, u"上架"_s},
                    {u":d"_s, u"下架"_s},
                    {u":e"_s, u"允许"_s},
                    {u":f"_s, u"不允许"_s}}),
             s.goods);
    // At least one good is not stock-tracked.
    QVERIFY(count(db, u"SELECT count(*) FROM spinfo WHERE jrkc=:a"_s, {{u":a"_s, u"不计库存"_s}}) >= 1);

    // Members and cards.
    QCOMPARE(s.members, members);
    QCOMPARE(count(db, u"SELECT count(*) FROM CardInfo"_s), members);
    // Every card joins its customer and a known type, is in use, stays valid after now and has a
    // balance that is not negative. Its card id equals the customer id, the mobile has 11
    // characters and CPH has 18.
    QCOMPARE(count(db,
                   u"SELECT count(*) FROM CardInfo c JOIN CustomerInfo m ON m.CustomerID=c.CustomerID"
                   " JOIN RebateInfo t ON t.CardType=c.CardType WHERE c.CardState=:s AND c.Kyxq > :now"
                   " AND c.Balance >= 0 AND length(m.Mobile)=11 AND length(m.CPH)=18"
                   " AND m.BirthDay GLOB '[12][0-9][0-9][0-9]-[01][0-9]-[0-3][0-9]' AND m.CustomerName <> ''"
                   " AND m.Sex IN (:m, :f) AND c.CardID=c.CustomerID"_s,
                   {{u":s"_s, u"正使用"_s}, {u":now"_s, nowText}, {u":m"_s, u"男"_s}, {u":f"_s, u"女"_s}}),
             members);
    // No two customers share a mobile number.
    QCOMPARE(count(db, u"SELECT count(DISTINCT Mobile) FROM CustomerInfo"_s), members);
    if (members >= 40) {
        // Some birthdays fall in the coming days, for the reminders.
        int soon = 0;
        QSqlQuery q = exec(db, u"SELECT BirthDay FROM CustomerInfo"_s);
        while (q.next()) {
            const QDate b = QDate::fromString(q.value(0).toString(), u"yyyy-MM-dd"_s);
            for (int d = 0; d < 10; ++d) {
                const QDate day = now.date().addDays(d);
                soon += b.month() == day.month() && b.day() == day.day();
            }
        }
        QVERIFY(soon > 0);
    }
    // Nothing of the history lies in the future, and the expiry sweep finds
    // nothing to do in a fresh demo shop.
    for (const QString &sql :
         {u"SELECT count(*) FROM CardBill WHERE OpTime > :now"_s, u"SELECT count(*) FROM OpLog WHERE OpTime > :now"_s,
          u"SELECT count(*) FROM ConsumeMaster WHERE ConsumeTime > :now"_s,
          u"SELECT count(*) FROM CardInfo WHERE Createtime > :now"_s})
        QCOMPARE(count(db, sql, {{u":now"_s, nowText}}), 0);
    // No card has expired yet, so the sweep changes none.
    QCOMPARE(SweepExpiredCards(env.ctx), 0);

    // Sales: the asked number, inside the history, settled and consistent.
    QCOMPARE(s.sales, days * salesPerDay);
    QCOMPARE(count(db, u"SELECT count(*) FROM ConsumeMaster"_s), s.sales);
    // No sale falls before the first day of the history.
    QCOMPARE(count(db, u"SELECT count(*) FROM ConsumeMaster WHERE ConsumeTime < :d"_s, {{u":d"_s, firstDay}}), 0);
    // Each sale must meet all of these: it is not canceled and its paid total is positive. Its
    // totals equal the sums of its details, and its payment parts add up to the paid total. It
    // never exceeds the list total, and its card is the walk-in one or an existing card. Exactly
    // one sale bill matches it, with Amount in hundredths: 12.34 paid gives 1234.
    QCOMPARE(
        count(db,
              u"SELECT count(*) FROM ConsumeMaster m WHERE m.IsCanceled=0 AND m.RealFeeTotal > 0"
              " AND abs(m.FeeTotal - (SELECT sum(Cost) FROM ConsumeDetail d WHERE d.ConsumeSN=m.ConsumeSN)) < 0.001"
              " AND abs(m.RealFeeTotal - (SELECT sum(RealPay) FROM ConsumeDetail d WHERE d.ConsumeSN=m.ConsumeSN))"
              "     < 0.001"
              " AND abs(m.RealFeeTotal - m.realcard - m.cardzsje - m.RealCash - m.xyk - m.djq - m.mdan) < 0.001"
              " AND m.RealFeeTotal <= m.FeeTotal"
              " AND (m.CardID=:walkin OR m.CardID IN (SELECT CardID FROM CardInfo))"
              " AND 1=(SELECT count(*) FROM CardBill b WHERE b.ConsumeSN=m.ConsumeSN AND b.OpType=:sale"
              "        AND b.CardID=m.CardID AND abs(b.Amount - m.RealFeeTotal*100) < 0.5)"_s,
              {{u":walkin"_s, u"散客消费"_s}, {u":sale"_s, sale}}),
        s.sales);
    // Each detail copies its good's code, name and category. Cost is Num times Price and zcb is
    // Num times jhj. RealPay is Cost discounted by the percentage Rebate to the cent: Cost 100 at
    // Rebate 85 gives round(8500)/100 = 85.
    QCOMPARE(
        count(db,
              u"SELECT count(*) FROM ConsumeDetail d JOIN spinfo g ON g.id=d.ConsumeItemID"
              " WHERE d.conTM=g.jm AND d.ConItemName=g.spmc AND d.splx=g.lbid AND abs(d.Cost - d.Num*d.Price) < 0.001"
              " AND abs(d.zcb - d.Num*d.jhj) < 0.001 AND abs(d.RealPay - round(d.Cost*d.Rebate)/100) < 0.006"_s),
        count(db, u"SELECT count(*) FROM ConsumeDetail"_s));
    // Walk-in sales earn no points; card sales earn by their type's rule.
    QCOMPARE(count(db,
                   u"SELECT count(*) FROM ConsumeMaster m LEFT JOIN RebateInfo t ON t.CardType=m.CardType"
                   " WHERE (m.CardID=:walkin AND m.CurrJF=0)"
                   "    OR (m.CardID<>:walkin AND abs(m.CurrJF - m.RealFeeTotal*100/t.jfgz) <= 0.501)"_s,
                   {{u":walkin"_s, u"散客消费"_s}}),
             s.sales);

    // Every card's figures are its journal's: issue and recharge amounts
    // less what the card paid; points and spending are the sum of its sales.
    QCOMPARE(
        count(db,
              u"SELECT count(*) FROM CardInfo c JOIN RebateInfo t ON t.CardType=c.CardType WHERE"
              " c.Balance = (SELECT sum(Amount) FROM CardBill b WHERE b.CardID=c.CardID AND b.OpType IN (:i, :r))"
              "    - (SELECT coalesce(round(sum(realcard)*100), 0) FROM ConsumeMaster m WHERE m.CardID=c.CardID)"
              " AND c.zsje = (SELECT sum(zsje) FROM CardBill b WHERE b.CardID=c.CardID AND b.OpType IN (:i, :r))"
              " AND c.TotalExpenditure ="
              "     (SELECT coalesce(round(sum(RealFeeTotal)*100), 0) FROM ConsumeMaster m WHERE m.CardID=c.CardID)"
              " AND c.CurrentScore = c.TotalScore"
              " AND c.TotalScore = t.clxzsjf*100"
              "     + (SELECT coalesce(sum(CurrJF), 0) FROM ConsumeMaster m WHERE m.CardID=c.CardID)"
              " AND 1=(SELECT count(*) FROM CardBill b WHERE b.CardID=c.CardID AND b.OpType=:i"
              "        AND b.OpTime=c.Createtime)"_s,
              {{u":i"_s, issue}, {u":r"_s, recharge}}),
        members);
    // The summary's recharge count is exactly the number of recharge bills.
    QCOMPARE(count(db, u"SELECT count(*) FROM CardBill WHERE OpType=:r"_s, {{u":r"_s, recharge}}), s.recharges);
    // A shop with members and sales always has some recharges in its history.
    if (members > 0 && s.sales > 0)
        QVERIFY(s.recharges > 0);

    // The log holds one row per issue, recharge and sale.
    QCOMPARE(count(db, u"SELECT count(*) FROM OpLog WHERE PurviewID=1010"_s), members);
    QCOMPARE(count(db, u"SELECT count(*) FROM OpLog WHERE PurviewID=1020"_s), s.recharges);
    QCOMPARE(count(db, u"SELECT count(*) FROM OpLog WHERE PurviewID=2010"_s), s.sales);
    QCOMPARE(count(db, u"SELECT count(*) FROM OpLog WHERE Result<>:ok"_s, {{u":ok"_s, u"成功"_s}}), 0);
}

void DemoDataTest::deterministic()
{
    // Goods stay at the default count.
    demo::Options o;
    o.members = 30;
    o.days = 5;
    o.salesPerDay = 6;
    o.now = kNow;
    QByteArray first;
    // Two separately built shops with the same options and clock must store identical rows.
    for (int i = 0; i < 2; ++i) {
        test::TestEnv env(kNow);
        QSqlDatabase db = env.db();
        demo::populate(db, o);
        // Digest of this fresh shop; comparing hex makes any mismatch readable.
        const QByteArray d = digest(db);
        if (i == 0)
            first = d;
        else
            QCOMPARE(d.toHex(), first.toHex());
    }
}

QTEST_GUILESS_MAIN(DemoDataTest)
#include "test_demo_data.moc"
