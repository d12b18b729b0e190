/*
 * Changes either a member card's password or the signed-in operator's own password, picked by the
 * input's mode in changePassword. Each path first checks the old password against the database
 * outside any transaction, then checks the two new entries. Only then does it hash the new
 * password and write it inside runLogged, whose Outcome decides whether the success message is
 * shown. Each refusal names the window field to return to, taken from passwordfield.
 */
#include "password_change.h"

#include "core/database.h"
#include "core/logged_operation.h"
#include "core/password_hash.h"
#include "core/purviews.h"

namespace hy {

namespace {

constexpr int cardPasswordPurview = purviews::CardPassword;
constexpr int operatorPasswordPurview = 4060;

// The old password is checked before the new entries, so a mismatch between the two new entries is
// reported only after the card and the old password pass.
Outcome changeCardPassword(const AppContext &ctx, Prompter &prompter, const PasswordChangeInput &in)
{
    // Surrounding spaces are dropped, and the trimmed number is the one both queried and updated.
    const QString number = in.number.trimmed();
    if (number.isEmpty()) {
        prompter.info(QStringLiteral("请输入卡号。"));
        return Outcome::refused(passwordfield::number());
    }
    try {
        const QSqlDatabase db = ctx.db();
        QSqlQuery q =
            exec(db,
                 QStringLiteral("SELECT CardInfo.CardPwd, CustomerInfo.CPH FROM CardInfo LEFT JOIN CustomerInfo"
                                " ON CustomerInfo.CustomerID=CardInfo.CustomerID WHERE CardInfo.CardID=:id"),
                 {{QStringLiteral(":id"), number}});
        // No row at all means no such card; the LEFT JOIN still yields a row for a card without a
        // member, with an empty identity number.
        if (!q.next()) {
            prompter.info(QStringLiteral("你输入的卡号不存在,请重新输入。"));
            return Outcome::refused(passwordfield::number());
        }
        bool matched = false;
        // Each row the join returns is tried until one matches. The stored hash is checked with
        // password::verify, and the identity number counts only when it is non-empty, so a blank
        // old password cannot match a member who has none.
        do {
            const QString identity = q.value(1).toString();
            matched = password::verify(in.oldPassword, q.value(0).toString()) ||
                      (!identity.isEmpty() && identity == in.oldPassword);
        } while (!matched && q.next());
        if (!matched) {
            prompter.info(QStringLiteral("原密码或卡号不正确"));
            return Outcome::refused(passwordfield::oldPassword());
        }
    } catch (const DbError &e) {
        prompter.error(e.text());
        return Outcome::refused();
    }
    if (in.newPassword != in.confirmation) {
        prompter.info(QStringLiteral("两次输入的密码不同。"));
        return Outcome::refused(passwordfield::confirmation());
    }
    LoggedOp op;
    op.purview = cardPasswordPurview;
    op.successText = QStringLiteral("修改卡密码成功.卡号[") + number + QStringLiteral("]");
    op.failureText = QStringLiteral("修改卡密码失败.卡号[") + number + QStringLiteral("]");
    const QString hashed = password::hash(in.newPassword);
    const Outcome out = runLogged(ctx, prompter, op, [&](const QSqlDatabase &db, LoggedOp &) {
        QSqlQuery u = exec(db, QStringLiteral("UPDATE CardInfo SET CardPwd=:p WHERE CardID=:id"),
                           {{QStringLiteral(":p"), hashed}, {QStringLiteral(":id"), number}});
        // An update that touches no row becomes a refusal naming the card number field, so the
        // Outcome is a failure and no success message follows.
        if (u.numRowsAffected() != 1)
            throw OperationRefused{QStringLiteral("会员卡密码修改失败."), passwordfield::number()};
    });
    if (out)
        prompter.info(QStringLiteral("会员卡密码修改成功."));
    return out;
}

Outcome changeOperatorPassword(const AppContext &ctx, Prompter &prompter, const PasswordChangeInput &in)
{
    const QString userId = ctx.operatorId;
    // The superuser skips the old-password check entirely and goes straight to the confirmation
    // check.
    if (!ctx.isSuperuser()) {
        try {
            const QVariant stored = scalar(ctx.db(), QStringLiteral("SELECT UserPwd FROM Users WHERE UserID=:u"),
                                           {{QStringLiteral(":u"), userId}});
            // An invalid stored value is refused in the same way as a wrong password.
            if (!stored.isValid() || !password::verify(in.oldPassword, stored.toString())) {
                prompter.info(QStringLiteral("你输入的原密码不正确,请重新输入."));
                return Outcome::refused(passwordfield::oldPassword());
            }
        } catch (const DbError &e) {
            prompter.error(e.text());
            return Outcome::refused();
        }
    }
    if (in.newPassword != in.confirmation) {
        prompter.info(QStringLiteral("请确认两次所输入的用户新密码正确否。"), QStringLiteral("提示"));
        return Outcome::refused(passwordfield::confirmation());
    }
    LoggedOp op;
    op.purview = operatorPasswordPurview;
    op.successText = QStringLiteral("修改用户密码成功.用户工号[") + userId + QStringLiteral("]");
    op.failureText = QStringLiteral("修改用户密码失败.用户工号[") + userId + QStringLiteral("]");
    const QString hashed = password::hash(in.newPassword);
    const Outcome out = runLogged(ctx, prompter, op, [&](const QSqlDatabase &db, LoggedOp &) {
        QSqlQuery u = exec(db, QStringLiteral("UPDATE Users SET UserPwd=:p WHERE UserID=:u"),
                           {{QStringLiteral(":p"), hashed}, {QStringLiteral(":u"), userId}});
        if (u.numRowsAffected() != 1)
            throw OperationRefused{QStringLiteral("用户密码修改失败."), QString()};
    });
    if (out)
        prompter.info(QStringLiteral("用户密码修改成功."));
    return out;
}

} // namespace

// Any mode other than CardPassword takes the operator path.
Outcome changePassword(const AppContext &ctx, Prompter &prompter, const PasswordChangeInput &input)
{
    return input.mode == PasswordMode::CardPassword ? changeCardPassword(ctx, prompter, input)
                                                    : changeOperatorPassword(ctx, prompter, input);
}

} // namespace hy
