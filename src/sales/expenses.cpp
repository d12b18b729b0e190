/*
 * Records one payment out of the till: it checks that both names are filled in, rounds the amount,
 * then inserts one zcqd row through runLogged under purview kPurview, and tells "操作成功。" only when
 * the returned Outcome is true.
 */
#include "expenses.h"

#include "core/database.h"
#include "core/logged_operation.h"
#include "core/text_format.h"

namespace hy::expenses {

Outcome recordExpense(const AppContext &ctx, Prompter &prompter, const ExpenseInput &in)
{
    // The payee is checked before the handler, so only the first missing name is told and its
    // field is handed back.
    if (in.payee.trimmed().isEmpty()) {
        prompter.info(QStringLiteral("请输入领款人姓名."));
        return Outcome::refused(fieldPayee());
    }
    if (in.handler.trimmed().isEmpty()) {
        prompter.info(QStringLiteral("请输入经办人人姓名."));
        return Outcome::refused(fieldHandler());
    }
    // The amount is rounded once here, so the stored Amount and both log texts carry the same
    // figure.
    const double amount = money::round2(in.amount);
    LoggedOp op;
    op.purview = kPurview;
    op.successText = QStringLiteral("操作金额:") + fmt::general(amount);
    op.failureText = QStringLiteral("支出金额:") + fmt::general(amount);
    const Outcome out = runLogged(ctx, prompter, op, [&](const QSqlDatabase &db, LoggedOp &) {
        exec(db,
             QStringLiteral("INSERT INTO zcqd(OpUser,Amount,Description,optype,lkr,jbr,OpTime) "
                            "VALUES(:u,:a,:d,:t,:l,:j,:time)"),
             {{QStringLiteral(":u"), ctx.operatorId},
              {QStringLiteral(":a"), amount},
              {QStringLiteral(":d"), in.remark},
              {QStringLiteral(":t"), QStringLiteral("支出费用")},
              {QStringLiteral(":l"), in.payee},
              {QStringLiteral(":j"), in.handler},
              {QStringLiteral(":time"), fmt::dbDateTime(ctx.now())}});
    });
    if (out)
        prompter.info(QStringLiteral("操作成功。"));
    return out;
}

} // namespace hy::expenses
