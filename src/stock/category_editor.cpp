/*
 * Validates and saves rows of the cplb category table. add and modify check the name, then hand
 * their statement to runLogged with log texts and the category purview. remove asks first and runs
 * with logging off. load reads one row back by id, and listStatement, searchStatement and
 * listColumns describe the category list's query and its two shown columns.
 */
#include "category_editor.h"

#include "core/app_context.h"
#include "core/database.h"
#include "core/logged_operation.h"
#include "core/sql_text.h"
#include "stock/goods_values.h"

#include <QSqlQuery>

namespace hy::categories {

namespace {

QString caption()
{
    return QStringLiteral("提示");
}

// A null remark is written as empty text, so lbbz is filled even when nothing was typed.
QString stored(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

std::optional<CategoryRecord> load(const QSqlDatabase &db, int id)
{
    QSqlQuery q =
        exec(db, QStringLiteral("SELECT id, cpname, lbbz FROM cplb WHERE id=:id"), {{QStringLiteral(":id"), id}});
    // No row with this id gives nothing rather than an empty record.
    if (!q.next())
        return std::nullopt;
    return CategoryRecord{q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()};
}

Outcome add(const AppContext &ctx, Prompter &prompter, const CategoryRecord &c)
{
    const QSqlDatabase db = ctx.db();
    // Only this emptiness check trims. The name is stored and compared for duplicates as typed, so
    // "鞋 " and "鞋" count as different names.
    if (c.name.trimmed().isEmpty()) {
        prompter.info(QStringLiteral("请输入分类名称。"), caption());
        // The refusal names the name field so the dialog can put the focus back there.
        return Outcome::refused(fieldName());
    }
    try {
        // A valid value means some row already has this exact name. A database error here ends the
        // add before anything is written.
        if (scalar(db, QStringLiteral("SELECT id FROM cplb WHERE cpname=:cpname LIMIT 1"),
                   {{QStringLiteral(":cpname"), c.name}})
                .isValid()) {
            prompter.info(QStringLiteral("分类名称已经存在"));
            return Outcome::refused(fieldName());
        }
    } catch (const DbError &e) {
        prompter.error(e.text());
        return Outcome::refused();
    }
    LoggedOp op;
    op.purview = goods::categoryPurview;
    op.successText = QStringLiteral("增加分类成功.项目分类名称[%1]").arg(c.name);
    op.logFailure = false;
    op.errorText = QStringLiteral("增加分类操作失败。");
    op.doneText = QStringLiteral("增加分类完成。");
    return runLogged(ctx, prompter, op, [&](const QSqlDatabase &d, LoggedOp &) {
        // jm is written as empty text here and in modify alike.
        exec(d, QStringLiteral("INSERT INTO cplb(jm,cpname,lbbz) VALUES(:jm,:cpname,:lbbz)"),
             {{QStringLiteral(":jm"), QStringLiteral("")},
              {QStringLiteral(":cpname"), c.name},
              {QStringLiteral(":lbbz"), stored(c.remark)}});
    });
}

Outcome modify(const AppContext &ctx, Prompter &prompter, int id, const CategoryRecord &c)
{
    const QSqlDatabase db = ctx.db();
    if (c.name.trimmed().isEmpty()) {
        prompter.info(QStringLiteral("请输入分类名称。"), caption());
        return Outcome::refused(fieldName());
    }
    LoggedOp op;
    op.purview = goods::categoryPurview;
    op.successText = QStringLiteral("修改分类成功.名称[%1]").arg(c.name);
    op.logFailure = false;
    op.errorText = QStringLiteral("修改分类操作失败。");
    op.doneText = QStringLiteral("修改分类完成。");
    return runLogged(ctx, prompter, op, [&](const QSqlDatabase &d, LoggedOp &) {
        QSqlQuery q = exec(d, QStringLiteral("UPDATE cplb SET jm=:jm,cpname=:cpname,lbbz=:lbbz WHERE id=:typeNo"),
                           {{QStringLiteral(":jm"), QStringLiteral("")},
                            {QStringLiteral(":cpname"), c.name},
                            {QStringLiteral(":lbbz"), stored(c.remark)},
                            {QStringLiteral(":typeNo"), id}});
        // A category deleted meanwhile: nothing was saved.
        if (q.numRowsAffected() < 1)
            throw DbError(QStringLiteral("no category row %1").arg(id));
    });
}

Outcome remove(const AppContext &ctx, Prompter &prompter, int id, const QString &name)
{
    // Declining refuses without touching the database and names no focus field.
    if (!prompter.ask(QStringLiteral("是否要删除分类<%1>?").arg(name), caption(), Icon::Question))
        return Outcome::refused();
    // Deleting a category has never been logged.
    LoggedOp op;
    op.logSuccess = false;
    op.logFailure = false;
    return runLogged(ctx, prompter, op, [&](const QSqlDatabase &d, LoggedOp &) {
        exec(d, QStringLiteral("DELETE FROM cplb WHERE id=:id"), {{QStringLiteral(":id"), id}});
    });
}

QueryTableModel::Query listStatement()
{
    return {QStringLiteral("SELECT * FROM cplb ORDER BY id DESC"), {}};
}

QueryTableModel::Query searchStatement(const QString &namePrefix)
{
    // The category code is never entered, so only the name is matched; a
    // code left NULL by older rows must not hide a category.
    return {QStringLiteral("SELECT * FROM cplb WHERE cpname LIKE :cpname") + likeEscape(),
            {{QStringLiteral(":cpname"), likePrefix(namePrefix)}}};
}

std::vector<ColumnSpec> listColumns()
{
    // Only name and remark are shown; id and jm stay in the model unseen.
    return {{.field = QStringLiteral("cpname"), .title = QStringLiteral("名称"), .width = 24},
            {.field = QStringLiteral("lbbz"), .title = QStringLiteral("备注"), .width = 40}};
}

} // namespace hy::categories
