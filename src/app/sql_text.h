#pragma once

#include <QString>

namespace hy {

// Typed text as a LIKE prefix pattern: "%", "_" and "\" stand for
// themselves. Use with `LIKE :x ESCAPE '\'`.
QString likePrefix(const QString &text);

// The escape clause that goes with likePrefix.
inline QString likeEscape() { return QStringLiteral(" ESCAPE '\\'"); }

} // namespace hy
