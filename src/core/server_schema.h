#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace hy {

// True when `db` is a connection to a PostgreSQL server (not a file).
bool isServer(const QSqlDatabase &db);

namespace schema {

// The table holding the layout version of a server database (a file keeps it
// in its header).
inline constexpr char kServerVersionTable[] = "SchemaVersion";

// What a server database holds before the tables: the Chinese collation,
// the few functions statements share with the file engine, the version table.
QStringList serverPreamble();
// A CREATE TABLE / CREATE INDEX statement of the file layout in the server's
// own types: counters become identity columns, amounts exact decimals, text
// compares byte by byte as in a file.
QString serverTable(const QString &fileStatement);
QString serverIndex(const QString &fileStatement);
// The server type of `column` declared `fileType` in the file layout.
QString serverColumnType(const QString &column, const QString &fileType);
// The identity columns (table, column) of the layout, whose counters follow
// the rows copied into a server database.
QList<QPair<QString, QString>> identityColumns();

} // namespace schema
} // namespace hy
