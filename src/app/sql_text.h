#pragma once

#include <QString>

class QSqlError;

namespace hy {

// The engine's text of `e` for the operator, "数据库错误" when it has none.
QString sqlErrorText(const QSqlError &e);

// Typed text as a LIKE prefix pattern: "%", "_" and "\" stand for
// themselves. Use with `LIKE :x ESCAPE '\'`.
QString likePrefix(const QString &text);

// The escape clause that goes with likePrefix.
inline QString likeEscape() { return QStringLiteral(" ESCAPE '\\'"); }

} // namespace hy
