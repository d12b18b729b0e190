// The ledger check: a shop's books prove every card, and each way of
// getting them out of step is named with the card, sale or row it touches.
#include "fixtures/ledger.h"
#include "fixtures/test_env.h"

#include "cards/ledger.h"
#include "core/database.h"
#include "demo/demo_data.h"

#include <QSqlQuery>
#include <QTemporaryDir>

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

const QDateTime kNow(QDate(2026, 12, 13), QTime(15, 30, 0));

// A season of a shop busy enough for every card operation: issues,
// recharges, sales and their reversals, returns, changes, adjustments,
// exchanges and carry-overs. Made once; each case gets its own copy: of the
// file, or on the server of the database kept as `g_shopDatabase`.
QString g_shop;
QString g_shopDatabase;

void makeShop(const QString &path)
{
    test::TestEnv env(kNow);
    QSqlDatabase db = env.db();
    demo::Options o;
    o.members = 3000;
    o.goods = 20;
    o.days = 92;
    o.salesPerDay = 20;
    o.now = kNow;
    demo::populate(db, o);
    if (env.onServer()) {
        Database::close();
        g_shopDatabase = u"hy_shop_%1"_s.arg(QCoreApplication::applicationPid());
        test::TestServer::admin([&](QSqlDatabase &server) {
            test::TestServer::run(
                server, u"CREATE DATABASE %1 TEMPLATE %2"_s.arg(g_shopDatabase, env.ctx.config().database.name));
        });
        return;
    }
    QString why;
    if (!Database::backupTo(db, path, &why))
        qFatal("%s", qPrintable(why));
}

// The shop in the test's database; the connection to use from then on.
QSqlDatabase populate(test::TestEnv &env)
{
    QString why;
    if (env.onServer()) {
        const Config::Server s = env.ctx.config().database;
        Database::close();
        test::TestServer::admin([&](QSqlDatabase &server) {
            test::TestServer::run(server, u"DROP DATABASE %1 WITH (FORCE)"_s.arg(s.name));
            test::TestServer::run(server, u"CREATE DATABASE %1 TEMPLATE %2"_s.arg(s.name, g_shopDatabase));
        });
        if (!Database::openServer(s, env.ctx.programDir, &why))
            qFatal("%s", qPrintable(why));
        return env.db();
    }
    if (!Database::restoreFrom(env.db(), g_shop, &why))
        qFatal("%s", qPrintable(why));
    return env.db();
}

QString first(const QSqlDatabase &db, const QString &sql)
{
    const QVariant v = scalar(db, sql);
    return v.isValid() ? v.toString() : QString();
}

} // namespace

class LedgerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        g_shop = m_dir.filePath(u"shop.dat"_s);
        makeShop(g_shop);
    }
    void cleanupTestCase()
    {
        if (!g_shopDatabase.isEmpty())
            test::TestServer::dropDatabase(g_shopDatabase);
    }
    void soundBooksHold_data();
    void soundBooksHold();
    void eachTamperingIsNamed_data();
    void eachTamperingIsNamed();
    void aReadFailingPartWayIsAnError();

private:
    QTemporaryDir m_dir;
};

void LedgerTest::soundBooksHold_data()
{
    QTest::addColumn<QString>("change"); // statements run on the demo shop, ';'-separated
    QTest::newRow("as written") << QString();
    // Rows of before the journal kept each row's money are read as the
    // program wrote them then.
    QTest::newRow("rows without their money, gift kept apart") << u"UPDATE CardBill SET yebd=NULL"_s;
    // A returned card recharged again counts from its return.
    QTest::newRow("returned, then recharged")
        << u"INSERT INTO CardBill(CardID,OpType,OpTime,Amount,zsje,yebd)"
           " SELECT CardID,'充值管理','2026-12-13 16:00:00',5000,2,5000 FROM CardInfo WHERE CardState='已退卡'"
           " ORDER BY CardID LIMIT 1;"
           "UPDATE CardInfo SET Balance=5000, zsje=2 WHERE CardID=(SELECT CardID FROM CardInfo"
           " WHERE CardState='已退卡' ORDER BY CardID LIMIT 1)"_s;
}

void LedgerTest::soundBooksHold()
{
    QFETCH(QString, change);
    test::TestEnv env(kNow);
    const QSqlDatabase db = populate(env);
    QVERIFY(scalar(db, u"SELECT count(*) FROM CardInfo WHERE CardState='已退卡'"_s).toInt() > 0);
    QVERIFY(scalar(db, u"SELECT count(*) FROM CardBill WHERE OpType='冲账管理'"_s).toInt() > 0);
    for (const QString &sql : change.split(u';', Qt::SkipEmptyParts))
        exec(db, sql);
    const ledger::Report r = ledger::check(db);
    QVERIFY2(r.holds(), qPrintable(test::ledgerText(r)));
    QCOMPARE(r.cards, 3000);
    QCOMPARE(r.journalRows, scalar(db, u"SELECT count(*) FROM CardBill"_s).toLongLong());
    QCOMPARE(r.sales, scalar(db, u"SELECT count(*) FROM ConsumeMaster"_s).toLongLong());
}

void LedgerTest::eachTamperingIsNamed_data()
{
    QTest::addColumn<QString>("pick");      // the card, sale or row tampered with
    QTest::addColumn<QString>("tampering"); // with :x for what `pick` found
    QTest::addColumn<QString>("subject");   // the disagreement that names it, with :x
    QTest::addColumn<QString>("figure");

    const QString inUse = u"SELECT CardID FROM CardInfo WHERE CardState='正使用' ORDER BY CardID LIMIT 1"_s;
    QTest::newRow("money put on a card without a row")
        << inUse << u"UPDATE CardInfo SET Balance=Balance+100000 WHERE CardID=':x'"_s << u"会员卡[:x]"_s
        << u"Balance(卡内余额)"_s;
    QTest::newRow("gift money edited") << inUse << u"UPDATE CardInfo SET zsje=zsje+5 WHERE CardID=':x'"_s
                                       << u"会员卡[:x]"_s << u"zsje(赠送余额)"_s;
    QTest::newRow("points given without a row")
        << inUse << u"UPDATE CardInfo SET CurrentScore=CurrentScore+500 WHERE CardID=':x'"_s << u"会员卡[:x]"_s
        << u"CurrentScore(当前积分)"_s;
    QTest::newRow("points earned edited")
        << inUse << u"UPDATE CardInfo SET TotalScore=TotalScore+500 WHERE CardID=':x'"_s << u"会员卡[:x]"_s
        << u"TotalScore(累计积分)"_s;
    QTest::newRow("spending edited") << inUse
                                     << u"UPDATE CardInfo SET TotalExpenditure=TotalExpenditure-1 WHERE CardID=':x'"_s
                                     << u"会员卡[:x]"_s << u"TotalExpenditure(累计消费)"_s;
    QTest::newRow("a settled sale without its row")
        << u"SELECT ConsumeSN FROM ConsumeMaster WHERE CardID<>'散客消费' ORDER BY ConsumeSN LIMIT 1"_s
        << u"DELETE FROM CardBill WHERE ConsumeSN=:x AND OpType='消费管理'"_s << u"单据[:x]"_s << u"消费管理"_s;
    QTest::newRow("a sale row that says another amount")
        << u"SELECT b.ID FROM CardBill b JOIN ConsumeMaster m ON m.ConsumeSN=b.ConsumeSN"
           " WHERE b.OpType='消费管理' ORDER BY b.ID LIMIT 1"_s
        << u"UPDATE CardBill SET Amount=Amount+100 WHERE ID=:x"_s << u"流水[:x]"_s << u"Amount(金额)"_s;
    QTest::newRow("a reversal whose sale row is gone")
        << u"SELECT ID FROM CardBill WHERE OpType='冲账管理' ORDER BY ID LIMIT 1"_s
        << u"DELETE FROM CardBill WHERE OpType='消费管理' AND ConsumeSN=(SELECT ConsumeSN FROM CardBill WHERE ID=:x)"_s
        << u"流水[:x]"_s << u"ConsumeSN(单据号)"_s;
    QTest::newRow("a sale gone without its reversal")
        << u"SELECT b.ID FROM CardBill b JOIN CardBill r ON r.ConsumeSN=b.ConsumeSN AND r.OpType='冲账管理'"
           " WHERE b.OpType='消费管理' ORDER BY b.ID LIMIT 1"_s
        << u"DELETE FROM CardBill WHERE OpType='冲账管理' AND ConsumeSN=(SELECT ConsumeSN FROM CardBill WHERE ID=:x)"_s
        << u"流水[:x]"_s << u"冲账管理"_s;
    QTest::newRow("a reversal that gives back more")
        << u"SELECT ID FROM CardBill WHERE OpType='冲账管理' ORDER BY ID LIMIT 1"_s
        << u"UPDATE CardBill SET yebd=yebd+100 WHERE ID=:x"_s << u"流水[:x]"_s << u"yebd(卡内金额)"_s;
    QTest::newRow("a return that takes off other money")
        << u"SELECT ID FROM CardBill WHERE OpType='退卡管理' ORDER BY ID LIMIT 1"_s
        << u"UPDATE CardBill SET yebd=yebd-100 WHERE ID=:x"_s << u"流水[:x]"_s << u"yebd(卡内金额)"_s;
    QTest::newRow("a return that hands back the wrong amount")
        << u"SELECT ID FROM CardBill WHERE OpType='退卡管理' ORDER BY ID LIMIT 1"_s
        << u"UPDATE CardBill SET Amount=Amount+100 WHERE ID=:x"_s << u"流水[:x]"_s << u"Amount(退还金额)"_s;
}

void LedgerTest::eachTamperingIsNamed()
{
    QFETCH(QString, pick);
    QFETCH(QString, tampering);
    QFETCH(QString, subject);
    QFETCH(QString, figure);
    test::TestEnv env(kNow);
    const QSqlDatabase db = populate(env);
    const QString x = first(db, pick);
    QVERIFY2(!x.isEmpty(), qPrintable(pick));
    exec(db, QString(tampering).replace(u":x"_s, x));
    const ledger::Report r = ledger::check(db);
    QVERIFY(!r.holds());
    const QString named = QString(subject).replace(u":x"_s, x);
    bool found = false;
    for (const ledger::Disagreement &d : r.disagreements)
        found = found || (d.subject == named && d.figure == figure);
    QVERIFY2(found, qPrintable(named + u" "_s + figure + u" not among:\n"_s + test::ledgerText(r)));
}

void LedgerTest::aReadFailingPartWayIsAnError()
{
    test::TestEnv env(kNow);
    const QSqlDatabase db = populate(env);
    if (!env.onServer()) {
        // A file's key keeps a card type to one row, so its read cannot fail
        // this way; the check reads the whole journal.
        QCOMPARE(ledger::check(db).journalRows, scalar(db, u"SELECT count(*) FROM CardBill"_s).toLongLong());
        return;
    }
    // The journal's last issue row looks its card type up, which now has two
    // rows: the server fails the statement after the rows before it arrived.
    exec(db, u"ALTER TABLE RebateInfo DROP CONSTRAINT rebateinfo_pkey"_s);
    exec(db, u"INSERT INTO RebateInfo(CardType, TypeName) SELECT CardType, TypeName FROM RebateInfo"_s);
    exec(db, u"UPDATE CardBill SET yebd=NULL WHERE ID=(SELECT max(ID) FROM CardBill WHERE OpType='发卡管理')"_s);
    QVERIFY_THROWS_EXCEPTION(DbError, ledger::check(db));
}

QTEST_GUILESS_MAIN(LedgerTest)
#include "test_ledger.moc"
