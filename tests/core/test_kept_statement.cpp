/*
 * Checks execKept, which prepares an SQL text once per connection and returns a KeptQuery that
 * reuses that statement when the same text runs again. One test shows that every run gets the same
 * native statement, yet two live runs of one text keep their own rows, and that an error leaves
 * the statement usable. A second shows that closing, reopening or re-adding the connection makes
 * the statements be prepared anew. A third shows that dropping a half-read KeptQuery releases its
 * read lock for another connection's write.
 */
#include "fixtures/test_env.h"

#include "core/database.h"
#include "core/kept_statement.h"

#include <QSqlError>
#include <QSqlResult>

using namespace hy;

namespace {

// Runs the kept SELECT for one id and returns the name, or an empty string when no row matches.
QString nameOf(const QSqlDatabase &db, int id)
{
    KeptQuery q = execKept(db, QStringLiteral("SELECT name FROM t WHERE id=:id"), {{QStringLiteral(":id"), id}});
    return q->next() ? q->value(0).toString() : QString();
}

} // namespace

class KeptStatementTest : public QObject {
    Q_OBJECT
private slots:
    void runsAgainWithNewValues();
    void survivesTheConnectionClosing();
    void partReadStatementHoldsNoLock();
};

// The kept statement gives each run's own rows, also while an earlier run of
// the same text is still being read; an error leaves it usable.
void KeptStatementTest::runsAgainWithNewValues()
{
    test::TestEnv env;
    const QSqlDatabase db = env.db();
    exec(db, QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT)"));
    for (int i = 1; i <= 3; ++i)
        execKept(db, QStringLiteral("INSERT INTO t VALUES(:id, :n)"),
                 {{QStringLiteral(":id"), i}, {QStringLiteral(":n"), QStringLiteral("名%1").arg(i)}});
    QCOMPARE(nameOf(db, 2), QStringLiteral("名2"));
    QCOMPARE(nameOf(db, 3), QStringLiteral("名3"));
    QCOMPARE(nameOf(db, 9), QString());
    // Run again, it is the very statement prepared before.
    const auto handleOf = [&](int id) {
        KeptQuery q = execKept(db, QStringLiteral("SELECT name FROM t WHERE id=:id"), {{QStringLiteral(":id"), id}});
        // handle() wraps the SQLite driver's native sqlite3_stmt pointer, read here as a plain
        // pointer only to compare identity between runs.
        return *static_cast<const void *const *>(q->result()->handle().constData());
    };
    const void *first = handleOf(1);
    QVERIFY(first != nullptr);
    // A second run with another bound value reuses the same native statement.
    QCOMPARE(handleOf(2), first);

    {
        KeptQuery outer =
            execKept(db, QStringLiteral("SELECT name FROM t WHERE id>=:id ORDER BY id"), {{QStringLiteral(":id"), 1}});
        QVERIFY(outer->next());
        // Running the same text while outer is still being read must not disturb outer: inner
        // reads id 3 while outer goes on to its second row.
        KeptQuery inner =
            execKept(db, QStringLiteral("SELECT name FROM t WHERE id>=:id ORDER BY id"), {{QStringLiteral(":id"), 3}});
        QVERIFY(inner->next());
        QCOMPARE(inner->value(0).toString(), QStringLiteral("名3"));
        QVERIFY(outer->next());
        QCOMPARE(outer->value(0).toString(), QStringLiteral("名2"));
    }

    // A duplicate primary key throws DbError, and so does SQL that cannot be prepared. The same
    // INSERT text still works afterwards with a fresh id.
    QVERIFY_THROWS_EXCEPTION(DbError, execKept(db, QStringLiteral("INSERT INTO t VALUES(:id, :n)"),
                                               {{QStringLiteral(":id"), 1}, {QStringLiteral(":n"), QString()}}));
    QVERIFY_THROWS_EXCEPTION(DbError, execKept(db, QStringLiteral("SELECT nothing FROM t")));
    execKept(db, QStringLiteral("INSERT INTO t VALUES(:id, :n)"),
             {{QStringLiteral(":id"), 4}, {QStringLiteral(":n"), QStringLiteral("名4")}});
    QCOMPARE(nameOf(db, 4), QStringLiteral("名4"));
}

// A connection closed and opened again, or removed and added again under its
// name, finalized the statements kept on it: they are prepared anew.
void KeptStatementTest::survivesTheConnectionClosing()
{
    test::TestEnv env;
    exec(env.db(), QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT)"));
    exec(env.db(), QStringLiteral("INSERT INTO t VALUES(1, '甲')"));
    QCOMPARE(nameOf(env.db(), 1), QStringLiteral("甲"));

    QSqlDatabase same = env.db();
    // The nameOf after the reopen only succeeds if the helper notices that the old statement is
    // gone.
    same.close();
    QVERIFY(same.open());
    QCOMPARE(nameOf(env.db(), 1), QStringLiteral("甲"));

    // Closing through Database and opening again covers the case where the connection is removed
    // and added under the same name. The update then shows that the fresh statement reads current
    // data.
    Database::close();
    QString err;
    QVERIFY2(Database::open(env.ctx.databasePath(), &err), qPrintable(err));
    exec(env.db(), QStringLiteral("UPDATE t SET name='乙' WHERE id=1"));
    QCOMPARE(nameOf(env.db(), 1), QStringLiteral("乙"));
}

// A query read only in part is reset when its handle goes: a connection of
// another program can then write without waiting for it.
void KeptStatementTest::partReadStatementHoldsNoLock()
{
    test::TestEnv env;
    // In DELETE journal mode an unfinished read holds a shared lock that blocks writers, unlike
    // WAL, so a statement left mid-read would block the write below.
    exec(env.db(), QStringLiteral("PRAGMA journal_mode=DELETE"));
    exec(env.db(), QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT)"));
    exec(env.db(), QStringLiteral("INSERT INTO t VALUES(1, '甲'), (2, '乙')"));
    {
        // One row is read, then the KeptQuery goes out of scope with the second row unread.
        KeptQuery q = execKept(env.db(), QStringLiteral("SELECT name FROM t ORDER BY id"));
        QVERIFY(q->next());
    }
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(env.ctx.databasePath());
        // A busy timeout of 0 makes the write fail at once, instead of waiting, if any lock
        // remains.
        other.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        QVERIFY(other.open());
        QSqlQuery w(other);
        QVERIFY2(w.exec(QStringLiteral("UPDATE t SET name='丙' WHERE id=2")), qPrintable(w.lastError().text()));
        other.close();
    }
    // The connection is removed only after the inner block has dropped every QSqlDatabase copy,
    // which Qt needs so that the connection is not reported as still in use.
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    QCOMPARE(nameOf(env.db(), 2), QStringLiteral("丙"));
}

QTEST_GUILESS_MAIN(KeptStatementTest)
#include "test_kept_statement.moc"
