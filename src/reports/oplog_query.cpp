/*
 * Builds the operation log list's statement from a filter and describes the columns it shows.
 * opLogQuery starts from OpLog joined with Users, appends one condition with named bound values
 * for each filled-in part of the filter, and ends with a newest-first order. opLogColumns turns
 * the stored purview number into its module name each time a cell is shown.
 */
#include "oplog_query.h"

#include "core/purviews.h"
#include "core/sql_text.h"
#include "core/text_format.h"

namespace hy::reports {

QueryTableModel::Query opLogQuery(const OpLogFilter &filter)
{
    QueryTableModel::Query q;
    q.sql = QStringLiteral("SELECT OpLog.OpTime, Users.UserName, OpLog.Result, OpLog.Description, OpLog.ID,"
                           " OpLog.PurviewID FROM OpLog, Users WHERE OpLog.UserID = Users.UserID");
    // Both dates must be valid; with only one of them set, no time condition is added and every
    // time is listed.
    if (filter.from.isValid() && filter.to.isValid()) {
        // Each date counts as its midnight.
        q.sql += QStringLiteral(" AND (OpLog.OpTime >= :from AND OpLog.OpTime <= :to)");
        q.binds.insert(QStringLiteral(":from"), fmt::dbDateTime(QDateTime(filter.from, QTime(0, 0))));
        q.binds.insert(QStringLiteral(":to"), fmt::dbDateTime(QDateTime(filter.to, QTime(0, 0))));
    }
    if (!filter.operatorName.isEmpty()) {
        // The bound value is the typed start of the name, with "%" and "_" matched as plain
        // characters.
        q.sql += QStringLiteral(" AND Users.UserName LIKE :op") + likeEscape();
        q.binds.insert(QStringLiteral(":op"), likePrefix(filter.operatorName));
    }
    if (!filter.module.isEmpty()) {
        // One module name can belong to several purviews, so each matching purview number gets its
        // own bound name: :pv0, :pv1 and so on.
        QStringList names;
        for (const Purview &p : purviews::all()) {
            if (!p.logName.isEmpty() && p.logName == filter.module) {
                const QString name = QStringLiteral(":pv") + QString::number(names.size());
                names << name;
                q.binds.insert(name, p.number);
            }
        }
        // With no purview carrying that name, "1 = 0" makes the list empty instead of dropping the
        // module condition.
        if (names.isEmpty())
            q.sql += QStringLiteral(" AND 1 = 0");
        else
            q.sql += QStringLiteral(" AND OpLog.PurviewID IN (") + names.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    // ID breaks ties between entries with the same time, so their order stays the same between
    // runs.
    q.sql += QStringLiteral(" ORDER BY OpLog.OpTime DESC, OpLog.ID DESC");
    return q;
}

std::vector<ColumnSpec> opLogColumns()
{
    return {
        {.field = QStringLiteral("OpTime"),
         .title = QStringLiteral("操作时间"),
         .format = CellFormat::DateTime,
         .width = 20},
        {.field = QStringLiteral("UserName"), .title = QStringLiteral("操作员姓名"), .width = 12},
        {.field = QStringLiteral("PurviewID"),
         .title = QStringLiteral("功能模块"),
         .width = 12,
         .compute = [](const QVariant &v) -> QVariant {
             // A null purview shows as an empty cell rather than the name of purview 0.
             return v.isNull() ? QString() : purviews::logName(v.toInt());
         }},
        {.field = QStringLiteral("Result"), .title = QStringLiteral("操作结果"), .width = 8},
        {.field = QStringLiteral("Description"), .title = QStringLiteral("详细描述"), .width = 60},
    };
}

} // namespace hy::reports
