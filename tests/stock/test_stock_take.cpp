/*
 * Checks the stock-take flow against a test database. startCounting opens a count over every goods
 * row, and saveCount records a counted quantity with its difference from stock. countingStatement
 * and filteredStatement return the statements that select rows for the grid, and confirm applies
 * the differences and writes a snapshot. Each test builds its own TestEnv and ScriptedPrompter, so
 * prompts become scripted answers and recorded texts instead of dialogs. The helpers read one
 * spinfo column, or run a returned statement and collect the sorted ids, so the checks never
 * depend on row order.
 */
#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"
#include "goods_fixture.h"
#include "stock/stock_take.h"

#include <QSqlQuery>

using namespace hy;
using namespace hy::stocktake;
using test::ScriptedPrompter;
using test::TestEnv;

namespace {

// Reads one numeric spinfo column of a goods row; column is pasted into the SQL text, so only
// fixed column names from this file are passed.
double field(const QSqlDatabase &db, int id, const char *column)
{
    return scalar(db, QStringLiteral("SELECT %1 FROM spinfo WHERE id=:id").arg(QString::fromLatin1(column)),
                  {{QStringLiteral(":id"), id}})
        .toDouble();
}

// Runs a statement returned by the stock-take code with each of its named binds and returns the
// ids it selects, sorted so comparisons ignore the statement's own order. A failed statement
// aborts the whole run through qFatal instead of failing one check.
QList<int> ids(const QSqlDatabase &db, const QueryTableModel::Query &st)
{
    QSqlQuery q(db);
    q.prepare(st.sql);
    for (auto it = st.binds.begin(); it != st.binds.end(); ++it)
        q.bindValue(it.key(), it.value());
    if (!q.exec())
        qFatal("statement failed");
    QList<int> out;
    while (q.next())
        out << q.value(QStringLiteral("id")).toInt();
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

class TestStockTake : public QObject {
    Q_OBJECT
private slots:
    void confirmNeedsAList();
    void countingAndConfirming();
    void confirmWithoutCountsChangesNothing();
    void filters();
};

void TestStockTake::confirmNeedsAList()
{
    TestEnv env;
    ScriptedPrompter p;
    // Confirming before any count has begun is refused with a prompt and writes no pdinfo row.
    QVERIFY(!confirm(env.ctx, p, false));
    QCOMPARE(p.texts(), QStringList{QStringLiteral("请先点击开始盘点")});
    QCOMPARE(test::countRows(env.db(), QStringLiteral("pdinfo")), 0);
}

void TestStockTake::countingAndConfirming()
{
    TestEnv env;
    ScriptedPrompter p;
    const QSqlDatabase db = env.db();
    const int cat = test::addCategoryRow(db, QStringLiteral("上衣"));
    const int counted = test::addGoodsRow(db, {.code = QStringLiteral("A"), .lbid = cat, .quantity = 5});
    const int sold = test::addGoodsRow(db, {.code = QStringLiteral("B"), .lbid = cat, .quantity = 10});
    const int orphan = test::addGoodsRow(db, {.code = QStringLiteral("C"), .lbid = 999, .quantity = 2});
    // Counting starts after these three rows exist; row D is only added later, to show that
    // confirm still covers goods added during the take.
    QVERIFY(startCounting(env.ctx, p));
    // Goods whose category was deleted are counted too.
    QCOMPARE(ids(db, countingStatement()), (QList<int>{counted, sold, orphan}));

    // Counting 3 against a stock of 5 gives a difference of 3 - 5 = -2, and the remark keeps its
    // apostrophe as typed.
    const CountResult r = saveCount(env.ctx, p, counted, 3, QStringLiteral("破损'2件"));
    QVERIFY(r.ok);
    QCOMPARE(r.difference, -2.0);
    // With a difference of -2, A is the only shortage so far.
    QCOMPARE(ids(db, filteredStatement({.difference = DifferenceFilter::Shortage})), QList<int>{counted});
    QVERIFY(saveCount(env.ctx, p, sold, 10, {}).ok);
    // A count below zero is refused and changes nothing.
    QVERIFY(!saveCount(env.ctx, p, counted, -1, QStringLiteral("x")).ok);
    QCOMPARE(p.texts(), QStringList{QStringLiteral("盘点数不能小于零.")});
    // The refused -1 left the earlier pds 3 and yks -2 in place.
    QCOMPARE(field(db, counted, "pds"), 3.0);
    QCOMPARE(field(db, counted, "yks"), -2.0);
    p.clear();
    // Sold while counting: the count was taken before the sale.
    exec(db, QStringLiteral("UPDATE spinfo SET kc=kc-1 WHERE id=:id"), {{QStringLiteral(":id"), sold}});
    // Added after counting began.
    const int late = test::addGoodsRow(db, {.code = QStringLiteral("D"), .lbid = cat, .quantity = 7});

    // The scripted yes answers the confirmation question, which is the second-to-last prompt
    // before the success message.
    p.answers = {true};
    QVERIFY(confirm(env.ctx, p, true));
    QCOMPARE(p.entries.at(p.entries.size() - 2).text, QStringLiteral("确认要进行盘库吗?"));
    QCOMPARE(p.lastText(), QStringLiteral("盘点成功。"));
    // Confirm adds each row's difference to its current stock instead of copying the count: A 5 +
    // (-2) = 3, B sold down to 9 + 0 = 9, and C and the late D keep 2 and 7 with no difference.
    QCOMPARE(field(db, counted, "kc"), 3.0);
    QCOMPARE(field(db, sold, "kc"), 9.0);
    QCOMPARE(field(db, orphan, "kc"), 2.0);
    QCOMPARE(field(db, late, "kc"), 7.0);
    // After confirming, the difference is cleared but pds keeps the count.
    QCOMPARE(field(db, counted, "yks"), 0.0);
    QCOMPARE(field(db, counted, "pds"), 3.0);
    QCOMPARE(
        scalar(db, QStringLiteral("SELECT bz FROM spinfo WHERE id=:id"), {{QStringLiteral(":id"), counted}}).toString(),
        QStringLiteral("破损'2件"));

    // The same take number must appear in pdinfo, on every pdmx line and in the OpLog text.
    const QString number = QStringLiteral("20261213100000");
    QCOMPARE(scalar(db, QStringLiteral("SELECT bxt FROM pdinfo")).toString(), number);
    QSqlQuery snap = exec(db, QStringLiteral("SELECT jm, kc, pds, yks, pdh, zdzk, pdtime FROM pdmx ORDER BY jm"));
    // One expected kc, pds, yks triple per pdmx line in jm order A, B, C, D; uncounted rows are
    // snapshotted with their stock as the count.
    const QList<QList<double>> expected{{5, 3, -2}, {9, 9, 0}, {2, 2, 0}, {7, 7, 0}};
    int i = 0;
    while (snap.next()) {
        QCOMPARE((QList<double>{snap.value(1).toDouble(), snap.value(2).toDouble(), snap.value(3).toDouble()}),
                 expected.at(i++));
        QCOMPARE(snap.value(4).toString(), number);
        QCOMPARE(snap.value(5).toString(), QStringLiteral("9999"));
        QCOMPARE(snap.value(6).toString(), QStringLiteral("2026-12-13 10:00:00"));
    }
    // Exactly four lines, one per goods row including the late one.
    QCOMPARE(i, 4);
    QCOMPARE(scalar(db, QStringLiteral("SELECT Description FROM OpLog WHERE PurviewID=1020")).toString(),
             QStringLiteral("盘点成功.盘点号[%1]").arg(number));
}

void TestStockTake::confirmWithoutCountsChangesNothing()
{
    TestEnv env;
    ScriptedPrompter p;
    const QSqlDatabase db = env.db();
    const int a = test::addGoodsRow(db, {.code = QStringLiteral("A"), .quantity = 5});
    // Stale pds and yks are planted before counting starts.
    exec(db, QStringLiteral("UPDATE spinfo SET pds=99, yks=4"));
    QVERIFY(startCounting(env.ctx, p));
    p.answers = {false};
    // Answering no refuses the confirm and writes no pdinfo row.
    QVERIFY(!confirm(env.ctx, p, true));
    QCOMPARE(p.texts(), QStringList{QStringLiteral("确认要进行盘库吗?")});
    QCOMPARE(test::countRows(db, QStringLiteral("pdinfo")), 0);
    p.answers = {true};
    QVERIFY(confirm(env.ctx, p, true));
    // With no counts saved, stock stays 5, so the planted yks 4 was not applied; the snapshot
    // holds count 5 and difference 0.
    QCOMPARE(field(db, a, "kc"), 5.0);
    QCOMPARE(scalar(db, QStringLiteral("SELECT yks FROM pdmx")).toDouble(), 0.0);
    QCOMPARE(scalar(db, QStringLiteral("SELECT pds FROM pdmx")).toDouble(), 5.0);
}

void TestStockTake::filters()
{
    TestEnv env;
    ScriptedPrompter p;
    const QSqlDatabase db = env.db();
    // Apostrophes in the code and name check that filter values reach the SQL intact.
    const int a =
        test::addGoodsRow(db, {.code = QStringLiteral("A'1"), .name = QStringLiteral("衬'衫"), .quantity = 5});
    const int b = test::addGoodsRow(db, {.code = QStringLiteral("B"), .status = QStringLiteral("下架"), .quantity = 5});
    const int c = test::addGoodsRow(db, {.code = QStringLiteral("C"), .quantity = 5});
    QVERIFY(startCounting(env.ctx, p));
    // B counted 6 against 5 is a surplus of 1, C counted 4 is a shortage of 1, and A stays
    // uncounted.
    saveCount(env.ctx, p, b, 6, {});
    saveCount(env.ctx, p, c, 4, {});
    // The empty statement selects no rows at all.
    QCOMPARE(ids(db, emptyStatement()), QList<int>{});
    // A default filter selects every row of the take.
    QCOMPARE(ids(db, filteredStatement({})), (QList<int>{a, b, c}));
    QCOMPARE(ids(db, filteredStatement({.code = QStringLiteral("A'1")})), QList<int>{a});
    QCOMPARE(ids(db, filteredStatement({.name = QStringLiteral("衬'衫")})), QList<int>{a});
    QCOMPARE(ids(db, filteredStatement({.difference = DifferenceFilter::Surplus})), QList<int>{b});
    QCOMPARE(ids(db, filteredStatement({.difference = DifferenceFilter::Shortage})), QList<int>{c});
    QCOMPARE(ids(db, filteredStatement({.status = StatusFilter::OffSale})), QList<int>{b});
    // OnSale excludes B, the only row whose status was set to 下架.
    QCOMPARE(ids(db, filteredStatement({.difference = DifferenceFilter::All, .status = StatusFilter::OnSale})),
             (QList<int>{a, c}));
}

// No widgets are used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestStockTake)
#include "test_stock_take.moc"
