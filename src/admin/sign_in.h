#pragma once

#include "core/app_context.h"
#include "core/prompter.h"

#include <QString>
#include <QStringList>

namespace hy {

// The operator list of the login dialog: UserName of every Users row in
// the table's order. Throws DbError.
QStringList operatorNames(const QSqlDatabase &db);

struct SignInInput {
    QString name;     // "帐号": the chosen operator's UserName
    QString password; // "密码"
};

// "登录(F5)": signs in the operator called `name` whose password is
// `password`: the first such row (in table order) wins, as when two
// operators share a name. A stored password that is not yet a hash is
// replaced by its hash, in one transaction with the sign-in log row written
// under the operator signing in. Only then is ctx.operatorId set: naming the
// operator in the context is what the operation does. A wrong name or
// password tells "帐号或密码错误,请重输入." and writes no row; a database
// error is shown.
Outcome signIn(AppContext &ctx, Prompter &prompter, const SignInInput &in);

// True when `password` is the password of operator `userId`. A stored value
// that is not yet a hash is replaced by its hash when it matches.
bool checkOperatorPassword(const QSqlDatabase &db, const QString &userId, const QString &password);

// The access-code prompt: succeeds when `account` is the configured code;
// otherwise tells "帐号或密码错误." (caption "提示").
Outcome checkAccessCode(const AppContext &ctx, Prompter &prompter, const QString &account);

} // namespace hy
