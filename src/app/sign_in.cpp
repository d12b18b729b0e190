/*
 * Reads the Users table to list operators, sign one in and check an operator's password, and
 * compares a typed access code with the configured one. Passwords are checked through
 * password::verify. When it flags a matched stored value for rehashing, storeHash overwrites it
 * with password::hash of the typed password.
 */
#include "sign_in.h"

#include "database.h"
#include "oplog.h"
#include "password_hash.h"
#include "purviews.h"
#include "settings.h"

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

bool signIn(AppContext &ctx, Prompter &prompter, const QString &name, const QString &password)
{
    const QSqlDatabase db = ctx.db();
    QString userId;
    // An empty name skips the query and leaves userId empty, so it fails exactly like a wrong
    // password.
    if (!name.isEmpty()) {
        QSqlQuery q =
            exec(db, QStringLiteral("SELECT UserID, UserPwd FROM Users WHERE UserName=:UserName ORDER BY rowid"),
                 {{QStringLiteral(":UserName"), name}});
        // Rows are tried in rowid order and the first whose stored value verifies wins. Two
        // operators sharing a name but with different passwords can therefore both sign in.
        while (q.next()) {
            bool rehash = false;
            if (password::verify(password, q.value(1).toString(), &rehash)) {
                userId = q.value(0).toString();
                if (rehash)
                    storeHash(db, userId, password);
                break;
            }
        }
    }
    if (userId.isEmpty()) {
        prompter.info(QStringLiteral("帐号或密码错误,请重输入."));
        return false;
    }
    WriteOpLog(db, userId, purviews::SignIn, resultSuccess(), QStringLiteral("登录成功,操作员登录成功."));
    // Only a completed sign-in names the operator: a failed log write leaves
    // the context as it was.
    ctx.operatorId = userId;
    return true;
}

bool checkOperatorPassword(const QSqlDatabase &db, const QString &userId, const QString &password)
{
    QSqlQuery q =
        exec(db, QStringLiteral("SELECT UserPwd FROM Users WHERE UserID=:u"), {{QStringLiteral(":u"), userId}});
    // An unknown userId gives false, not an error.
    if (!q.next())
        return false;
    bool rehash = false;
    if (!password::verify(password, q.value(0).toString(), &rehash))
        return false;
    if (rehash)
        storeHash(db, userId, password);
    return true;
}

bool checkAccessCode(const AppContext &ctx, Prompter &prompter, const QString &account)
{
    if (account == ctx.config().accessCode)
        return true;
    prompter.info(QStringLiteral("帐号或密码错误."), QStringLiteral("提示"));
    return false;
}

} // namespace hy
