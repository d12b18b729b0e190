/*
 * Exercises QueryTableModel both on an SQL statement and on rows handed over in memory. select
 * runs the statement set by setQuery and reads only the first fetch batch. fetchMore, fetchAll and
 * forEachRow read on from there, and sort runs the statement again so the order covers the whole
 * result. Footer totals cover the whole result rather than the rows read. They may be computed in
 * the background and are announced through footerChanged or footerFailed.
 */
#include "fixtures/test_env.h"

#include "core/database.h"
#include "core/query_table_model.h"

#include <QSignalSpy>

#include <algorithm>

using namespace hy;

namespace {

// A small goods-like table: names with Chinese text and quotes, amounts
// whose text order differs from their numeric order, dates, one NULL.
void createItems(const QSqlDatabase &db)
{
    // Amounts are 9.5, 10.25, NULL, 2.0 and 100.0, so they sum to 121.75, and 10.25 sorts before
    // 9.5 as text. Ids 1 and 4 fall on the same day one second apart.
    exec(db, QStringLiteral("CREATE TABLE items (id INTEGER, name TEXT, amount REAL, day TEXT)"));
    struct Row {
        int id;
        const char *name;
        QVariant amount;
        const char *day;
    };
    const Row rows[] = {
        {1, "李四", 9.5, "2026-03-01 08:00:00"},        {2, "O'Neil", 10.25, "2025-12-31 23:59:59"},
        {3, "张三", QVariant(), "2026-01-15 12:00:00"}, {4, "王五", 2.0, "2026-03-01 07:59:59"},
        {5, "赵六", 100.0, "2024-06-30 00:00:00"},
    };
    for (const Row &r : rows)
        exec(db, QStringLiteral("INSERT INTO items VALUES(:id,:n,:a,:d)"),
             {{QStringLiteral(":id"), r.id},
              {QStringLiteral(":n"), QString::fromUtf8(r.name)},
              {QStringLiteral(":a"), r.amount},
              {QStringLiteral(":d"), QString::fromUtf8(r.day)}});
}

// Columns 0, 1 and 2 are name, amount and day. id has no spec, yet it stays readable through
// value(), which the helpers use to identify rows.
std::vector<ColumnSpec> itemColumns()
{
    return {
        {.field = QStringLiteral("name"),
         .title = QStringLiteral("名称"),
         .footer = FooterKind::Label,
         .footerText = QStringLiteral("合计")},
        {.field = QStringLiteral("amount"),
         .title = QStringLiteral("金额"),
         .format = CellFormat::Money,
         .footer = FooterKind::Sum},
        {.field = QStringLiteral("day"),
         .title = QStringLiteral("日期"),
         .format = CellFormat::DateTime,
         .footer = FooterKind::Count},
    };
}

// Reads only the rows already fetched, since rowCount grows batch by batch.
QList<int> ids(const QueryTableModel &m)
{
    QList<int> out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.value(r, QStringLiteral("id")).toInt();
    return out;
}

} // namespace

class QueryTableModelTest : public QObject {
    Q_OBJECT
private slots:
    void displayFormats_data();
    void displayFormats();
    void readsOnDemand();
    void sortOrdersWholeResult_data();
    void sortOrdersWholeResult();
    void sortOfGivenRowsKeepsSelectionOnItsRow();
    void footerQuotesAnyName();
    void footerCoversWholeResult();
    void footerFollowsBinds();
    void footerInBackground();
    void footerFailureIsReported();
    void sortReplacesStatementOrder();
    void badStatementLeavesListClosed();
    void forEachRowStreamsUnreadRows();
    void operationsRunWhileRowsUnread();
};

void QueryTableModelTest::displayFormats_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("shown");
    // The format travels as int because the data column is int, and is cast back to CellFormat in
    // the test.
    const auto money = int(CellFormat::Money);
    QTest::newRow("money whole") << money << QVariant(3) << QStringLiteral("3.00");
    QTest::newRow("money rounds half up") << money << QVariant(2.345) << QStringLiteral("2.35");
    // -0.001 rounds to zero and must not show a minus sign.
    QTest::newRow("money no negative zero") << money << QVariant(-0.001) << QStringLiteral("0.00");
    QTest::newRow("money from text") << money << QVariant(QStringLiteral("12.5")) << QStringLiteral("12.50");
    // NULL shows as an empty cell, not as 0.00.
    QTest::newRow("money null") << money << QVariant() << QString();
    QTest::newRow("integer from real") << int(CellFormat::Integer) << QVariant(7.0) << QStringLiteral("7");
    QTest::newRow("number general") << int(CellFormat::Number) << QVariant(9.50) << QStringLiteral("9.5");
    QTest::newRow("date from stored time")
        << int(CellFormat::Date) << QVariant(QStringLiteral("2026-12-13 10:00:00")) << QStringLiteral("2026-12-13");
    QTest::newRow("date-time stored") << int(CellFormat::DateTime) << QVariant(QStringLiteral("2026-12-13 10:00:00"))
                                      << QStringLiteral("2026-12-13 10:00:00");
    QTest::newRow("date-time value") << int(CellFormat::DateTime)
                                     << QVariant(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)))
                                     << QStringLiteral("2026-01-02 03:04:05");
    QTest::newRow("text keeps quotes") << int(CellFormat::Text) << QVariant(QStringLiteral("O'Neil \"x\""))
                                       << QStringLiteral("O'Neil \"x\"");
}

void QueryTableModelTest::displayFormats()
{
    QFETCH(int, format);
    QFETCH(QVariant, value);
    QFETCH(QString, shown);
    QueryTableModel m;
    m.setColumns({{.field = QStringLiteral("v"), .title = QStringLiteral("值"), .format = CellFormat(format)}});
    m.setRows({QStringLiteral("v")}, {{value}});
    QCOMPARE(m.data(m.index(0, 0)).toString(), shown);
}

void QueryTableModelTest::readsOnDemand()
{
    test::TestEnv env;
    createItems(env.db());
    QueryTableModel m;
    // With a batch of 2, select reads ids 1 and 2, fetchMore adds 3 and 4, and fetchAll reads 5.
    m.setFetchBatch(2);
    m.setColumns(itemColumns());
    m.setQuery(env.db(), QStringLiteral("SELECT * FROM items ORDER BY id"));
    m.select();
    QCOMPARE(m.rowCount(), 2);
    QVERIFY(m.canFetchMore());
    m.fetchMore();
    QCOMPARE(m.rowCount(), 4);
    m.fetchAll();
    QCOMPARE(ids(m), (QList<int>{1, 2, 3, 4, 5}));
    QVERIFY(!m.canFetchMore());
    QVERIFY(m.allFetched());
}

void QueryTableModelTest::sortOrdersWholeResult_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QList<int>>("ascending");
    // Money sorts by value (10.25 after 9.5), empty first; dates by time;
    // text in pinyin order (Chinese before Latin letters).
    QTest::newRow("money") << 1 << QList<int>{3, 4, 1, 2, 5};
    QTest::newRow("date-time") << 2 << QList<int>{5, 2, 3, 4, 1};
    QTest::newRow("text") << 0 << QList<int>{1, 4, 3, 5, 2};
}

void QueryTableModelTest::sortOrdersWholeResult()
{
    QFETCH(int, column);
    QFETCH(QList<int>, ascending);
    test::TestEnv env;
    createItems(env.db());
    QueryTableModel m;
    m.setFetchBatch(2);
    m.setColumns(itemColumns());
    m.setQuery(env.db(), QStringLiteral("SELECT * FROM items ORDER BY id"));
    m.select();
    QCOMPARE(m.rowCount(), 2);

    // The database orders the whole result; only the first rows are read.
    m.sort(column, Qt::AscendingOrder);
    // Sorting reruns the statement in the new order and reads just the first batch, so rowCount is
    // back at 2. The whole-result sum is unchanged.
    QCOMPARE(m.rowCount(), 2);
    QCOMPARE(m.footerText(1), QStringLiteral("121.75"));
    m.fetchAll();
    QCOMPARE(ids(m), ascending);
    m.sort(column, Qt::DescendingOrder);
    m.fetchAll();
    // No column holds ties, so descending must be the exact reverse, with the NULL amount last.
    QList<int> descending(ascending.rbegin(), ascending.rend());
    QCOMPARE(ids(m), descending);
    QCOMPARE(m.sortColumn(), column);
    QCOMPARE(m.sortOrder(), Qt::DescendingOrder);
    // Streaming the unread rows follows the sort too.
    m.sort(column, Qt::AscendingOrder);
    QList<int> streamed;
    // The callback runs once for every row of the sorted result, five here, not only the two read.
    // The grid still fetches in sorted order afterwards.
    m.forEachRow([&](const QVariantList &cells) {
        streamed << cells.size();
        return true;
    });
    QCOMPARE(streamed.size(), 5);
    m.fetchAll();
    QCOMPARE(ids(m), ascending);

    // Given rows sort in memory to the same order.
    QueryTableModel given;
    given.setColumns(itemColumns());
    std::vector<QVariantList> rows;
    for (int r = 0; r < m.rowCount(); ++r)
        rows.push_back({m.value(r, QStringLiteral("id")), m.value(r, QStringLiteral("name")),
                        m.value(r, QStringLiteral("amount")), m.value(r, QStringLiteral("day"))});
    // Reversing first means the in-memory sort must truly reorder the rows to match the database
    // order, pinyin and NULL-first included.
    std::reverse(rows.begin(), rows.end());
    given.setRows({QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("amount"), QStringLiteral("day")},
                  std::move(rows));
    given.sort(column, Qt::AscendingOrder);
    QCOMPARE(ids(given), ascending);
}

void QueryTableModelTest::sortOfGivenRowsKeepsSelectionOnItsRow()
{
    QueryTableModel m;
    m.setColumns(itemColumns());
    std::vector<QVariantList> rows;
    for (int i = 1; i <= 5; ++i)
        rows.push_back({i, QStringLiteral("n%1").arg(i), 10.0 - i, QString()});
    m.setRows({QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("amount"), QStringLiteral("day")},
              std::move(rows));
    // Amounts are 10 minus the id, so id 5 holds 5.0, the smallest, and moves from row 4 to row 0.
    // The persistent index stays valid and follows it, so the sort must update persistent indexes
    // rather than reset the model.
    const QPersistentModelIndex picked = m.index(4, 0); // id 5, the smallest amount
    m.sort(1, Qt::AscendingOrder);
    QVERIFY(picked.isValid());
    QCOMPARE(picked.row(), 0);
    QCOMPARE(m.value(picked.row(), QStringLiteral("id")).toInt(), 5);
}

void QueryTableModelTest::footerQuotesAnyName()
{
    test::TestEnv env;
    // The field names hold a space and the SQL keyword order, and the footer sums are built from
    // these names.
    exec(env.db(), QStringLiteral("CREATE TABLE odd (\"金 额\" REAL, \"order\" REAL)"));
    exec(env.db(), QStringLiteral("INSERT INTO odd VALUES(1.5, 2), (2.25, 3)"));
    QueryTableModel m;
    m.setColumns({{.field = QStringLiteral("金 额"), .title = QStringLiteral("金额"), .footer = FooterKind::Sum},
                  {.field = QStringLiteral("order"), .title = QStringLiteral("数量"), .footer = FooterKind::Sum}});
    m.setQuery(env.db(), QStringLiteral("SELECT * FROM odd"));
    // A DbError here fails the test with the database's message instead of ending the run.
    try {
        m.select();
    } catch (const DbError &e) {
        QFAIL(qPrintable(e.text()));
    }
    QCOMPARE(m.footerText(0), QStringLiteral("3.75"));
    // 1.5 + 2.25 gives 3.75, and 2 + 3 gives 5.
    QCOMPARE(m.footerText(1), QStringLiteral("5"));

    // A total over a field the result does not have is an error, not a blank.
    m.clear();
    m.setColumns({{.field = QStringLiteral("missing"), .title = QStringLiteral("x"), .footer = FooterKind::Sum}});
    QVERIFY_THROWS_EXCEPTION(DbError, m.select());
}

void QueryTableModelTest::footerCoversWholeResult()
{
    test::TestEnv env;
    createItems(env.db());
    QueryTableModel m;
    m.setFetchBatch(2);
    m.setColumns(itemColumns());
    m.setQuery(env.db(), QStringLiteral("SELECT * FROM items ORDER BY id"));
    m.select();
    QCOMPARE(m.rowCount(), 2);
    // Sums of all five rows, though only two are read.
    QCOMPARE(m.footerText(0), QStringLiteral("合计"));
    // 9.5 + 10.25 + 2.0 + 100 = 121.75; the NULL amount adds nothing.
    QCOMPARE(m.footerText(1), QStringLiteral("121.75"));
    // Count gives 5, one for each row's day value.
    QCOMPARE(m.footerText(2), QStringLiteral("5"));
}

void QueryTableModelTest::footerFollowsBinds()
{
    test::TestEnv env;
    createItems(env.db());
    QueryTableModel m;
    m.setColumns(itemColumns());
    // amount < 10 keeps ids 1 (9.5) and 4 (2.0), and id 3's NULL fails that test; name = O'Neil
    // adds id 2 (10.25). The footer uses the same binds: 21.75 over 3 rows.
    m.setQuery(env.db(), QStringLiteral("SELECT * FROM items WHERE amount < :max OR name = :name ORDER BY id"),
               {{QStringLiteral(":max"), 10.0}, {QStringLiteral(":name"), QStringLiteral("O'Neil")}});
    m.select();
    QCOMPARE(ids(m), (QList<int>{1, 2, 4}));
    QCOMPARE(m.footerText(1), QStringLiteral("21.75"));
    QCOMPARE(m.footerText(2), QStringLiteral("3"));
    // The footer is recomputed when the rows change.
    exec(env.db(), QStringLiteral("DELETE FROM items WHERE id = 4"));
    // The spy starts after the first select, so its one signal comes from the reselect. Without id
    // 4 the sum drops by 2.0 to 19.75.
    QSignalSpy spy(&m, &QueryTableModel::footerChanged);
    m.select();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(m.footerText(1), QStringLiteral("19.75"));
}

void QueryTableModelTest::footerInBackground()
{
    test::TestEnv env;
    createItems(env.db());
    QueryTableModel m;
    m.setFetchBatch(2);
    m.setColumns(itemColumns());
    m.setFooterInBackground(true);
    QSignalSpy changed(&m, &QueryTableModel::footerChanged);
    m.setQuery(env.db(), QStringLiteral("SELECT * FROM items WHERE amount < :max ORDER BY id"),
               {{QStringLiteral(":max"), 10.0}});
    m.select();
    // A second statement replaces the first before its sums are read; only
    // the second's sums are shown, whichever answer comes first.
    m.setQuery(env.db(), QStringLiteral("SELECT * FROM items ORDER BY id"));
    m.select();
    // The first batch of rows and the label show at once, while the sums may still be pending.
    QCOMPARE(m.rowCount(), 2);
    QCOMPARE(m.footerText(0), QStringLiteral("合计"));
    m.waitForFooter();
    QVERIFY(!m.footerPending());
    QCOMPARE(m.footerText(1), QStringLiteral("121.75"));
    QCOMPARE(m.footerText(2), QStringLiteral("5"));
    // The queued answers of both requests change nothing any more.
    QTest::qWait(50);
    QCOMPARE(m.footerText(1), QStringLiteral("121.75"));

    // The answer also comes by itself, through the event loop.
    exec(env.db(), QStringLiteral("DELETE FROM items WHERE id = 5"));
    // Without id 5 the rows sum to 9.5 + 10.25 + 2 = 21.75 over four days. QTRY_VERIFY keeps the
    // event loop running until the answer lands.
    m.select();
    QTRY_VERIFY(!m.footerPending());
    QCOMPARE(m.footerText(1), QStringLiteral("21.75"));
    QCOMPARE(m.footerText(2), QStringLiteral("4"));

    // A table only the window's connection sees is summed there.
    exec(env.db(), QStringLiteral("CREATE TEMP TABLE picked AS SELECT * FROM items WHERE id <= 2"));
    m.setQuery(env.db(), QStringLiteral("SELECT * FROM picked"));
    m.select();
    m.waitForFooter();
    QCOMPARE(m.footerText(1), QStringLiteral("19.75"));
    QCOMPARE(m.footerError(), QString());
}

void QueryTableModelTest::footerFailureIsReported()
{
    // The last row fails only when it is read: the first rows show, the
    // sums cannot be read, and the window hears why.
    test::TestEnv env;
    createItems(env.db());
    QueryTableModel m;
    m.setFetchBatch(2);
    m.setColumns(itemColumns());
    m.setFooterInBackground(true);
    QSignalSpy failed(&m, &QueryTableModel::footerFailed);
    // -9223372036854775803 - 5 is the smallest 64-bit integer, whose absolute value does not fit,
    // so SQLite's abs raises an overflow error for row 5 alone. The first batch still shows, while
    // the whole-result sum reaches that row and fails.
    m.setQuery(env.db(), QStringLiteral("SELECT id, name, day, CASE WHEN id = 5 THEN abs(-9223372036854775803 - id)"
                                        " ELSE amount END AS amount FROM items"));
    m.select();
    QCOMPARE(m.rowCount(), 2);
    // The failure is raised by waitForFooter, reported once through footerFailed and kept in
    // footerError, and the amount total stays blank.
    QVERIFY_THROWS_EXCEPTION(DbError, m.waitForFooter());
    QCOMPARE(failed.count(), 1);
    QVERIFY(!m.footerError().isEmpty());
    QCOMPARE(m.footerText(1), QString());
}

void QueryTableModelTest::sortReplacesStatementOrder()
{
    test::TestEnv env;
    createItems(env.db());
    QueryTableModel m;
    m.setColumns(itemColumns());
    m.setQuery(env.db(), QStringLiteral("SELECT * FROM items WHERE id <> :skip ORDER BY items.id DESC"),
               {{QStringLiteral(":skip"), 3}});
    m.select();
    // Sorting by amount replaces ORDER BY items.id DESC: 2.0 (4), 9.5 (1), 10.25 (2), 100 (5). The
    // bind still skips id 3, whose NULL adds nothing to 121.75 anyway.
    QCOMPARE(ids(m), (QList<int>{5, 4, 2, 1}));
    m.sort(1, Qt::AscendingOrder);
    QCOMPARE(ids(m), (QList<int>{4, 1, 2, 5}));
    QCOMPARE(m.footerText(1), QStringLiteral("121.75"));
    QCOMPARE(m.totalRowCount(), 4);
}

void QueryTableModelTest::badStatementLeavesListClosed()
{
    test::TestEnv env;
    QueryTableModel m;
    m.setColumns(itemColumns());
    m.setQuery(env.db(), QStringLiteral("SELECT * FROM no_such_table"));
    // A failed select leaves the model closed and with no rows.
    QVERIFY_THROWS_EXCEPTION(DbError, m.select());
    QVERIFY(!m.isOpen());
    QCOMPARE(m.rowCount(), 0);
}

void QueryTableModelTest::forEachRowStreamsUnreadRows()
{
    test::TestEnv env;
    createItems(env.db());
    QueryTableModel m;
    m.setFetchBatch(2);
    m.setColumns(itemColumns());
    m.setQuery(env.db(), QStringLiteral("SELECT * FROM items WHERE id <> :skip ORDER BY id"),
               {{QStringLiteral(":skip"), 3}});
    m.select();
    QStringList names;
    // cells.value(0) is the name although the table's first column is id, because the cells follow
    // the column specs. All four rows arrive, though only two were fetched, and the skipped id 3
    // is absent.
    m.forEachRow([&](const QVariantList &cells) {
        names << cells.value(0).toString();
        return true;
    });
    QCOMPARE(names, (QStringList{QStringLiteral("李四"), QStringLiteral("O'Neil"), QStringLiteral("王五"),
                                 QStringLiteral("赵六")}));
    QCOMPARE(m.rowCount(), 2); // the grid's rows stay as read
}

void QueryTableModelTest::operationsRunWhileRowsUnread()
{
    // A list window keeps its statement open while rows are unread; the
    // operations of that window must still commit and roll back.
    test::TestEnv env;
    createItems(env.db());
    QueryTableModel m;
    m.setFetchBatch(2);
    m.setColumns(itemColumns());
    m.setQuery(env.db(), QStringLiteral("SELECT * FROM items ORDER BY id"));
    m.select();
    QVERIFY(m.canFetchMore());
    {
        Transaction t(env.db());
        exec(env.db(), QStringLiteral("UPDATE items SET name = 'x' WHERE id = 5"));
        t.commit();
    }
    {
        Transaction t(env.db());
        exec(env.db(), QStringLiteral("DELETE FROM items"));
    } // rolled back
    QCOMPARE(scalar(env.db(), QStringLiteral("SELECT count(*) FROM items")).toInt(), 5);
    // The three unread rows still arrive afterwards, with no fetch error.
    m.fetchAll();
    QCOMPARE(m.fetchError(), QString());
    QCOMPARE(ids(m), (QList<int>{1, 2, 3, 4, 5}));
}

QTEST_GUILESS_MAIN(QueryTableModelTest)
#include "test_query_table_model.moc"
