/*
 * Moves a shop from a database file to a server database inside one server transaction. The
 * preamble, tables and version row come first, then each table's rows, read from the file and sent
 * as multi-row INSERTs of literals, then the identity counters, the indexes, the commit and
 * ANALYZE. serverColumns sorts each server column into one of four kinds from information_schema.
 * serverValue turns each file value into one that kind holds exactly, throwing through refuse when
 * it cannot. serverDatabaseIsEmpty looks for any of the system's tables in the current schema.
 */
#include "server_copy.h"

#include "database.h"
#include "schema.h"
#include "server_schema.h"
#include "server_statement.h"
#include "sql_text.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>

namespace hy {

namespace {

// A server column type sorted coarsely; every type serverColumns does not match counts as Text.
enum class Kind { Text, Whole, Decimal, Bytes };

// Keys are column names as the server stores them. The table name is lowered to match, as the
// server folds unquoted names to lower case, and the lookup in copyShopToServer lowers the file's
// names too.
QHash<QString, Kind> serverColumns(const QSqlDatabase &server, const QString &table)
{
    QHash<QString, Kind> out;
    QSqlQuery q = exec(server,
                       QStringLiteral("SELECT column_name, data_type FROM information_schema.columns"
                                      " WHERE table_schema=current_schema() AND table_name=lower(:t)"),
                       {{QStringLiteral(":t"), table}});
    while (q.next()) {
        const QString type = q.value(1).toString();
        Kind k = Kind::Text;
        if (type == QLatin1String("bigint") || type == QLatin1String("integer"))
            k = Kind::Whole;
        else if (type == QLatin1String("numeric"))
            k = Kind::Decimal;
        else if (type == QLatin1String("bytea"))
            k = Kind::Bytes;
        out.insert(q.value(0).toString(), k);
    }
    return out;
}

// The row number is the 1-based position of the row in the file's SELECT.
[[noreturn]] void refuse(const QString &table, qlonglong row, const QString &column, const QString &why)
{
    throw DbError(QStringLiteral("数据表%1第%2行的%3：%4").arg(table).arg(row).arg(column, why));
}

// The value as the server column of kind `k` holds it, exactly.
QVariant serverValue(const QVariant &v, Kind k, const QString &table, qlonglong row, const QString &column)
{
    if (v.isNull())
        return QVariant();
    const int type = v.metaType().id();
    const bool isText = type == QMetaType::QString;
    switch (k) {
    case Kind::Text:
        if (type == QMetaType::QByteArray)
            return QString::fromUtf8(v.toByteArray());
        // Fifteen significant digits give the short form of most stored numbers: 0.1 becomes "0.1"
        // rather than "0.10000000000000001".
        if (type == QMetaType::Double)
            return QString::number(v.toDouble(), 'g', 15);
        return v.toString();
    case Kind::Bytes:
        return isText ? v.toString().toUtf8() : v.toByteArray();
    case Kind::Whole: {
        if (type == QMetaType::LongLong || type == QMetaType::Int)
            return v.toLongLong();
        if (type == QMetaType::Double) {
            const double d = v.toDouble();
            // A double passes only when it is finite, whole and under 9e15 in size, where doubles
            // hold every integer exactly: 12.0 becomes 12, while 12.5 is refused and shown with 17
            // digits.
            if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15)
                return static_cast<qlonglong>(d);
            refuse(table, row, column, QStringLiteral("%1不是整数").arg(d, 0, 'g', 17));
        }
        // Any other type, such as text, is parsed after trimming: " 42 " gives 42, "4.2" is
        // refused, and blank text becomes null rather than an error.
        const QString t = v.toString().trimmed();
        if (t.isEmpty())
            return QVariant();
        bool ok = false;
        const qlonglong n = t.toLongLong(&ok);
        if (!ok)
            refuse(table, row, column, QStringLiteral("\"%1\"不是整数").arg(t));
        return n;
    }
    case Kind::Decimal: {
        if (type == QMetaType::LongLong || type == QMetaType::Int)
            return v.toLongLong();
        if (type == QMetaType::Double) {
            const double d = v.toDouble();
            // Infinity and NaN are refused; any finite double passes as it is.
            if (!std::isfinite(d))
                refuse(table, row, column, QStringLiteral("不是数"));
            return d;
        }
        const QString t = v.toString().trimmed();
        if (t.isEmpty())
            return QVariant();
        bool ok = false;
        const double d = t.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            refuse(table, row, column, QStringLiteral("\"%1\"不是数").arg(t));
        return d;
    }
    }
    return v;
}

void run(QSqlDatabase &server, const QString &sql)
{
    QSqlQuery q(server);
    if (!q.exec(sql))
        throw DbError(sqlErrorText(q.lastError()));
}

} // namespace

// Names are compared in lower case, and the version table counts as one of the system's. Any one
// present makes the database not empty; tables with other names are ignored.
bool serverDatabaseIsEmpty(const QSqlDatabase &db)
{
    QStringList names;
    for (const QString &t : schema::tableNames())
        names << t.toLower();
    names << QString::fromLatin1(schema::kServerVersionTable).toLower();
    QSqlQuery q = exec(db, QStringLiteral("SELECT table_name FROM information_schema.tables"
                                          " WHERE table_schema=current_schema()"));
    while (q.next())
        if (names.contains(q.value(0).toString().toLower()))
            return false;
    return true;
}

void copyShopToServer(const QSqlDatabase &file, QSqlDatabase &server,
                      const std::function<void(const QString &, qlonglong)> &progress)
{
    // Each batch of 500 rows is one INSERT statement and one round trip.
    constexpr int kRowsPerInsert = 500;
    // One transaction: the layout's own steps each commit, so they are
    // spelled out here.
    Transaction tx(server);
    for (const QString &s : schema::serverPreamble())
        run(server, s);
    for (const QString &s : schema::tableStatements())
        run(server, schema::serverTable(s));
    run(server, QStringLiteral("INSERT INTO %1(version) VALUES(%2)")
                    .arg(QLatin1String(schema::kServerVersionTable))
                    .arg(schema::kVersion));
    for (const QString &table : schema::tableNames()) {
        // Read after the tables are made in this same transaction, so the new columns are seen.
        const QHash<QString, Kind> kinds = serverColumns(server, table);
        qlonglong rows = 0;
        {
            QSqlQuery count = exec(file, QStringLiteral("SELECT count(*) FROM ") + table);
            if (count.next())
                rows = count.value(0).toLongLong();
        }
        if (progress)
            progress(table, rows);
        if (rows == 0)
            continue;
        // Table and column names are this program's own; values go in as
        // the driver writes literals.
        QSqlQuery in = exec(file, QStringLiteral("SELECT * FROM ") + table);
        // Columns follow the file's order. A file column the server table lacks stops the copy,
        // while server columns absent from the file take their defaults.
        const QSqlRecord rec = in.record();
        QStringList columns;
        QList<Kind> columnKinds;
        for (int i = 0; i < rec.count(); ++i) {
            const QString name = rec.fieldName(i);
            const auto it = kinds.constFind(name.toLower());
            if (it == kinds.constEnd())
                throw DbError(QStringLiteral("数据表%1的列%2在本系统的数据库中没有").arg(table, name));
            columns << name;
            columnKinds << *it;
        }
        const QString head = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") +
                             columns.join(QLatin1Char(',')) + QStringLiteral(") VALUES ");
        QString batch;
        int inBatch = 0;
        qlonglong row = 0;
        while (in.next()) {
            ++row;
            // The first row of a batch opens it with the INSERT head, and later rows with a comma:
            // 1,201 rows go as two statements of 500 inside the loop and one of 201 after it.
            batch += inBatch == 0 ? head : QStringLiteral(",");
            batch += QLatin1Char('(');
            for (int i = 0; i < columns.size(); ++i) {
                if (i)
                    batch += QLatin1Char(',');
                batch += serverLiteral(server, serverValue(in.value(i), columnKinds[i], table, row, columns[i]));
            }
            batch += QLatin1Char(')');
            if (++inBatch == kRowsPerInsert) {
                run(server, batch);
                batch.clear();
                inBatch = 0;
            }
        }
        // A read error ends the loop just as the end of the rows would, so it is told apart here
        // before the last batch is sent.
        if (in.lastError().isValid())
            throw DbError(sqlErrorText(in.lastError()));
        if (inBatch)
            run(server, batch);
    }
    // The counters go on after the highest number copied.
    for (const auto &[table, column] : schema::identityColumns())
        run(server, QStringLiteral("SELECT setval(pg_get_serial_sequence('%1','%2'), coalesce(max(%2),0)+1, false)"
                                   " FROM %1")
                        .arg(table.toLower(), column.toLower()));
    // The indexes come after the rows, so each is built once over them.
    for (const QString &s : schema::indexStatements())
        run(server, schema::serverIndex(s));
    tx.commit();
    // Runs after the commit and gathers the planner's statistics over the copied rows.
    run(server, QStringLiteral("ANALYZE"));
}

} // namespace hy
