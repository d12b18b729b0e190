/*
 * Signs an operator in by name and password, checks a known operator's password again, and
 * compares an access code with the configured one. Both password paths go through
 * password::verify, and when it asks for a rehash, storeHash writes password::hash of the typed
 * password over UserPwd. In signIn that write runs inside the logged sign-in operation, and
 * ctx.operatorId is set only after that operation succeeds.
 */
#include "sign_in.h"

#include "core/database.h"
#include "core/logged_operation.h"
#include "core/oplog.h"
#include "core/password_hash.h"
#include "core/purviews.h"
#include "core/settings.h"

#include <QSqlQuery>

namespace hy {

namespace {

void storeHash(const QSqlDatabase &db, const QString &userId, const QString &password)
{
    exec(db, QStringLiteral("UPDATE Users SET UserPwd=:p WHERE UserID=:u"),
         {{QStringLiteral(":p"), password::hash(password)}, {QStringLiteral(":u"), userId}});
}

} // namespace

QStringList operatorNames(const QSqlDatabase &db)
{
    QStringList names;
    QSqlQuery q = exec(db, QStringLiteral("SELECT UserName FROM Users ORDER BY rowid"));
    while (q.next())
        names << q.value(0).toString();
    return names;
}

Outcome signIn(AppContext &ctx, Prompter &prompter, const SignInInput &in)
{
    QString userId;
    bool rehash = false;
    try {
        if (!in.name.isEmpty()) {
            // Rows sharing the name are tried in rowid order until one verifies. An empty name
            // skips the query, so userId stays empty and the wrong-credentials message follows.
            QSqlQuery q = exec(
                ctx.db(), QStringLiteral("SELECT UserID, UserPwd FROM Users WHERE UserName=:UserName ORDER BY rowid"),
                {{QStringLiteral(":UserName"), in.name}});
            while (q.next()) {
                if (password::verify(in.password, q.value(1).toString(), &rehash)) {
                    userId = q.value(0).toString();
                    break;
                }
            }
        }
    } catch (const DbError &e) {
        prompter.error(e.text());
        return Outcome::refused();
    }
    if (userId.isEmpty()) {
        prompter.info(QStringLiteral("帐号或密码错误,请重输入."));
        return Outcome::refused();
    }
    LoggedOp op;
    op.purview = purviews::SignIn;
    op.successText = QStringLiteral("登录成功,操作员登录成功.");
    op.logFailure = false;
    // The log row is written under the signing-in operator, because ctx.operatorId is not yet set
    // at this point.
    op.operatorId = userId;
    const Outcome done = runLogged(ctx, prompter, op, [&](const QSqlDatabase &db, LoggedOp &) {
        if (rehash)
            storeHash(db, userId, in.password);
    });
    // Only a completed sign-in names the operator: a failed log write leaves
    // the context as it was.
    if (done)
        ctx.operatorId = userId;
    return done;
}

bool checkOperatorPassword(const QSqlDatabase &db, const QString &userId, const QString &password)
{
    QSqlQuery q =
        exec(db, QStringLiteral("SELECT UserPwd FROM Users WHERE UserID=:u"), {{QStringLiteral(":u"), userId}});
    // An unknown userId gives false just like a wrong password.
    if (!q.next())
        return false;
    bool rehash = false;
    if (!password::verify(password, q.value(0).toString(), &rehash))
        return false;
    // Here the rehash write runs directly on `db`, outside any logged operation, and a DbError
    // from it is not caught.
    if (rehash)
        storeHash(db, userId, password);
    return true;
}

Outcome checkAccessCode(const AppContext &ctx, Prompter &prompter, const QString &account)
{
    // An exact, case-sensitive string comparison with the configured code.
    if (account == ctx.config().accessCode)
        return Outcome::success();
    prompter.info(QStringLiteral("帐号或密码错误."), QStringLiteral("提示"));
    return Outcome::refused();
}

} // namespace hy
