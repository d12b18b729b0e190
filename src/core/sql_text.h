#pragma once

#include <QString>
#include <QVariantMap>

class QSqlError;

namespace hy {

// The engine's text of `e` for the operator, "数据库错误" when it has none.
QString sqlErrorText(const QSqlError &e);

// Typed text as a LIKE prefix pattern: "%", "_" and "\" stand for
// themselves. Use with `LIKE :x ESCAPE '\'`.
QString likePrefix(const QString &text);

// The escape clause that goes with likePrefix.
inline QString likeEscape()
{
    return QStringLiteral(" ESCAPE '\\'");
}

// A condition with its bound values.
struct SqlCondition {
    QString sql;
    QVariantMap binds;
};

// "`column` begins with `text`" as `column LIKE :bind ESCAPE '\'`. When the
// text holds no letter whose case LIKE would fold (card numbers, telephone
// numbers, Chinese names), the condition also bounds the column from below
// and above, which matches the same rows and lets an index on the column
// find them without a scan. `column` is a name from the code, never typed
// text.
SqlCondition prefixCondition(const QString &column, const QString &bind, const QString &text);

// A statement and its own final ORDER BY, apart: `base` is the statement
// without it and `orderBy` its terms ("" when it has none). Only an ORDER BY
// outside brackets, quotes and comments counts, and only when no LIMIT or
// OFFSET follows it (the order then decides which rows there are). A sum or
// count over `base` can then leave the order out.
struct StatementOrder {
    QString base;
    QString orderBy;
};
StatementOrder splitOrderBy(const QString &sql);

} // namespace hy
