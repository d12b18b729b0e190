/*
 * Checks prefixCondition, which builds a SQL condition and its bound values for "column starts
 * with text", against an indexed SQLite table. Each data row stores twelve values, runs the
 * condition and compares the sorted result with the values the prefix should find. The rows cover
 * case folding, a literal % and _, a character outside the basic plane and the empty prefix, which
 * finds everything. A second test reads SQLite's query plan to confirm that a digit prefix
 * searches the index instead of scanning.
 */
#include "fixtures/test_env.h"

#include "app/sql_text.h"

#include <QSqlQuery>
#include <QTest>

using namespace hy;
using namespace Qt::StringLiterals;

class SqlTextTest : public QObject {
    Q_OBJECT
private slots:
    void prefixConditionFindsWhatLikeFinds_data();
    void prefixConditionFindsWhatLikeFinds();
    void digitsUseTheIndex();
};

void SqlTextTest::prefixConditionFindsWhatLikeFinds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("digits") << u"138"_s << QStringList{u"138"_s, u"13800"_s, u"1389"_s};
    QTest::newRow("chinese") << u"王"_s << QStringList{u"王"_s, u"王芳"_s, u"王𠀀"_s};
    // Letters match either case, as LIKE does.
    QTest::newRow("letters") << u"ab"_s << QStringList{u"ABC"_s, u"abc"_s};
    // The percent sign matches only itself: 5%x qualifies but 5x does not.
    QTest::newRow("percent is literal") << u"5%"_s << QStringList{u"5%x"_s};
    // No stored value contains an underscore, so a literal 5_ finds nothing, where a wildcard
    // would have matched both 5%x and 5x.
    QTest::newRow("underscore is literal") << u"5_"_s << QStringList{};
    QTest::newRow("empty") << u""_s << QStringList{u"138"_s, u"13800"_s, u"1389"_s, u"139"_s,  u"5%x"_s,  u"5x"_s,
                                                   u"ABC"_s, u"abc"_s,   u"王"_s,   u"王芳"_s, u"王𠀀"_s, u"玉"_s};
}

void SqlTextTest::prefixConditionFindsWhatLikeFinds()
{
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    test::TestEnv env;
    exec(env.db(), u"CREATE TABLE t(v TEXT)"_s);
    exec(env.db(), u"CREATE INDEX ix_t ON t(v)"_s);
    for (const QString &v : {u"138"_s, u"13800"_s, u"1389"_s, u"139"_s, u"5%x"_s, u"5x"_s, u"ABC"_s, u"abc"_s, u"王"_s,
                             u"王芳"_s, u"王𠀀"_s, u"玉"_s})
        exec(env.db(), u"INSERT INTO t VALUES(:v)"_s, {{u":v"_s, v}});
    const SqlCondition c = prefixCondition(u"v"_s, u":p"_s, text);
    QSqlQuery q = exec(env.db(), u"SELECT v FROM t WHERE "_s + c.sql + u" ORDER BY v"_s, c.binds);
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString();
    // Both lists are sorted in Qt, so the comparison does not depend on the database's collation
    // order.
    rows.sort();
    found.sort();
    QCOMPARE(rows, found);
}

void SqlTextTest::digitsUseTheIndex()
{
    test::TestEnv env;
    const SqlCondition c = prefixCondition(u"CardID"_s, u":p"_s, u"8000"_s);
    // SEARCH in the plan detail means SQLite seeks through an index; a full table scan would
    // report SCAN instead.
    QSqlQuery q = exec(env.db(), u"EXPLAIN QUERY PLAN SELECT * FROM CardInfo WHERE "_s + c.sql, c.binds);
    QString plan;
    while (q.next())
        plan += q.value(u"detail"_s).toString();
    QVERIFY2(plan.startsWith(u"SEARCH"_s), qPrintable(plan));
}

QTEST_GUILESS_MAIN(SqlTextTest)
#include "test_sql_text.moc"
