/*
 * Checks the operation-log report query against a small log. fillLog adds five operators and seven
 * entries, and openLog builds a QueryTableModel from opLogColumns and opLogQuery for one filter.
 * Each test then compares the listed IDs or cell texts with expected values. The data-driven
 * filters test covers the date period, the operator name and the module name, including text with
 * quotes and LIKE wildcards; columns checks the header titles and what each cell shows.
 */
#include "fixtures/test_env.h"

#include "core/database.h"
#include "reports/oplog_query.h"

using namespace hy;

namespace {

// Operators whose names hold quotes and LIKE wildcards, and one entry of an
// operator who no longer exists.
void fillLog(const QSqlDatabase &db)
{
    // Each pair is a user ID and a name; the names share the prefix 5 or hold ' % _ so that a
    // filter treating its text as a pattern would match more than one of them.
    const char *users[][2] = {{"u1", "O'Brien"}, {"u2", "50%张"}, {"u3", "500号"}, {"u4", "5_0"}, {"u5", "510"}};
    for (const auto &u : users)
        exec(db, QStringLiteral("INSERT INTO Users(UserID,UserName) VALUES(:id,:name)"),
             {{QStringLiteral(":id"), QString::fromUtf8(u[0])}, {QStringLiteral(":name"), QString::fromUtf8(u[1])}});
    struct Entry {
        const char *user;
        int purview;
        const char *time;
    };
    // The trailing numbers are the IDs the test rows expect, in insertion order; entries 1 and 2
    // straddle midnight of 2026-12-13, and entries 5 and 6 sit at and just past the next midnight.
    const Entry entries[] = {
        {"u1", 1020, "2026-12-12 23:59:59"},   // 1
        {"u1", 1020, "2026-12-13 00:00:00"},   // 2
        {"u2", 2040, "2026-12-13 10:00:00"},   // 3
        {"u3", 9010, "2026-12-13 18:30:00"},   // 4
        {"u4", 4010, "2026-12-14 00:00:00"},   // 5
        {"u5", 1010, "2026-12-14 00:00:01"},   // 6
        {"gone", 1010, "2026-12-13 11:00:00"}, // 7
    };
    for (const Entry &e : entries)
        exec(db,
             QStringLiteral("INSERT INTO OpLog(UserID,PurviewID,Result,Description,OpTime)"
                            " VALUES(:u,:p,'成功','x',:t)"),
             {{QStringLiteral(":u"), QString::fromUtf8(e.user)},
              {QStringLiteral(":p"), e.purview},
              {QStringLiteral(":t"), QString::fromUtf8(e.time)}});
}

QueryTableModel &openLog(QueryTableModel &m, const test::TestEnv &env, const reports::OpLogFilter &f)
{
    m.setColumns(reports::opLogColumns());
    m.setQuery(env.db(), reports::opLogQuery(f));
    m.select();
    // fetchAll loads every row before callers read rowCount, so the count covers the whole result.
    m.fetchAll();
    return m;
}

} // namespace

class OpLogQueryTest : public QObject {
    Q_OBJECT
private slots:
    void filters_data();
    void filters();
    void columns();
};

void OpLogQueryTest::filters_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("module");
    QTest::addColumn<QList<int>>("ids");
    const QDate today(2026, 12, 13);
    const QDate none;
    // Entry 7 is missing from every expected list because its operator "gone" has no Users row.
    // Newest first puts 6 (00:00:01) ahead of 5 (00:00:00).
    QTest::newRow("everything, newest first") << none << none << QString() << QString() << QList<int>{6, 5, 4, 3, 2, 1};
    // The end date counts up to and including its midnight: 2026-12-14 00:00:00 (entry 5) is in,
    // 00:00:01 (entry 6) is out, and 23:59:59 on the 12th (entry 1) falls before the start.
    QTest::newRow("today to tomorrow") << today << today.addDays(1) << QString() << QString() << QList<int>{5, 4, 3, 2};
    QTest::newRow("same day: midnight only") << today << today << QString() << QString() << QList<int>{2};
    // A start after the end yields an empty list; the dates are not swapped.
    QTest::newRow("reversed period") << today.addDays(1) << today << QString() << QString() << QList<int>{};
    QTest::newRow("operator with quote") << none << none << QStringLiteral("O'Brien") << QString() << QList<int>{2, 1};
    // "50%" matches only "50%张"; read as a pattern it would also match "500号" and "510".
    QTest::newRow("percent is plain text") << none << none << QStringLiteral("50%") << QString() << QList<int>{3};
    // Likewise "5_" matches only "5_0", not "500号" or "510".
    QTest::newRow("underscore is plain text") << none << none << QStringLiteral("5_") << QString() << QList<int>{5};
    // Only entries 1 and 2 belong to O'Brien, and of those only entry 2 falls within the period.
    QTest::newRow("operator within period")
        << today << today.addDays(1) << QStringLiteral("O") << QString() << QList<int>{2};
    // Among the filled entries only purview 1020 carries this module, which gives u1's two
    // entries.
    QTest::newRow("module") << none << none << QString() << QStringLiteral("充值管理") << QList<int>{2, 1};
    // The quoted text must find nothing and raise no error, so the module name is bound as a
    // value.
    QTest::newRow("module with quote") << none << none << QString() << QStringLiteral("x' OR '1'='1") << QList<int>{};
}

void OpLogQueryTest::filters()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, op);
    QFETCH(QString, module);
    QFETCH(QList<int>, ids);
    test::TestEnv env;
    fillLog(env.db());
    // Rows for UserID '9999' are removed so that none of them can appear among the expected IDs.
    exec(env.db(), QStringLiteral("DELETE FROM OpLog WHERE UserID = '9999'"));
    QueryTableModel m;
    openLog(m, env, {from, to, op, module});
    QList<int> got;
    for (int r = 0; r < m.rowCount(); ++r)
        got << m.value(r, QStringLiteral("ID")).toInt();
    QCOMPARE(got, ids);
}

void OpLogQueryTest::columns()
{
    test::TestEnv env;
    fillLog(env.db());
    QueryTableModel m;
    // The period from the 13th to the 14th lists entries 5, 4, 3 and 2 in that order, which rows 0
    // to 3 below check.
    openLog(m, env, {QDate(2026, 12, 13), QDate(2026, 12, 14), {}, {}});
    QStringList titles;
    for (int c = 0; c < m.columnCount(); ++c)
        titles << m.headerData(c, Qt::Horizontal).toString();
    QCOMPARE(titles, (QStringList{QStringLiteral("操作时间"), QStringLiteral("操作员姓名"), QStringLiteral("功能模块"),
                                  QStringLiteral("操作结果"), QStringLiteral("详细描述")}));
    auto row = [&](int r) {
        QStringList cells;
        for (int c = 0; c < m.columnCount(); ++c)
            cells << m.data(m.index(r, c)).toString();
        return cells;
    };
    // 4010 and 2040 have no module name; 9010 is the sign-in.
    QCOMPARE(row(0), (QStringList{QStringLiteral("2026-12-14 00:00:00"), QStringLiteral("5_0"), QString(),
                                  QStringLiteral("成功"), QStringLiteral("x")}));
    QCOMPARE(row(1).at(2), QStringLiteral("系统登录"));
    QCOMPARE(row(2).at(2), QString());
    QCOMPARE(row(3).at(2), QStringLiteral("充值管理"));
}

QTEST_GUILESS_MAIN(OpLogQueryTest)
#include "test_oplog_query.moc"
