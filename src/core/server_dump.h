#pragma once

#include "database.h"

#include <QSqlDatabase>
#include <QString>

namespace hy {

// Backups of a server database are the server's own archives (pg_dump's
// custom format), written and read by its tools; the connection's password
// reaches them in their environment, never on a command line.

// Writes the archive of the database of `db` to the new file `target`
// (owner-only); an existing file is never replaced. The archive is kept only
// when the server's tools read this system's tables back from it.
bool dumpServer(const QSqlDatabase &db, const QString &target, QString *error);
// Whether `path` is an archive of a database of this system.
DbFileCheck checkDump(const QString &path);
// Replaces the content of the database of `db` by the archive `source`, in
// one transaction of the server's restore tool: all or nothing. The caller
// holds the whole shop (ShopLock).
bool restoreServer(const QSqlDatabase &db, const QString &source, QString *error);

} // namespace hy
