#pragma once

#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace hy {

// Copies a shop from the database file open on `file` into the empty server
// database open on `server`: the tables in the server's types, every row as
// stored, the counters past the highest number copied, then the indexes; in
// one transaction, so a failure leaves the server database empty. A value
// the server's column cannot hold exactly (text in a number column, a
// fraction in a whole-number column) stops the copy, naming the table, row
// and column: nothing is rounded or dropped on the way. Throws DbError.
// `progress` is told each table as it starts.
void copyShopToServer(const QSqlDatabase &file, QSqlDatabase &server,
                      const std::function<void(const QString &table, qlonglong rows)> &progress = {});

// True when the server database open on `db` holds none of this system's
// tables (a new database).
bool serverDatabaseIsEmpty(const QSqlDatabase &db);

} // namespace hy
