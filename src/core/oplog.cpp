/*
 * Appends OpLog rows through a statement kept per connection, and answers whether an operator
 * holds a purview, the superuser always.
 */
#include "oplog.h"

#include "app_context.h"
#include "database.h"
#include "kept_statement.h"

namespace hy {

void WriteOpLog(const QSqlDatabase &db, const QString &operatorId, int purview, const QString &result,
                const QString &description)
{
    execKept(
        db,
        QStringLiteral("Insert Into OpLog(UserID,PurviewID,Result,Description) Values(:UserID,:PurviewID,:Res,:Desc)"),
        {{QStringLiteral(":UserID"), operatorId},
         {QStringLiteral(":PurviewID"), purview},
         {QStringLiteral(":Res"), result},
         {QStringLiteral(":Desc"), description}});
}

bool HasPurview(const QSqlDatabase &db, const QString &operatorId, int purview)
{
    if (operatorId == AppContext::superuserId())
        return true;
    try {
        // The SELECT yields a row only when the pair exists, so a valid scalar means granted; no
        // row gives an invalid QVariant and false.
        return scalar(db, QStringLiteral("SELECT 1 FROM UserPurviews WHERE UserID=:u AND PurviewID=:p LIMIT 1"),
                      {{QStringLiteral(":u"), operatorId}, {QStringLiteral(":p"), purview}})
            .isValid();
    } catch (const DbError &) {
        return false;
    }
}

} // namespace hy
