#pragma once

#include <QSqlDatabase>
#include <QString>

struct sqlite3;

namespace hy {

// The Chinese (pinyin) order of text in statements. On SQLite it is a
// collation registered on each connection when it is opened; statements
// name it through chineseOrder() and never spell it themselves.

// Registers the collation on an open SQLite connection; does nothing on
// other engines. Throws DbError when it cannot be registered.
void registerChineseCollation(const QSqlDatabase &db);
// The same on a connection opened through the engine's own interface.
void registerChineseCollation(sqlite3 *connection);

// `expression` ordered in pinyin order on `db`'s engine, for ORDER BY.
QString chineseOrder(const QSqlDatabase &db, const QString &expression);

} // namespace hy
