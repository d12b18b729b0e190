/*
 * Checks two SQL text helpers against a real SQLite database set up by the test environment.
 * prefixCondition returns a WHERE fragment and its binds, which must select the same rows a
 * case-insensitive LIKE prefix match would. Wildcard characters in the text must be taken
 * literally, and a digit prefix on CardID must let SQLite search an index. splitOrderBy must split
 * off only the statement's own trailing ORDER BY and return it without the keyword. It leaves
 * alone orders inside brackets, quotes or comments, and orders followed by a LIMIT.
 */
#include "fixtures/test_env.h"

#include "core/sql_text.h"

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
    void splitOrderBy_data();
    void splitOrderBy();
};

void SqlTextTest::prefixConditionFindsWhatLikeFinds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    // A prefix, not a substring or numeric range: 13800 and 1389 are found, 139 is not.
    QTest::newRow("digits") << u"138"_s << QStringList{u"138"_s, u"13800"_s, u"1389"_s};
    // The last expected value ends in a character outside the Basic Multilingual Plane, so the
    // match must hold across a surrogate pair; the other single character in the table is left
    // out.
    QTest::newRow("chinese") << u"王"_s << QStringList{u"王"_s, u"王芳"_s, u"王𠀀"_s};
    // Letters match either case, as LIKE does.
    QTest::newRow("letters") << u"ab"_s << QStringList{u"ABC"_s, u"abc"_s};
    // Only the literal percent sign matches, so 5x, which a LIKE wildcard would also catch, is
    // left out.
    QTest::newRow("percent is literal") << u"5%"_s << QStringList{u"5%x"_s};
    // Were the underscore a wildcard, both 5x and 5%x would be found; neither has a literal
    // underscore, so nothing is.
    QTest::newRow("underscore is literal") << u"5_"_s << QStringList{};
    // An empty prefix must select every inserted row; this list has to stay in step with the
    // values inserted by the test below.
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
    // The fragment names its placeholders itself, so c.sql and c.binds must always be used
    // together.
    const SqlCondition c = prefixCondition(u"v"_s, u":p"_s, text);
    QSqlQuery q = exec(env.db(), u"SELECT v FROM t WHERE "_s + c.sql + u" ORDER BY v"_s, c.binds);
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString();
    // Both lists are sorted here, so the ORDER BY in the query and its collation have no effect on
    // the comparison.
    rows.sort();
    found.sort();
    QCOMPARE(rows, found);
}

void SqlTextTest::digitsUseTheIndex()
{
    test::TestEnv env;
    // CardInfo comes from the schema the test environment creates.
    const SqlCondition c = prefixCondition(u"CardID"_s, u":p"_s, u"8000"_s);
    QSqlQuery q = exec(env.db(), u"EXPLAIN QUERY PLAN SELECT * FROM CardInfo WHERE "_s + c.sql, c.binds);
    QString plan;
    while (q.next())
        plan += q.value(u"detail"_s).toString();
    // Each plan row's detail text is joined; an index lookup reads SEARCH, while a full table scan
    // would read SCAN.
    QVERIFY2(plan.startsWith(u"SEARCH"_s), qPrintable(plan));
}

void SqlTextTest::splitOrderBy_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("order");
    QTest::newRow("none") << u"SELECT * FROM t WHERE a=:a"_s << u"SELECT * FROM t WHERE a=:a"_s << u""_s;
    // Every ORDER BY term is kept together, and the base loses the space before the keyword.
    QTest::newRow("terms") << u"SELECT a FROM t JOIN u ON u.id=t.id ORDER BY t.day DESC, t.id DESC"_s
                           << u"SELECT a FROM t JOIN u ON u.id=t.id"_s << u"t.day DESC, t.id DESC"_s;
    // Keywords are matched in any case and with any run of spaces between ORDER and BY.
    QTest::newRow("lower case, after a grouping")
        << u"select a, total(b) from t group by a order  by a"_s << u"select a, total(b) from t group by a"_s << u"a"_s;
    // Orders inside brackets, quotes and comments are not the statement's.
    QTest::newRow("in a subquery") << u"SELECT * FROM (SELECT * FROM t ORDER BY a) WHERE b=1"_s
                                   << u"SELECT * FROM (SELECT * FROM t ORDER BY a) WHERE b=1"_s << u""_s;
    QTest::newRow("in a window") << u"SELECT row_number() OVER (ORDER BY a) FROM t"_s
                                 << u"SELECT row_number() OVER (ORDER BY a) FROM t"_s << u""_s;
    QTest::newRow("in quotes") << u"SELECT 'x ORDER BY y', \"order by\" FROM t"_s
                               << u"SELECT 'x ORDER BY y', \"order by\" FROM t"_s << u""_s;
    // The doubled quote is an escaped quote inside the string, so the bracket and ORDER BY inside
    // it don't count; only the final ORDER BY n is split off.
    QTest::newRow("quote in a string") << u"SELECT * FROM t WHERE n='O''Neil) ORDER BY' ORDER BY n"_s
                                       << u"SELECT * FROM t WHERE n='O''Neil) ORDER BY'"_s << u"n"_s;
    QTest::newRow("in a comment") << u"SELECT * FROM t -- ORDER BY a\n"_s << u"SELECT * FROM t -- ORDER BY a\n"_s
                                  << u""_s;
    // A limit makes the order part of which rows there are.
    QTest::newRow("with a limit") << u"SELECT * FROM t ORDER BY a LIMIT 5"_s << u"SELECT * FROM t ORDER BY a LIMIT 5"_s
                                  << u""_s;
    // In a compound statement, a trailing ORDER BY sorts the whole UNION, so it is split off like
    // a plain one.
    QTest::newRow("orders of a compound") << u"SELECT a FROM t UNION SELECT a FROM u ORDER BY 1"_s
                                          << u"SELECT a FROM t UNION SELECT a FROM u"_s << u"1"_s;
}

void SqlTextTest::splitOrderBy()
{
    QFETCH(QString, sql);
    QFETCH(QString, base);
    QFETCH(QString, order);
    // The namespace is written out because the slot of the same name would otherwise hide the
    // function.
    const StatementOrder split = hy::splitOrderBy(sql);
    QCOMPARE(split.base, base);
    QCOMPARE(split.orderBy, order);
}

QTEST_GUILESS_MAIN(SqlTextTest)
#include "test_sql_text.moc"
