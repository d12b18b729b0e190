/*
 * Builds the list queries and columns of the prospect window over table yxb, and carries out its
 * add, notes update and delete; the notepad functions below keep a single text in table bxt. The
 * query functions only describe SQL and binds for QueryTableModel to run. add and updateNotes
 * speak to the operator through the Prompter and return an Outcome. remove and the notepad calls
 * let DbError reach their caller.
 */
#include "prospects.h"

#include "core/database.h"
#include "core/sql_text.h"
#include "core/text_format.h"

#include <QSqlQuery>

namespace hy::prospects {

namespace {

QString caption()
{
    return Prompter::sysCaption();
}

} // namespace

QueryTableModel::Query allQuery()
{
    // id breaks ties between prospects with the same xdate, so the order is stable.
    return {QStringLiteral("SELECT * FROM yxb ORDER BY xdate DESC, id DESC"), {}};
}

QueryTableModel::Query searchQuery(const QString &condition, const QDateTime &from, const QDateTime &to)
{
    QueryTableModel::Query q;
    // Both bounds are bound as fmt::dbDateTime text, the same form add stores in xdate.
    q.sql = QStringLiteral("SELECT * FROM yxb WHERE xdate >= :from AND xdate <= :to");
    q.binds.insert(QStringLiteral(":from"), fmt::dbDateTime(from));
    q.binds.insert(QStringLiteral(":to"), fmt::dbDateTime(to));
    if (!condition.isEmpty()) {
        // The single :c bind serves both LIKE tests, so name and telephone are matched against the
        // same prefix.
        q.sql += QStringLiteral(" AND (xname LIKE :c") + likeEscape() + QStringLiteral(" OR xtel LIKE :c") +
                 likeEscape() + QLatin1Char(')');
        q.binds.insert(QStringLiteral(":c"), likePrefix(condition));
    }
    q.sql += QStringLiteral(" ORDER BY xdate DESC, id DESC");
    return q;
}

std::vector<ColumnSpec> columns()
{
    // Builds one ColumnSpec; field names are ASCII column names, titles are UTF-8 captions.
    const auto col = [](const char *field, const char *title, CellFormat format, int width) {
        ColumnSpec c;
        c.field = QString::fromLatin1(field);
        c.title = QString::fromUtf8(title);
        c.format = format;
        c.width = width;
        return c;
    };
    return {col("xdate", "时间", CellFormat::Text, 19), col("xname", "姓名", CellFormat::Text, 10),
            col("xtel", "电话", CellFormat::Text, 14),  col("xb", "性别", CellFormat::Text, 6),
            col("yx", "邮箱", CellFormat::Text, 18),    col("xbz", "备注", CellFormat::Text, 20),
            col("xadd", "地址", CellFormat::Text, 24)};
}

Outcome add(const AppContext &ctx, Prompter &prompter, const ProspectInput &input)
{
    // Only the name is required; every other field may be stored empty.
    if (input.name.isEmpty()) {
        prompter.warn(QStringLiteral("姓名不能为空"), caption());
        return Outcome::refused(nameField());
    }
    try {
        // xdate comes from the context's clock, not from a field, so every added prospect carries
        // its entry time.
        exec(ctx.db(),
             QStringLiteral("INSERT INTO yxb(xname, xtel, xadd, xbz, xb, yx, xdate)"
                            " VALUES(:xname, :xtel, :xadd, :xbz, :xb, :yx, :xdate)"),
             {{QStringLiteral(":xname"), input.name},
              {QStringLiteral(":xtel"), input.telephone},
              {QStringLiteral(":xadd"), input.address},
              {QStringLiteral(":xbz"), input.notes},
              {QStringLiteral(":xb"), input.sex},
              {QStringLiteral(":yx"), input.email},
              {QStringLiteral(":xdate"), fmt::dbDateTime(ctx.now())}});
    } catch (const DbError &e) {
        // No focus field is given, so the window leaves focus where it is.
        prompter.error(e.text());
        return Outcome::refused();
    }
    prompter.warn(QStringLiteral("新增信息操作成功."), caption());
    return Outcome::success();
}

Outcome updateNotes(const AppContext &ctx, Prompter &prompter, int id, const QString &name, const QString &notes)
{
    // Refuses silently, without a message.
    if (name.isEmpty())
        return Outcome::refused();
    try {
        // Only xbz changes; the name serves only as the gate above.
        const QSqlQuery q = exec(ctx.db(), QStringLiteral("UPDATE yxb SET xbz=:xbz WHERE id=:id"),
                                 {{QStringLiteral(":xbz"), notes}, {QStringLiteral(":id"), id}});
        // An id of 0 or less, or any count other than one changed row, is treated as no prospect
        // selected.
        if (id <= 0 || q.numRowsAffected() != 1) {
            prompter.warn(QStringLiteral("没有信息被更新,请先在列表中选择要更新的客户."), caption());
            return Outcome::refused();
        }
    } catch (const DbError &e) {
        prompter.error(e.text());
        return Outcome::refused();
    }
    prompter.warn(QStringLiteral("信息更新成功."), caption());
    return Outcome::success();
}

void remove(const QSqlDatabase &db, int id)
{
    // Deletes without a prompt and without checking that a row matched.
    exec(db, QStringLiteral("DELETE FROM yxb WHERE id=:id"), {{QStringLiteral(":id"), id}});
}

} // namespace hy::prospects

namespace hy::notepad {

namespace {
QString rowName()
{
    // The one note is kept under this fixed bname key.
    return QStringLiteral("bname");
}
} // namespace

QString load(const QSqlDatabase &db)
{
    // With no row, the invalid result turns into an empty note.
    return scalar(db, QStringLiteral("SELECT bxt FROM bxt WHERE bname=:n"), {{QStringLiteral(":n"), rowName()}})
        .toString();
}

void save(const QSqlDatabase &db, const QString &text)
{
    // ON CONFLICT(bname) needs bname to be unique; an existing row has only bxt replaced.
    exec(db,
         QStringLiteral("INSERT INTO bxt(bname, bxt) VALUES(:n, :t) ON CONFLICT(bname) DO UPDATE SET bxt=excluded.bxt"),
         {{QStringLiteral(":n"), rowName()}, {QStringLiteral(":t"), text}});
}

} // namespace hy::notepad
