#pragma once

#include <QSqlDatabase>
#include <QString>

namespace hy {

inline QString resultSuccess()
{
    return QStringLiteral("成功");
}
inline QString resultFailure()
{
    return QStringLiteral("失败");
}

// Appends one OpLog row; OpTime is filled by the database. Opens no
// transaction: a success row goes inside the operation's transaction, a
// failure row after its rollback. Throws DbError.
void WriteOpLog(const QSqlDatabase &db, const QString &operatorId, int purview, const QString &result,
                const QString &description);

// True for the superuser "9999", else when UserPurviews holds the pair.
// A database error counts as a refusal.
bool HasPurview(const QSqlDatabase &db, const QString &operatorId, int purview);

} // namespace hy
