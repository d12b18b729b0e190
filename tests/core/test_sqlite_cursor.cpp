/*
 * Checks SqliteCursor, which runs a statement on the raw SQLite handle of an open Qt connection,
 * against QSqlQuery running the same statement with the same binds. The cursor is opened with
 * handleOf(db), the SQL text and a map of named binds; fields() gives the column names, and each
 * next(row) fills one row. next returns false at the end of the rows or on an error, and error()
 * then says which. A statement that fails to prepare throws DbError and leaves the cursor closed.
 */
#include "fixtures/test_env.h"

#include "core/database.h"
#include "core/db_error.h"
#include "core/sqlite_cursor.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace hy;
using namespace Qt::StringLiterals;

// The lists read through the engine's own interface; everything else in the
// program through the SQL layer. Both must give the same values, or a list
// would show, sort or sum a value differently from the window beside it.
class SqliteCursorTest : public QObject {
    Q_OBJECT
private slots:
    void readsWhatTheSqlLayerReads();
    void errorsAreReported();
};

void SqliteCursorTest::readsWhatTheSqlLayerReads()
{
    test::TestEnv env;
    // Column n has no declared type, so it keeps the type each value was stored with: integer 3 in
    // one row, the text '12.50' in another.
    exec(env.db(), u"CREATE TABLE v(i INTEGER, r REAL, t TEXT, b BLOB, n)"_s);
    // The last row holds the largest 64-bit integer, an empty text and an empty blob, so that a
    // lossy conversion or an empty value read as null would show.
    exec(env.db(), u"INSERT INTO v VALUES(NULL, NULL, NULL, NULL, NULL), (-7, 2.5, '王芳''s', x'00ff', 3),"
                   " (9223372036854775807, 1e-3, '', x'', '12.50')"_s);
    // :unused has no placeholder in the statement; the cursor is given the whole map, so it has to
    // accept names it cannot bind.
    const QVariantMap binds{{u":int"_s, 5},
                            {u":real"_s, 0.25},
                            {u":text"_s, u"张三"_s},
                            {u":date"_s, QDate(2026, 3, 1)},
                            {u":time"_s, QDateTime(QDate(2026, 3, 1), QTime(8, 30))},
                            {u":none"_s, QVariant()},
                            {u":yes"_s, true},
                            {u":bytes"_s, QByteArray("\x01\x02", 2)},
                            {u":unused"_s, 1}};
    const QString sql = u"SELECT v.*, :int AS bi, :real AS br, :text AS bt, :date AS bd, :time AS bdt,"
                        " :none AS bn, :yes AS bb, :bytes AS bx FROM v"_s;

    QSqlQuery q(env.db());
    QVERIFY(q.prepare(sql));
    for (auto it = binds.cbegin(); it != binds.cend(); ++it)
        if (it.key() != u":unused"_s)
            q.bindValue(it.key(), it.value());
    QVERIFY(q.exec());

    SqliteCursor cursor;
    cursor.open(SqliteCursor::handleOf(env.db()), sql, binds);
    QStringList layerFields;
    for (int i = 0; i < q.record().count(); ++i)
        layerFields << q.record().fieldName(i);
    QCOMPARE(cursor.fields(), layerFields);

    QVariantList row;
    int rows = 0;
    while (q.next()) {
        QVERIFY(cursor.next(row));
        for (int c = 0; c < layerFields.size(); ++c) {
            const QVariant expected = q.value(c);
            const QString where = layerFields[c] + u" in row "_s + QString::number(rows);
            // Type and nullness are checked on their own, since equal values alone may not show a
            // null read as an empty string or an integer read as a double.
            QVERIFY2(row[c].metaType() == expected.metaType(), qPrintable(where));
            QVERIFY2(row[c].isNull() == expected.isNull(), qPrintable(where));
            QVERIFY2(row[c] == expected, qPrintable(where));
        }
        ++rows;
    }
    QCOMPARE(rows, 3);
    // After the last row, next keeps returning false while error() stays empty, so the end of the
    // rows is not taken for an error.
    QVERIFY(!cursor.next(row));
    QCOMPARE(cursor.error(), QString());
}

void SqliteCursorTest::errorsAreReported()
{
    test::TestEnv env;
    SqliteCursor cursor;
    try {
        // Prepare errors are thrown from open, and their text names the table that was not found.
        cursor.open(SqliteCursor::handleOf(env.db()), u"SELECT * FROM no_such_table"_s, {});
        QFAIL("a statement over a missing table was prepared");
    } catch (const DbError &e) {
        QVERIFY2(e.text().contains(u"no_such_table"_s), qPrintable(e.text()));
    }
    QVERIFY(!cursor.isOpen());
    // An error met while reading ends the rows and says why.
    cursor.open(SqliteCursor::handleOf(env.db()), u"SELECT abs(-9223372036854775807 - :one)"_s, {{u":one"_s, 1}});
    QVariantList row;
    QVERIFY(!cursor.next(row));
    QVERIFY2(cursor.error().contains(u"overflow"_s), qPrintable(cursor.error()));
}

QTEST_GUILESS_MAIN(SqliteCursorTest)
#include "test_sqlite_cursor.moc"
