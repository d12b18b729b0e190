/*
 * Lists, checks, adds and removes the gifts in table ZKSP. giftStatement and giftColumns feed the
 * table view. addGift always runs checkGift first and inserts only when every check passes.
 * removeGift asks the operator before it deletes. Both writes go through runLogged under
 * giftPurview with showError off, so a database error is logged but not shown.
 */
#include "gifts.h"

#include "core/app_context.h"
#include "core/database.h"
#include "core/logged_operation.h"
#include "core/text_format.h"
#include "points/points_texts.h"

namespace hy::points {

QueryTableModel::Query giftStatement()
{
    // Bound with no parameters; rows come in ID order.
    return {QStringLiteral("SELECT * FROM ZKSP ORDER BY ID"), {}};
}

std::vector<ColumnSpec> giftColumns()
{
    return {ColumnSpec{.field = QStringLiteral("ItemName"), .title = QStringLiteral("礼品名称"), .width = 16},
            ColumnSpec{.field = QStringLiteral("jf_num"),
                       .title = QStringLiteral("积分"),
                       .format = CellFormat::Integer,
                       .width = 6},
            ColumnSpec{.field = QStringLiteral("ksrq"), .title = QStringLiteral("开始日期"), .width = 10},
            ColumnSpec{.field = QStringLiteral("jsrq"), .title = QStringLiteral("结束日期"), .width = 10}};
}

Outcome checkGift(const AppContext &ctx, Prompter &prompter, const GiftInput &in)
{
    // The checks run in a fixed order: points, dates, name, duplicate name. The first that fails
    // tells the operator and names the field to focus.
    if (in.points <= 0) {
        prompter.info(QStringLiteral("兑换礼品的积分不能为零,请输入积分数。"));
        return Outcome::refused(fieldPoints());
    }
    // Equal start and end dates pass, giving a window of a single day.
    if (in.to < in.from) {
        prompter.info(QStringLiteral("兑换礼品有效起始日期不能大于结束日期。"));
        return Outcome::refused(fieldEndDate());
    }
    if (in.name.isEmpty()) {
        prompter.info(QStringLiteral("兑换礼品名称不能为空。"));
        return Outcome::refused(fieldName());
    }
    try {
        // A valid value means some gift already has exactly this name.
        if (scalar(ctx.db(), QStringLiteral("SELECT ID FROM ZKSP WHERE ItemName=:name LIMIT 1"),
                   {{QStringLiteral(":name"), in.name}})
                .isValid()) {
            prompter.info(QStringLiteral("兑换礼品不能名称重复。"));
            return Outcome::refused(fieldName());
        }
    } catch (const DbError &e) {
        prompter.error(e.text());
        return Outcome::refused();
    }
    return Outcome::success();
}

Outcome addGift(const AppContext &ctx, Prompter &prompter, const GiftInput &in)
{
    if (Outcome checked = checkGift(ctx, prompter, in); !checked)
        return checked;
    // A database error is logged; the window shows nothing and stays usable.
    LoggedOp op{.purview = giftPurview,
                .successText = QStringLiteral("成功增加可兑换的礼品。名称：[%1]").arg(in.name),
                .failureText = QStringLiteral("增加可兑换的礼品没有功功。名称：[%1]").arg(in.name),
                .showError = false};
    return runLogged(ctx, prompter, op, [&](const QSqlDatabase &db, LoggedOp &) {
        // ConsumeItemID is always 1. The dates are written through fmt::date.
        exec(db,
             QStringLiteral("INSERT INTO ZKSP(ItemName,ConsumeItemID,jf_num,ksrq,jsrq)"
                            " VALUES(:ItemName,:ConsumeItemID,:jf_num,:ksrq,:jsrq)"),
             {{QStringLiteral(":ItemName"), in.name},
              {QStringLiteral(":ConsumeItemID"), 1},
              {QStringLiteral(":jf_num"), in.points},
              {QStringLiteral(":ksrq"), fmt::date(in.from)},
              {QStringLiteral(":jsrq"), fmt::date(in.to)}});
    });
}

Outcome removeGift(const AppContext &ctx, Prompter &prompter, int id, const QString &name)
{
    // Declining refuses with no field, and nothing is logged.
    if (!prompter.ask(QStringLiteral("是否要删除兑换礼品<%1>?").arg(name), QStringLiteral("提示")))
        return Outcome::refused();
    LoggedOp op{.purview = giftPurview,
                .successText = QStringLiteral("成功删除可兑换的礼品。"),
                .failureText = QStringLiteral("删除可兑换的礼品没有功功。"),
                .showError = false};
    return runLogged(ctx, prompter, op, [&](const QSqlDatabase &db, LoggedOp &) {
        // The delete goes by id only; `name` appears only in the question.
        exec(db, QStringLiteral("DELETE FROM ZKSP WHERE ID=:id"), {{QStringLiteral(":id"), id}});
    });
}

} // namespace hy::points
