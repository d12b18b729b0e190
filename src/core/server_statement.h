#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace hy {

// A statement of this program as a PostgreSQL server runs it. Each bound
// value (":name" or "?") becomes a literal written by the driver, which
// escapes text through libpq, so that a value is typed as the file engine
// types it: a number is a number, text takes the type its place needs. A
// value never becomes part of the statement's syntax. LIKE compares without
// regard to case, as it does in a file.
//
// A placeholder with no value is an error (DbError), as in the driver.
QString serverStatement(const QSqlDatabase &db, const QString &sql, const QHash<QString, QVariant> &named,
                        const QVariantList &positional = {});

// One value as a literal of the server's SQL.
QString serverLiteral(const QSqlDatabase &db, const QVariant &value);

} // namespace hy
