// The demo shop: every figure must agree with the journal it came from, so
// that the windows and reports show a consistent shop.
#include "fixtures/ledger.h"
#include "fixtures/test_env.h"

#include "core/data_module.h"
#include "demo/demo_data.h"
#include "reports/report_queries.h"

#include <QCryptographicHash>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

// Converts the first column of the query's first row with toInt, so a NULL result such as sum()
// over no rows comes back as 0.
int count(const QSqlDatabase &db, const QString &sql, Binds binds = {})
{
    return scalar(db, sql, binds).toInt();
}

// A digest of every row of the business tables, in key order.
QByteArray digest(const QSqlDatabase &db)
{
    // The hash is fed every value of every row of each table, as UTF-8 text with a 0x1f byte after
    // it so that neighbouring values cannot run together. Rows are read in rowid order, so both
    // content and insertion order must match for two digests to be equal.
    QCryptographicHash h(QCryptographicHash::Sha256);
    // Our own fixed list of tables.
    for (const char *t : {"RebateInfo", "cplb", "spinfo", "CustomerInfo", "CardInfo", "CardBill", "ConsumeMaster",
                          "ConsumeDetail", "OpLog", "ywy", "UserPurviews", "ChangeCard", "jf_thsp"}) {
        // The table name comes from the fixed list above. Concatenating it into the SQL is the
        // only way to vary a table name, since table names cannot be bound.
        QSqlQuery q = exec(db, u"SELECT * FROM "_s + QString::fromLatin1(t) + u" ORDER BY rowid"_s);
        // Every column except UserPwd is hashed.
        while (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                if (q.record().fieldName(i) != u"UserPwd"_s)
                    h.addData(q.value(i).toString().toUtf8() + '\x1f');
    }
    // A single SHA-256 over all the tables, compared byte for byte by deterministic().
    return h.result();
}

// A fixed clock shared by most data rows and by deterministic(), so every run builds its history
// against the same moment.
const QDateTime kNow(QDate(2026, 12, 13), QTime(15, 30, 0));

} // namespace

class DemoDataTest : public QObject {
    Q_OBJECT
private slots:
    void consistentShop_data();
    void consistentShop();
    void deterministic();
};

// The rows cover edge cases: zero goods, days and sales ("no history"), zero members (walk-ins
// only), a start exactly at midnight, and a leap day. Only the largest row sets everyKind. That
// flag switches on checks that each card-operation report and each logged operation has at least
// one row, so those comparisons are not trivially 0 against 0.
void DemoDataTest::consistentShop_data()
{
    QTest::addColumn<int>("members");
    QTest::addColumn<int>("goods");
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("salesPerDay");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<bool>("everyKind"); // long and busy enough for every card operation
    QTest::newRow("defaults") << 12 << 20 << 7 << 5 << kNow << false;
    QTest::newRow("a month of a busier shop") << 60 << 10 << 30 << 12 << kNow << false;
    QTest::newRow("a season of 3000 members") << 3000 << 20 << 92 << 20 << kNow << true;
    QTest::newRow("started at midnight") << 20 << 5 << 3 << 6 << QDateTime(QDate(2026, 12, 13), QTime(0, 0)) << false;
    QTest::newRow("on 29 February") << 40 << 5 << 2 << 4 << QDateTime(QDate(2028, 2, 29), QTime(12, 0)) << false;
    QTest::newRow("no history") << 10 << 0 << 0 << 0 << kNow << false;
    QTest::newRow("walk-in customers only") << 0 << 3 << 3 << 4 << kNow << false;
}

void DemoDataTest::consistentShop()
{
    QFETCH(int, members);
    QFETCH(int, goods);
    QFETCH(int, days);
    QFETCH(int, salesPerDay);
    QFETCH(QDateTime, now);
    QFETCH(bool, everyKind);

    test::TestEnv env(now);
    QSqlDatabase db = env.db();
    demo::Options o;
    o.members = members;
    o.goods = goods;
    o.days = days;
    o.salesPerDay = salesPerDay;
    o.now = now;
    // The Summary's counts (goods, members, sales, reversals, recharges) are what the table counts
    // below are compared against.
    const demo::Summary s = demo::populate(db, o);
    const QString nowText = now.toString(u"yyyy-MM-dd HH:mm:ss"_s);
    // The history's first day: with days = 7, addDays(-6) gives a span of seven days ending on
    // now's date. With days = 0 it lands on the next day, which is harmless because there are no
    // sales to check.
    const QString firstDay = now.date().addDays(1 - days).toString(u"yyyy-MM-dd"_s);
    const QString issue = u"发卡管理"_s, recharge = u"充值管理"_s, sale = u"消费管理"_s;
    const QString inUse = u"正使用"_s, returned = u"已退卡"_s;

    // Pick lists and card types.
    QCOMPARE(count(db, u"SELECT count(*) FROM RebateInfo"_s), 4);
    // jfgz must be positive because the points check divides RealFeeTotal by it. Rebate is read as
    // a percentage by the RealPay check.
    QCOMPARE(count(db, u"SELECT count(*) FROM RebateInfo WHERE Rebate BETWEEN 1 AND 100 AND jfgz > 0"_s), 4);
    for (const QString &c : {u"上衣"_s, u"裤装"_s, u"裙装"_s, u"配饰"_s})
        QCOMPARE(count(db, u"SELECT count(*) FROM cplb WHERE cpname=:n"_s, {{u":n"_s, c}}), 1);
    for (const QString &d : {u"件"_s, u"条"_s, u"套"_s, u"双"_s})
        QCOMPARE(count(db, u"SELECT count(*) FROM dw WHERE dwmc=:n"_s, {{u":n"_s, d}}), 1);
    // For these three pick lists only a lower bound is checked, not their contents.
    QVERIFY(count(db, u"SELECT count(*) FROM ysset"_s) > 3);
    QVERIFY(count(db, u"SELECT count(*) FROM cmset"_s) > 3);
    QVERIFY(count(db, u"SELECT count(*) FROM ppset"_s) > 2);

    // Goods: unique codes, known flags, prices, never negative stock.
    QCOMPARE(count(db, u"SELECT count(*) FROM spinfo"_s), s.goods);
    // populate makes more goods than asked for; even the zero-goods row gets some. At least one of
    // them must carry the not-in-stock flag, as the check at the end of this block requires.
    QVERIFY(s.goods > goods);
    // Every good has a non-empty code, and no two share one: the distinct non-empty codes number
    // as many as the rows.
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
    QVERIFY(count(db, u"SELECT count(*) FROM spinfo WHERE jrkc=:a"_s, {{u":a"_s, u"不计库存"_s}}) >= 1);

    // Members and cards.
    QCOMPARE(s.members, members);
    // Each member gets exactly one CardInfo row. A changed card keeps its row under the new
    // number, as the next query spells out.
    QCOMPARE(count(db, u"SELECT count(*) FROM CardInfo"_s), members);
    // A changed card has the number of its latest change, the member keeps the first.
    QCOMPARE(
        count(db,
              u"SELECT count(*) FROM CardInfo c JOIN CustomerInfo m ON m.CustomerID=c.CustomerID"
              " JOIN RebateInfo t ON t.CardType=c.CardType WHERE c.CardState IN (:s, :r) AND c.Kyxq > :now"
              " AND c.Balance >= 0 AND c.CurrentScore >= 0 AND length(m.Mobile)=11 AND length(m.CPH)=18"
              " AND m.BirthDay GLOB '[12][0-9][0-9][0-9]-[01][0-9]-[0-3][0-9]' AND m.CustomerName <> ''"
              " AND m.Sex IN (:m, :f) AND (c.CardID=c.CustomerID OR c.CardID=(SELECT NewCardID FROM ChangeCard"
              "     WHERE KHBH=c.CustomerID AND CustomerName=m.CustomerName ORDER BY OpTime DESC, id DESC))"_s,
              {{u":s"_s, inUse}, {u":r"_s, returned}, {u":now"_s, nowText}, {u":m"_s, u"男"_s}, {u":f"_s, u"女"_s}}),
        members);
    // Distinct mobiles equal the member count, so no two members share a number.
    QCOMPARE(count(db, u"SELECT count(DISTINCT Mobile) FROM CustomerInfo"_s), members);
    // Only shops with at least 40 members are asked for a birthday within the next ten days.
    // Smaller ones may not have one.
    if (members >= 40) {
        // Some birthdays fall in the coming days, for the reminders.
        int soon = 0;
        QSqlQuery q = exec(db, u"SELECT BirthDay FROM CustomerInfo"_s);
        while (q.next()) {
            const QDate b = QDate::fromString(q.value(0).toString(), u"yyyy-MM-dd"_s);
            // Only month and day are compared, so the year of birth does not matter. The window is
            // today plus the nine following days.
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
          u"SELECT count(*) FROM CardInfo WHERE Createtime > :now"_s,
          u"SELECT count(*) FROM jf_thsp WHERE THRQ > :now"_s,
          u"SELECT count(*) FROM ChangeCard WHERE OpTime > :now"_s})
        QCOMPARE(count(db, sql, {{u":now"_s, nowText}}), 0);
    // Zero cards are swept, consistent with every card's Kyxq lying after now.
    QCOMPARE(SweepExpiredCards(env.ctx), 0);

    // Sales: the asked number, inside the history, settled and consistent;
    // a reversed one is gone with its lines.
    QCOMPARE(s.sales, days * salesPerDay);
    // A reversed sale's ConsumeMaster row is deleted, so only the kept sales remain in the table.
    const int kept = s.sales - s.reversals;
    QCOMPARE(count(db, u"SELECT count(*) FROM ConsumeMaster"_s), kept);
    QCOMPARE(
        count(db, u"SELECT count(*) FROM ConsumeDetail WHERE ConsumeSN NOT IN (SELECT ConsumeSN FROM ConsumeMaster)"_s),
        0);
    // ConsumeTime is compared as text. A bare "yyyy-MM-dd" sorts before any time on that same day,
    // so a sale early on the first day still counts as inside the history.
    QCOMPARE(count(db, u"SELECT count(*) FROM ConsumeMaster WHERE ConsumeTime < :d"_s, {{u":d"_s, firstDay}}), 0);
    // Each kept sale must be uncancelled and paid, with its totals equal to the sums of its lines
    // and its payment parts adding up to RealFeeTotal. It must have exactly one sale bill on the
    // same card, whose Amount is in hundredths: RealFeeTotal 12.34 gives Amount 1234, within half
    // a unit.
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
        kept);
    // Every line must match its good's code, name and category, with Cost = Num × Price. RealPay
    // is Cost × Rebate % rounded to cents: Cost 19.99 at Rebate 85 gives round(1699.15)/100 =
    // 16.99. The 0.006 tolerance absorbs the floating-point error around that rounding.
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
             kept);

    // Every card's figures are its journal's, and every card was issued once.
    const QString adjust = u"积分增减"_s, carry = u"积分结转"_s, exchange = u"兑换礼品"_s, giveBack = u"退卡管理"_s,
                  change = u"换卡管理"_s, reverse = u"冲账管理"_s;
    QVERIFY_LEDGER(db);
    // A card's issue bill is matched by its OpTime equalling Createtime, and exactly one such bill
    // must exist per card.
    QCOMPARE(count(db,
                   u"SELECT count(*) FROM CardInfo c WHERE (SELECT count(*) FROM CardBill b"
                   " WHERE b.CardID = c.CardID AND b.OpType = :i AND b.OpTime = c.Createtime) = 1"_s,
                   {{u":i"_s, issue}}),
             members);
    // A returned card is used no more; no row keeps a number a card was changed from.
    QCOMPARE(count(db,
                   u"SELECT (SELECT count(*) FROM CardBill r JOIN CardBill b ON b.CardID = r.CardID"
                   "         AND b.OpTime > r.OpTime WHERE r.OpType = :t)"
                   " + (SELECT count(*) FROM CardBill r JOIN ConsumeMaster m ON m.CardID = r.CardID"
                   "    AND m.ConsumeTime > r.OpTime WHERE r.OpType = :t)"
                   " + (SELECT count(*) FROM CardBill r JOIN jf_thsp x ON x.CardID = r.CardID"
                   "    AND x.THRQ > r.OpTime WHERE r.OpType = :t)"
                   " + (SELECT count(*) FROM CardBill WHERE CardID IN (SELECT OldCardID FROM ChangeCard))"
                   " + (SELECT count(*) FROM ConsumeMaster WHERE CardID IN (SELECT OldCardID FROM ChangeCard))"
                   " + (SELECT count(*) FROM jf_thsp WHERE CardID IN (SELECT OldCardID FROM ChangeCard))"
                   " + (SELECT count(*) FROM ywy WHERE fcardid IN (SELECT OldCardID FROM ChangeCard))"_s,
                   {{u":t"_s, giveBack}}),
             0);
    // A reversal's sale is gone; its bill stays beside the reversal, on the same card.
    QCOMPARE(count(db,
                   u"SELECT count(*) FROM CardBill r JOIN CardBill b ON b.ConsumeSN = r.ConsumeSN"
                   " AND b.OpType = :sale AND b.CardID = r.CardID AND b.Amount = r.Amount AND b.OpTime <= r.OpTime"
                   " WHERE r.OpType = :rev AND r.ConsumeSN NOT IN (SELECT ConsumeSN FROM ConsumeMaster)"_s,
                   {{u":sale"_s, sale}, {u":rev"_s, reverse}}),
             s.reversals);

    // The reports of the card operations: their rows' figures against the
    // card states. Each figure is taken over the report's own statement
    // (%1); the in-use cards are those of the :inUse state.
    const struct {
        // The report whose statement reportQuery builds.
        reports::Report report;
        // SQL template that computes the report's figure over its statement, substituted for %1.
        const char *figure;
        // The same figure computed straight from the card, bill and sale tables, with no use of
        // the report.
        const char *fromCards;
    } kReports[] = {
        {reports::Report::CardReturn, "SELECT count(*) FROM (%1)",
         "SELECT count(*) FROM CardInfo WHERE CardState = :back"},
        {reports::Report::CardChange, "SELECT count(DISTINCT KHBH) FROM (%1)",
         "SELECT count(*) FROM CardInfo WHERE CardID <> CustomerID"},
        {reports::Report::Reversal, "SELECT total(je) FROM (%1)",
         "SELECT ((SELECT total(Amount) FROM CardBill WHERE OpType = :sale) - total(TotalExpenditure)"
         " - (SELECT round(total(RealFeeTotal) * 100) FROM ConsumeMaster WHERE CardID = :walkin)) / 100.0"
         " FROM CardInfo"},
        {reports::Report::PointsAdjustment, "SELECT total(je) FROM (%1)",
         "SELECT (total(TotalScore) - (SELECT total(CurrJF) FROM ConsumeMaster)"
         " - (SELECT total(t.clxzsjf * 100) FROM CardBill b JOIN RebateInfo t ON t.CardType = b.CardType"
         "    WHERE b.OpType = :issue)) / 100.0 FROM CardInfo"},
        {reports::Report::PointsCarryOver,
         "SELECT total(je) FROM (%1) WHERE CardID IN (SELECT CardID FROM CardInfo WHERE CardState=:inUse)",
         "SELECT (total(c.Balance) - (SELECT total(b.Amount) FROM CardBill b JOIN CardInfo k ON k.CardID = b.CardID"
         "    AND k.CardState = :inUse WHERE b.OpType IN (:issue, :recharge))"
         " + (SELECT round(total(m.realcard) * 100) FROM ConsumeMaster m JOIN CardInfo k ON k.CardID = m.CardID"
         "    AND k.CardState = :inUse)) / 100.0 FROM CardInfo c WHERE c.CardState = :inUse"},
        {reports::Report::Exchange,
         "SELECT total(jf_num * spnum) FROM (%1) WHERE CardID IN (SELECT CardID FROM CardInfo WHERE CardState=:inUse)",
         "SELECT total(TotalScore - CurrentScore) / 100.0 - (SELECT total(b.kycs) FROM CardBill b"
         "    JOIN CardInfo k ON k.CardID = b.CardID AND k.CardState = :inUse WHERE b.OpType = :carry)"
         " FROM CardInfo WHERE CardState = :inUse"},
    };
    // The period runs from two years before now up to now. That span is longer than the longest
    // history asked for here (92 days), so each report sees all of it.
    reports::ReportFilter period;
    period.from = QDateTime(now.date().addYears(-2), QTime(0, 0));
    period.to = now;
    const QVariantMap names{{u":back"_s, returned},        {u":inUse"_s, inUse}, {u":sale"_s, sale},
                            {u":walkin"_s, u"散客消费"_s}, {u":issue"_s, issue}, {u":recharge"_s, recharge},
                            {u":carry"_s, carry}};
    // To the report's own binds, adds only those names whose placeholder appears in the SQL text.
    // The same map can therefore serve every statement. It yields -1 when the query returns no
    // row.
    const auto figure = [&](const QString &sql, QVariantMap binds) {
        for (auto it = names.begin(); it != names.end(); ++it)
            if (sql.contains(it.key()))
                binds.insert(it.key(), it.value());
        QSqlQuery q = exec(db, sql, binds);
        return q.next() ? q.value(0).toDouble() : -1.0;
    };
    // For each report, its figure must equal the card-side figure within 0.005, which is half a
    // cent.
    for (const auto &r : kReports) {
        const QueryTableModel::Query q = reports::reportQuery(r.report, period, db);
        const QString rows = QString::fromLatin1("SELECT count(*) FROM (%1)").arg(q.sql);
        // With everyKind set, each report must list rows, so the comparison below is not made
        // between two empty totals.
        if (everyKind)
            QVERIFY2(figure(rows, q.binds) > 0, qPrintable(q.sql));
        const double ours = figure(QString::fromUtf8(r.figure).arg(q.sql), q.binds);
        // The card-side statement has no report binds of its own, so it takes only the names it
        // mentions.
        const double cards = figure(QString::fromUtf8(r.fromCards), {});
        QVERIFY2(std::abs(ours - cards) < 0.005,
                 qPrintable(q.sql + u" "_s + QString::number(ours) + u" <> "_s + QString::number(cards)));
    }
    QCOMPARE(count(db, u"SELECT count(*) FROM CardBill WHERE OpType=:r"_s, {{u":r"_s, recharge}}), s.recharges);
    // A shop with members and sales must have had at least one recharge.
    if (members > 0 && s.sales > 0)
        QVERIFY(s.recharges > 0);

    // The log holds one row per card operation, as the journal does.
    QCOMPARE(count(db, u"SELECT count(*) FROM OpLog WHERE PurviewID=1010"_s), members);
    // Each purview id's log rows must number as many as the matching Summary count: recharges,
    // sales and reversals.
    QCOMPARE(count(db, u"SELECT count(*) FROM OpLog WHERE PurviewID=1020"_s), s.recharges);
    QCOMPARE(count(db, u"SELECT count(*) FROM OpLog WHERE PurviewID=2010"_s), s.sales);
    QCOMPARE(count(db, u"SELECT count(*) FROM OpLog WHERE PurviewID=2020"_s), s.reversals);
    // Operations that Summary does not count. For each one, the log rows are checked against the
    // bills of its OpType and, where rows is set, against the rows of its own table.
    const struct {
        int purview;
        QString opType;
        // nullptr means the operation has no table of its own, so only the log and bill counts are
        // compared.
        const char *rows; // the operation's own table
    } kLogged[] = {
        {1060, change, "SELECT count(*) FROM ChangeCard"},
        {1070, giveBack, "SELECT count(*) FROM CardInfo WHERE CardState = '已退卡'"},
        {1080, adjust, nullptr},
        {2030, exchange, "SELECT count(*) FROM jf_thsp"},
        {2060, carry, nullptr},
    };
    // A logged count that differs from the bill count, or from the operation's own table, fails
    // the row.
    for (const auto &l : kLogged) {
        const int logged = count(db, u"SELECT count(*) FROM OpLog WHERE PurviewID=:p"_s, {{u":p"_s, l.purview}});
        QCOMPARE(count(db, u"SELECT count(*) FROM CardBill WHERE OpType=:t"_s, {{u":t"_s, l.opType}}), logged);
        if (l.rows)
            QCOMPARE(count(db, QString::fromUtf8(l.rows)), logged);
        if (everyKind)
            QVERIFY2(logged > 0, qPrintable(l.opType));
    }
    // Every OpLog row must carry the ok result; any other result fails the test.
    QCOMPARE(count(db, u"SELECT count(*) FROM OpLog WHERE Result<>:ok"_s, {{u":ok"_s, u"成功"_s}}), 0);
}

// populate runs twice, each time in a fresh TestEnv with the same options and clock, and the two
// digests must be equal. goods is left at its default.
void DemoDataTest::deterministic()
{
    demo::Options o;
    o.members = 30;
    o.days = 5;
    o.salesPerDay = 6;
    o.now = kNow;
    // Holds the first run's digest. The comparison is made on hex text, so a mismatch prints
    // readably.
    QByteArray first;
    for (int i = 0; i < 2; ++i) {
        test::TestEnv env(kNow);
        QSqlDatabase db = env.db();
        demo::populate(db, o);
        const QByteArray d = digest(db);
        if (i == 0)
            first = d;
        else
            QCOMPARE(d.toHex(), first.toHex());
    }
}

QTEST_GUILESS_MAIN(DemoDataTest)
#include "test_demo_data.moc"
