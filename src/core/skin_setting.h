#pragma once

#include <QSqlDatabase>

// The look of the program ("风格1" to "风格8"), kept in SysParameters "ysb"
// as its index 0 to 7.
namespace hy::skin {

inline constexpr int count = 8;

// The stored look; 0 when the row is missing or holds no index 0 to 7.
// Throws DbError.
int storedSkin(const QSqlDatabase &db);
// Stores look `index` (0 to 7). Throws DbError.
void storeSkin(const QSqlDatabase &db, int index);

} // namespace hy::skin
